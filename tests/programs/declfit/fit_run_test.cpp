/*
 * Tests the fit program's run helpers: ElapsedSeconds against expected doubles bit for bit, the
 * range of ReadWallClock, which strings ParseThreadCount accepts, and how FitTeamSize picks a team
 * from the point count and a thread setting. Each table row runs under SCOPED_TRACE with its name,
 * so a failure names its row.
 */
#include "declfit/programs/declfit/fit_run.h"
#include "declfit/parallel/worker_team.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/bits.h"

namespace declfit {
namespace {

struct ElapsedCase {
  const char* name;
  WallClockReading t1;
  WallClockReading t2;
  double elapsed;
};

// A common base of whole seconds, so rows differ only in the last second; "across a second" is (kS
// + 1, 5) minus (kS, 990), one second less 985 ms, nominally 0.015.
constexpr std::int64_t kS = 1315000000;

// The later reading comes second; equal readings give exactly 0, and a reading one second earlier
// gives -1, so a clock set back yields a negative span.
const ElapsedCase kElapsedCases[] = {
    // Both terms are near 1e9 seconds, so the difference carries their rounding.
    {"within one second", {kS, 123}, {kS, 139}, 0.016000032424926758},
    {"across a second", {kS, 990}, {kS + 1, 5}, 0.015000104904174805},
    {"one tick", {kS, 500}, {kS, 500}, 0.0},
    {"clock set back", {kS, 500}, {kS - 1, 500}, -1.0},
};

TEST(ElapsedSeconds, Table) {
  for (const ElapsedCase& c : kElapsedCases) {
    SCOPED_TRACE(c.name);
    EXPECT_SAME_BITS(c.elapsed, ElapsedSeconds(c.t1, c.t2));
  }
}

TEST(ReadWallClock, MillisecondsWithinTheSecond) {
  const WallClockReading reading = ReadWallClock();
  EXPECT_LT(reading.milliseconds, 1000);
  EXPECT_GT(reading.seconds, 1'600'000'000);  // after September 2020
}

struct ThreadCountCase {
  const char* name;
  const char* text;
  int count;
};

const ThreadCountCase kThreadCountCases[] = {
    {"one", "1", 1},
    {"seven", "7", 7},
    {"leading zeros", "007", 7},
    {"the largest team", "32", kMaxFitThreads},
    // Larger values count as the largest team, however many digits.
    {"above the largest team", "33", kMaxFitThreads},
    {"beyond 32 bits", "99999999999999999999", kMaxFitThreads},
    // Anything else counts as unset.
    {"null", nullptr, 0},
    {"empty", "", 0},
    {"zero", "0", 0},
    {"zeros", "000", 0},
    {"negative", "-2", 0},
    {"plus sign", "+2", 0},
    {"leading space", " 2", 0},
    {"trailing space", "2 ", 0},
    {"trailing letter", "2x", 0},
    {"fraction", "1.5", 0},
    {"exponent", "1e1", 0},
    {"word", "two", 0},
};

TEST(ParseThreadCount, Table) {
  // The "32" and "33" rows straddle the limit only while it is 32, so the assertion stops the test
  // before rows that would test the wrong edge.
  ASSERT_EQ(32, kMaxFitThreads) << "the table's rows around the largest team";
  for (const ThreadCountCase& c : kThreadCountCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.count, ParseThreadCount(c.text));
  }
}

TEST(FitTeamSize, Table) {
  // Computed as the fallback is, so the rows hold on any machine: below kMinThreadedPoints the
  // team is 1 whatever the setting, at or above it a valid setting is capped at kMaxFitThreads,
  // and an unset, empty, non-numeric or zero one gives this value.
  const int available = std::min(AvailableProcessors(), kMaxFitThreads);
  struct Case {
    const char* name;
    int npts;
    const char* setting;
    int size;
  };
  const Case cases[] = {
      {"no points", 0, "7", 1},
      {"one point below the threshold", kMinThreadedPoints - 1, "7", 1},
      {"one point below the threshold, unset", kMinThreadedPoints - 1, nullptr, 1},
      {"at the threshold", kMinThreadedPoints, "7", 7},
      {"one thread asked for", 1000000, "1", 1},
      {"more than the largest team", 1000000, "1000", kMaxFitThreads},
      {"unset: the processors", 1000000, nullptr, available},
      {"empty: the processors", 1000000, "", available},
      {"not a number: the processors", 1000000, "all", available},
      {"zero: the processors", 1000000, "0", available},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.size, FitTeamSize(c.npts, c.setting));
  }
}

}  // namespace
}  // namespace declfit
