// The reader at the end of its arrays' growth. A point count past a signed
// 32-bit count takes the same path as memory that runs out: ReadResult::kNoMemory,
// nothing printed, nothing handed back. The real limit needs a file of tens of
// gigabytes, so these tests lower it through ReadDataFile's maxCapacity.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "declfit/datafile/data_file.h"
#include "declfit/reference/oracles.h"

namespace declfit {
namespace {

using oracles::Repeat;

using oracles::RunReader;

// The capacity steps of 200 stop at the last one that a signed 32-bit count
// can hold, and one more step would pass it.
static_assert(kMaxCapacity % kGrowthStep == 0);
static_assert(kMaxCapacity > std::numeric_limits<int>::max() - kGrowthStep);

struct LimitCase {
  const char* name;
  int maxCapacity;
  std::string file;
  ReadResult result;
  int npts;  // when the result is ReadResult::kOk
};

TEST(ReaderLimits, GrowthPastTheLimitFailsLikeMemoryThatRunsOut) {
  const LimitCase cases[] = {
      // The growth at the top of the last pass, which meets the end of the
      // file, counts too: 200 points need a capacity of 400.
      {"199 points under 200", 200, Repeat("1 2\n", 199), ReadResult::kOk, 199},
      {"200 points under 200", 200, Repeat("1 2\n", 200), ReadResult::kNoMemory, 0},
      {"200 points under 400", 400, Repeat("1 2\n", 200), ReadResult::kOk, 200},
      {"399 points and a bad line under 400", 400, Repeat("1 2\n", 399) + "x\n", ReadResult::kOk,
       399},
      {"400 points under 400", 400, Repeat("1 2\n", 400) + "x\n", ReadResult::kNoMemory, 0},
      // Warnings collected before the failure are not printed.
      {"bad lines, then too many points", 200, Repeat("x\n", 20) + Repeat("1 2\n", 250),
       ReadResult::kNoMemory, 0},
      // The bail-out comes first when the 501st improper record does.
      {"bail-out before the limit", 200, Repeat("1 2\n", 150) + Repeat("x\n", 501),
       ReadResult::kBailOut, 0},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const oracles::ReaderRun run = RunReader(c.file, c.maxCapacity);
    EXPECT_EQ(run.result, c.result);
    if (c.result == ReadResult::kOk) {
      EXPECT_EQ(run.series.npts, c.npts);
      EXPECT_LE(run.series.capacity, c.maxCapacity);
      EXPECT_GT(run.series.capacity, run.series.npts);
      continue;
    }
    EXPECT_EQ(run.series.t, nullptr);
    EXPECT_EQ(run.series.q, nullptr);
    EXPECT_EQ(run.series.npts, 0);
    EXPECT_EQ(run.series.capacity, 0);
    if (c.result == ReadResult::kNoMemory) {
      EXPECT_EQ(run.printed, "");
    }
  }
}

}  // namespace
}  // namespace declfit
