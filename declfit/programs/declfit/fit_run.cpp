#include "declfit/programs/declfit/fit_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "declfit/parallel/worker_team.h"
#include "declfit/programs/declfit/exit_status.h"
#include "declfit/programs/declfit/output.h"
#include "declfit/regression/nonlinear_regression.h"

namespace declfit {

WallClockReading ReadWallClock() {
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(since1970).count();
  // floor keeps the milliseconds in 0..999 for readings before 1970 too.
  const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  return {seconds, static_cast<std::uint16_t>(ms - seconds * 1000)};
}

double ElapsedSeconds(WallClockReading t1, WallClockReading t2) {
  const double end = static_cast<double>(t2.seconds) + static_cast<double>(t2.milliseconds) / 1000.0;
  const double start = static_cast<double>(t1.seconds) + static_cast<double>(t1.milliseconds) / 1000.0;
  return end - start;
}

int ParseThreadCount(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  int count = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    count = std::min(count * 10 + (*c - '0'), kMaxFitThreads + 1);
  }
  return std::min(count, kMaxFitThreads);
}

int FitTeamSize(int npts, const char* setting) {
  if (npts < kMinThreadedPoints) return 1;
  const int count = ParseThreadCount(setting);
  return count > 0 ? count : std::min(AvailableProcessors(), kMaxFitThreads);
}

int RunFit(DeclineModel model, DataSeries& series) {
  double coeff[kCoeffSize];
  double serr = 0.0;
  WorkerTeam team(FitTeamSize(series.npts, std::getenv(kThreadsVariable)));
  const WallClockReading t1 = ReadWallClock();
  const int code = NonlinearRegression(model, series.npts, series.t.get(), series.q.get(),
                                       1, kMaxIterations, kTolerance, &serr, coeff, &team);
  if (code != kFitConverged) {
    series = DataSeries{};
    std::printf("An error occurred in NonlinearRegression().  Return code is %d\n", code);
    return kStatusFitFailed;
  }
  const WallClockReading t2 = ReadWallClock();
  std::printf("Elapsed time = %s\n", FormatExponent(ElapsedSeconds(t1, t2), 4).data());
  std::printf("q0 = %s\na = %s\nb = %s\n", FormatExponent(coeff[kQ0], 15).data(),
              FormatExponent(coeff[kA], 15).data(), FormatExponent(coeff[kB], 15).data());
  std::printf("Standard Error = %s\n", FormatExponent(serr, 15).data());
  series = DataSeries{};
  return kStatusOk;
}

}  // namespace declfit
