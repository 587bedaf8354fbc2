// The fit stage: one timed call of the fit, then the report.
#pragma once

#include <cstdint>

#include "declfit/datafile/data_file.h"
#include "declfit/models/decline.h"

namespace declfit {

// The fit's settings.
inline constexpr int kMaxIterations = 100;
inline constexpr double kTolerance = 1e-6;

// The environment variable that sets the fit's threads. It changes how long
// the fit takes, never what it prints.
inline constexpr char kThreadsVariable[] = "DECLFIT_THREADS";
// Below this many points the fit runs on one thread: the curve evaluations of
// a pass are too few to pay for starting and waking the other threads and
// handing their blocks over. Measured with bench/fit_threads_bench on 2 idle
// cores: at 2 * 10^4 points a team of two fits the hyperbolic curve 1.5 times
// as fast as one thread and the exponential curve about as fast; at 3 * 10^3
// points it is slower on the exponential curve.
inline constexpr int kMinThreadedPoints = 20000;
// The largest team of a fit; a larger setting counts as this. It bounds the
// team's block buffers (4 per thread, parallel/worker_team.h) to 4 MiB.
inline constexpr int kMaxFitThreads = 32;

// The value of DECLFIT_THREADS: a positive integer in decimal digits and
// nothing else (leading zeros allowed; above kMaxFitThreads it counts as
// kMaxFitThreads), or 0, "unset", for any other text, empty or null.
int ParseThreadCount(const char* text);

// The team size of a fit of npts points: 1 below kMinThreadedPoints;
// otherwise the value of `setting` (DECLFIT_THREADS's text, or null), and
// when that is unset the available processors, at most kMaxFitThreads.
int FitTeamSize(int npts, const char* setting);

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
// (programs/declfit/exit_status.h): kStatusOk or kStatusFitFailed. The fit's team
// (FitTeamSize of the series and DECLFIT_THREADS) lives in this call: its
// threads are started by the fit's first pass over the points, if ever, and
// joined before it returns.
int RunFit(DeclineModel model, DataSeries& series);

}  // namespace declfit
