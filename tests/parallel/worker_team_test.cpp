// WorkerTeam: every item consumed once, block after block in ascending
// order, with the values its producer wrote, for every team size, block size
// and count; the blocks really shared between threads; a worker that stalls
// does not stall the loop; the threads started once per team, joined when it
// ends, and a team whose threads cannot all be started left serial with none
// running.
#include "declfit/parallel/worker_team.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace declfit {
namespace {

// The value that item i writes in its slot j: exact in a double, and
// different for every (i, j) of the tests.
double ItemValue(int item, int slot) { return item * 8.0 + slot; }

struct LoopCase {
  std::string name;
  int size;
  int blockValues;
  int valuesPerItem;
  int count;
};

const LoopCase kLoopCases[] = {
    {"no items", 2, 16, 1, 0},
    {"one item", 2, 16, 1, 1},
    {"fewer items than a block", 3, 64, 4, 10},
    {"exactly one block", 2, 16, 4, 4},
    {"whole blocks", 2, 16, 4, 400},
    {"a partial last block", 3, 16, 5, 401},
    {"one item per block, many laps of the buffers", 2, 5, 5, 1000},
    {"values that do not fill the buffer", 3, 17, 4, 333},
    {"more members than blocks", 7, 64, 1, 100},
    {"seven members on a long loop", 7, 12, 3, 5000},
    {"the default buffers", 2, kBlockValues, 4, 100000},
};

// Runs one loop and checks that the consumer saw every item once, in
// ascending order, in blocks no larger than the buffer allows, with the
// producer's values. A block is produced once or twice: by the member that
// claimed it, and by the calling thread when it needed the block before that
// member was done.
void CheckLoop(WorkerTeam& team, const LoopCase& c) {
  const int itemsPerBlock = c.blockValues / c.valuesPerItem;
  std::vector<std::atomic<int>> produced(static_cast<std::size_t>(c.count));
  int nextItem = 0;
  bool inOrder = true;
  bool valuesRight = true;
  bool blocksRight = true;
  team.ForEachBlockInOrder(
      c.count, c.valuesPerItem,
      [&](int begin, int end, double* values) {
        for (int i = begin; i < end; ++i) {
          produced[static_cast<std::size_t>(i)].fetch_add(1);
          for (int j = 0; j < c.valuesPerItem; ++j) values[(i - begin) * c.valuesPerItem + j] = ItemValue(i, j);
        }
      },
      [&](int begin, int end, const double* values) {
        inOrder = inOrder && begin == nextItem;
        blocksRight = blocksRight && end > begin && end - begin <= itemsPerBlock &&
                      (end - begin == itemsPerBlock || end == c.count);
        for (int i = begin; i < end; ++i) {
          for (int j = 0; j < c.valuesPerItem; ++j) {
            valuesRight = valuesRight && values[(i - begin) * c.valuesPerItem + j] == ItemValue(i, j);
          }
        }
        nextItem = end;
      });
  EXPECT_TRUE(inOrder) << "a block came out of order";
  EXPECT_TRUE(blocksRight) << "a block of the wrong size";
  EXPECT_TRUE(valuesRight) << "a value that its producer did not write";
  EXPECT_EQ(c.count, nextItem) << "items not consumed";
  for (int i = 0; i < c.count; ++i) {
    const int times = produced[static_cast<std::size_t>(i)].load();
    ASSERT_TRUE(times == 1 || times == 2) << "item " << i << " produced " << times << " times";
  }
}

TEST(WorkerTeam, EveryItemOnceInOrder) {
  for (const LoopCase& c : kLoopCases) {
    SCOPED_TRACE(c.name);
    WorkerTeam team(c.size, c.blockValues);
    ASSERT_TRUE(team.Start());
    EXPECT_EQ(c.size, team.Running());
    CheckLoop(team, c);
  }
}

// One team runs loop after loop, of different shapes, on the threads it
// started once.
int launches = 0;
bool CountingLauncher(std::thread& thread, void (*body)(WorkerTeam*), WorkerTeam* team) {
  ++launches;
  return WorkerTeam::LaunchThread(thread, body, team);
}

TEST(WorkerTeam, ThreadsStartedOnceForManyLoops) {
  launches = 0;
  WorkerTeam team(3, 16, CountingLauncher);
  EXPECT_EQ(0, launches) << "threads started before Start()";
  EXPECT_EQ(1, team.Running());
  ASSERT_TRUE(team.Start());
  ASSERT_TRUE(team.Start());
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    CheckLoop(team, {"", 3, 16, 1 + round % 5, (round * 37) % 300});
  }
  EXPECT_EQ(2, launches);
}

// A team of one is the calling thread alone: nothing to start.
TEST(WorkerTeam, TeamOfOneStaysSerial) {
  for (int size : {1, 0, -3}) {
    SCOPED_TRACE(size);
    launches = 0;
    WorkerTeam team(size, 16, CountingLauncher);
    EXPECT_FALSE(team.Start());
    EXPECT_FALSE(team.Start());
    EXPECT_EQ(1, team.Running());
    EXPECT_EQ(0, launches);
  }
}

// The blocks are shared: the calling thread's first block waits (up to a
// minute) until another thread has produced a block, which it can only do
// while the calling thread is busy, so a team that left everything to one
// thread fails here instead of hanging.
TEST(WorkerTeam, BlocksRunOnEveryMember) {
  for (int size : {2, 3, 7}) {
    SCOPED_TRACE(size);
    WorkerTeam team(size, 4);
    ASSERT_TRUE(team.Start());
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::set<std::thread::id> producers;
    std::atomic<bool> otherProduced{false};
    bool callerWaited = false;
    team.ForEachBlockInOrder(
        400, 1,
        [&](int begin, int end, double* values) {
          const std::thread::id self = std::this_thread::get_id();
          {
            const std::lock_guard<std::mutex> lock(mutex);
            producers.insert(self);
          }
          if (self != caller) {
            otherProduced = true;
          } else if (!callerWaited) {
            callerWaited = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!otherProduced && std::chrono::steady_clock::now() < deadline) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
          }
          for (int i = begin; i < end; ++i) values[i - begin] = i;
        },
        [](int, int, const double*) {});
    EXPECT_TRUE(otherProduced) << "no block was produced by a worker thread";
    EXPECT_GE(producers.size(), 2u);
    EXPECT_LE(producers.size(), static_cast<std::size_t>(size));
  }
}

// A worker that stalls on its first block (as one that the system has
// descheduled would) until the calling thread has combined that block: the
// calling thread computes the block itself instead of waiting, and the loop
// returns only after the stalled worker is done, since its producer reads the
// loop's data.
TEST(WorkerTeam, StalledWorkerDoesNotStallTheLoop) {
  WorkerTeam team(2, 1);
  ASSERT_TRUE(team.Start());
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> stalledBlock{-1};
  std::atomic<int> combined{0};  // items combined so far
  std::atomic<bool> stallTimedOut{false};
  std::atomic<bool> stallDone{false};
  int nextItem = 0;
  bool valuesRight = true;
  team.ForEachBlockInOrder(
      200, 1,
      [&](int begin, int end, double* values) {
        int none = -1;
        if (std::this_thread::get_id() != caller && stalledBlock.compare_exchange_strong(none, begin)) {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
          while (combined.load() <= begin) {
            if (std::chrono::steady_clock::now() > deadline) {
              stallTimedOut = true;
              break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          stallDone = true;
        } else if (std::this_thread::get_id() == caller) {
          // The calling thread gives the worker time to claim a block.
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
          while (stalledBlock.load() < 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
        for (int i = begin; i < end; ++i) values[i - begin] = ItemValue(i, 0);
      },
      [&](int begin, int end, const double* values) {
        valuesRight = valuesRight && begin == nextItem && values[0] == ItemValue(begin, 0);
        nextItem = end;
        combined = end;
      });
  EXPECT_TRUE(stallDone) << "the loop returned while a worker was still writing";
  EXPECT_FALSE(stallTimedOut) << "the calling thread waited for the stalled worker's block";
  EXPECT_GE(stalledBlock.load(), 0) << "the worker produced nothing";
  EXPECT_TRUE(valuesRight);
  EXPECT_EQ(200, nextItem);
}

// A launcher that starts `allowed` threads and then fails, as
// std::thread does when no thread can be created; it keeps count of the
// threads that are running.
std::atomic<int> running{0};
int allowed = 0;
void CountedBody(void (*body)(WorkerTeam*), WorkerTeam* team) {
  ++running;
  body(team);
  --running;
}
bool FailingLauncher(std::thread& thread, void (*body)(WorkerTeam*), WorkerTeam* team) {
  if (allowed == 0) return false;
  --allowed;
  thread = std::thread(CountedBody, body, team);
  return true;
}

TEST(WorkerTeam, FailedThreadCreationLeavesTheTeamSerial) {
  for (int started : {0, 1, 5}) {
    SCOPED_TRACE("threads started before the failure: " + std::to_string(started));
    allowed = started;
    WorkerTeam team(7, 16, FailingLauncher);
    EXPECT_FALSE(team.Start());
    EXPECT_EQ(0, running.load()) << "a thread was left running";
    EXPECT_EQ(1, team.Running());
    allowed = 100;
    EXPECT_FALSE(team.Start()) << "a second Start() tried again";
    EXPECT_EQ(0, running.load());
  }
}

TEST(WorkerTeam, DestructorJoinsTheThreads) {
  allowed = 100;
  {
    WorkerTeam team(4, 16, FailingLauncher);
    ASSERT_TRUE(team.Start());
    CheckLoop(team, {"", 4, 16, 2, 1000});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (running.load() != 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    EXPECT_EQ(3, running.load());
  }
  EXPECT_EQ(0, running.load());
}

// The processors of the affinity mask, which a test can narrow to one.
TEST(AvailableProcessors, FollowsTheAffinityMask) {
  cpu_set_t mask;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof mask, &mask));
  EXPECT_EQ(CPU_COUNT(&mask), AvailableProcessors());
  const unsigned hardware = std::thread::hardware_concurrency();
  if (hardware != 0) {
    EXPECT_LE(AvailableProcessors(), static_cast<int>(hardware));
  }

  int first = 0;
  while (!CPU_ISSET(first, &mask)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
  EXPECT_EQ(1, AvailableProcessors());
  ASSERT_EQ(0, sched_setaffinity(0, sizeof mask, &mask));
}

}  // namespace
}  // namespace declfit
