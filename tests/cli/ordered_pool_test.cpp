#include "declfit/cli/ordered_pool.h"

#include <atomic>
#include <chrono>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace declfit::cli {
namespace {

// Work that takes a random, uneven time, so that results finish out of order.
struct PoolRun {
  std::vector<int> consumed;
  int maxInFlight = 0;
};

PoolRun RunItems(int threads, int items, std::size_t window) {
  PoolRun run;
  std::atomic<int> inFlight{0};
  int produced = 0;
  std::mt19937 rng(static_cast<unsigned>(threads));
  const std::function<std::optional<int>()> next = [&]() -> std::optional<int> {
    if (produced == items) return std::nullopt;
    run.maxInFlight = std::max(run.maxInFlight, ++inFlight);
    return produced++;
  };
  const std::function<int(int&)> work = [&](int& item) {
    std::this_thread::sleep_for(std::chrono::microseconds((item * 7919) % 13 * 50));
    return item * item;
  };
  const std::function<void(int&&)> consume = [&](int&& result) {
    run.consumed.push_back(result);
    --inFlight;
  };
  RunOrdered<int, int>(threads, window, next, work, consume);
  return run;
}

TEST(RunOrdered, ResultsLeaveInInputOrderForEveryThreadCount) {
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const PoolRun run = RunItems(threads, 300, 4 * static_cast<std::size_t>(threads));
    ASSERT_EQ(run.consumed.size(), 300u);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(run.consumed[i], i * i) << "result " << i;
    // The producer never runs more than the window ahead of the consumer.
    EXPECT_LE(run.maxInFlight, 4 * threads + 1);
  }
}

TEST(RunOrdered, NoItemsNoResults) {
  EXPECT_TRUE(RunItems(2, 0, 8).consumed.empty());
  EXPECT_TRUE(RunItems(1, 0, 8).consumed.empty());
}

// An exception in `work`, `consume` or `next`, on whatever thread, stops the
// pool and reaches the caller; the results before the failing item are
// consumed in order, none after it.
TEST(RunOrdered, AnExceptionStopsThePoolAndReachesTheCaller) {
  enum class Where { kWork, kConsume, kNext };
  struct Case {
    const char* name;
    Where where;
  } cases[] = {{"in work", Where::kWork}, {"in consume", Where::kConsume}, {"in next", Where::kNext}};
  constexpr int kFailing = 37;
  for (const Case& c : cases) {
    for (const int threads : {1, 2, 8}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      int produced = 0;
      std::atomic<int> worked{0};
      std::vector<int> consumed;
      const std::function<std::optional<int>()> next = [&]() -> std::optional<int> {
        if (c.where == Where::kNext && produced == kFailing) throw std::runtime_error("next failed");
        if (produced == 100'000) return std::nullopt;
        return produced++;
      };
      const std::function<int(int&)> work = [&](int& item) {
        ++worked;
        if (c.where == Where::kWork && item == kFailing) throw std::bad_alloc();
        return item;
      };
      const std::function<void(int&&)> consume = [&](int&& result) {
        if (c.where == Where::kConsume && result == kFailing) throw std::length_error("consume failed");
        consumed.push_back(result);
      };
      bool caught = false;
      try {
        RunOrdered<int, int>(threads, 4 * static_cast<std::size_t>(threads), next, work, consume);
      } catch (const std::bad_alloc&) {
        caught = c.where == Where::kWork;
      } catch (const std::runtime_error&) {
        caught = c.where == Where::kNext;
      } catch (const std::length_error&) {
        caught = c.where == Where::kConsume;
      }
      EXPECT_TRUE(caught);
      // In order, and never the failing item or one after it; a failing
      // consume has seen every result before its own.
      ASSERT_LE(consumed.size(), static_cast<std::size_t>(kFailing));
      for (std::size_t i = 0; i < consumed.size(); ++i) ASSERT_EQ(consumed[i], static_cast<int>(i));
      if (c.where == Where::kConsume) {
        EXPECT_EQ(consumed.size(), static_cast<std::size_t>(kFailing));
      }
      // The pool stopped: the producer ran no further than its window.
      EXPECT_LE(produced, kFailing + 1 + 4 * threads);
      EXPECT_LE(worked.load(), produced);
    }
  }
}

}  // namespace
}  // namespace declfit::cli
