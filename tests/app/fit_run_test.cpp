#include "declfit/app/fit_run.h"

#include <gtest/gtest.h>

#include "support/bits.h"

namespace declfit {
namespace {

struct ElapsedCase {
  const char* name;
  WallClockReading t1;
  WallClockReading t2;
  double elapsed;
};

constexpr std::int64_t kS = 1315000000;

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

}  // namespace
}  // namespace declfit
