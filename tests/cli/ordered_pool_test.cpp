#include "declfit/cli/ordered_pool.h"

#include <atomic>
#include <chrono>
#include <random>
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

}  // namespace
}  // namespace declfit::cli
