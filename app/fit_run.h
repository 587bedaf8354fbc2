// The fit stage: one timed call of the fit, then the report.
#pragma once

#include <cstdint>

#include "declfit/app/data_file.h"
#include "declfit/models/decline.h"

namespace declfit {

// The fit's settings.
inline constexpr int kMaxIterations = 100;
inline constexpr double kTolerance = 1e-6;

// A reading of the wall clock: whole seconds since 1970-01-01 00:00:00 UTC and
// the milliseconds within that second, both from one reading.
struct WallClockReading {
  std::int64_t seconds;
  std::uint16_t milliseconds;
};

WallClockReading ReadWallClock();

// (seconds2 + ms2 / 1000.0) - (seconds1 + ms1 / 1000.0) in doubles, each
// operation rounded: both terms are near 1e9, so the result carries their
// rounding (about 2.4e-7 s), and it is neither corrected nor clamped.
double ElapsedSeconds(WallClockReading t1, WallClockReading t2);

// Times one fit of `model` to the series, prints the report (or the fit's
// failure), releases the series and returns the exit status
// (app/exit_status.h): kStatusOk or kStatusFitFailed.
int RunFit(DeclineModel model, DataSeries& series);

}  // namespace declfit
