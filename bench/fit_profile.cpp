// fit_profile MODEL FILE [--literal] [--threads N,...]: the fit of one data
// file measured in-process, and its floor.
//
// Prints one "name value" line per figure:
//   points          points read
//   result          what NonlinearRegression returned
//   fit_s           the program's fit (NonlinearRegression from the built-in
//                   start, as the program calls it, on one thread), best of
//                   several runs
//   shapes          shape evaluations of that fit (exp, pow, the harmonic
//                   denominator), counted with the counting kernel
//   shape_ns        one shape evaluation at the fitted coefficients over the
//                   file's times, best of several passes
//   floor_s         shapes * shape_ns
//   curve_ns        one evaluation of the whole curve (the shape and the
//                   rate: for the harmonic curve a second division), the same
//                   way
//   curve_floor_s   shapes * curve_ns
//   literal_s       with --literal: the literal fit (reference/literal_fit.h),
//                   one run
//   literal_wall_s  the same run's wall time
//   fit_wall_s_N    for each N of --threads: the fit with DECLFIT_THREADS=N,
//                   its team created for each run as the program does, best
//                   of several runs
// Times are the thread's processor time, except the wall times. It fails
// (status 1) when the counted, the literal or a threaded fit does not give
// the program's coefficients and standard error bit for bit.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "declfit/datafile/data_file.h"
#include "declfit/models/decline_kernel.h"
#include "declfit/parallel/worker_team.h"
#include "declfit/programs/declfit/fit_run.h"
#include "declfit/reference/counting_kernel.h"
#include "declfit/reference/literal_fit.h"
#include "declfit/regression/nonlinear_regression.h"
#include "declfit/regression/nonlinear_regression_kernel.h"

namespace declfit {
namespace {

// Seconds of processor time of this thread: unlike the wall clock, it does
// not count the time that other processes on a busy machine take.
double CpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds of wall time: for the threaded fits, whose work is spread over
// threads.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs fn until `budget` seconds of `clock` have passed, at least `minRuns`
// times, and returns the shortest run in seconds of that clock.
template <class Fn>
double Best(Fn&& fn, double budget, int minRuns, double (*clock)() = CpuSeconds) {
  double best = 1e300;
  const double start = clock();
  for (int run = 0; run < minRuns || clock() - start < budget; ++run) {
    const double t0 = clock();
    fn();
    const double s = clock() - t0;
    if (s < best) best = s;
  }
  return best;
}

struct Fit {
  int result = 0;
  double coeff[kCoeffSize] = {};
  double serr = 0.0;
};

// The program's fit, as the fit stage calls it: with DECLFIT_THREADS set to
// `threads`, on a team created for this fit (one thread below
// kMinThreadedPoints).
Fit ProgramFit(DeclineModel model, const DataSeries& s, int threads = 1) {
  Fit fit;
  WorkerTeam team(FitTeamSize(s.npts, std::to_string(threads).c_str()));
  fit.result = NonlinearRegression(model, s.npts, s.t.get(), s.q.get(), 1, kMaxIterations,
                                   kTolerance, &fit.serr, fit.coeff, &team);
  return fit;
}

bool SameFit(const Fit& a, const Fit& b) {
  bool same = a.result == b.result && std::bit_cast<std::uint64_t>(a.serr) == std::bit_cast<std::uint64_t>(b.serr);
  for (int i = 0; i < kCoeffSize; ++i) {
    same = same && std::bit_cast<std::uint64_t>(a.coeff[i]) == std::bit_cast<std::uint64_t>(b.coeff[i]);
  }
  return same;
}

template <DeclineModel Model>
struct Profile {
  // The fit with the counting kernel, from the start that NonlinearRegression
  // sets up for this model.
  static Fit Counted(const DataSeries& s, long long* shapes) {
    Fit fit;
    InitialGuess(Model, s.npts, s.t.get(), s.q.get(), fit.coeff);
    const int nparams = ApplyModelSettings(Model, fit.coeff);
    const CountingKernel<DeclineKernel<Model>> kernel{shapes};
    fit.result = IterateFit(kernel, nparams, s.npts, s.t.get(), s.q.get(), kMaxIterations,
                            kTolerance, &fit.serr, fit.coeff);
    return fit;
  }

  // Seconds per evaluation of fn(prepared coeff, t) over the series' times,
  // one evaluation at a time: each value is kept in a register and handed to
  // an empty asm statement, so that it is computed and nothing else is added
  // to the loop.
  template <class Fn>
  static double EvaluationCost(const DataSeries& s, const double (&coeff)[kCoeffSize], Fn fn) {
    // Passes of at least about 10 ms, so that the clock's resolution and the
    // loop's start do not count.
    const int passes = s.npts >= 1000000 ? 1 : 1000000 / (s.npts > 0 ? s.npts : 1);
    const auto curve = DeclineKernel<Model>::Prepare(coeff);
    const double pass = Best(
        [&] {
          for (int r = 0; r < passes; ++r) {
            for (int k = 0; k < s.npts; ++k) {
              double v = fn(curve, s.t[k]);
              asm volatile("" : "+x"(v));
            }
          }
        },
        0.5, 5);
    return pass / passes / s.npts;
  }
};

template <DeclineModel Model>
int Run(const DataSeries& s, bool literalFit, const std::vector<int>& teams) {
  const Fit fit = ProgramFit(Model, s);
  const double fitSeconds = Best([&] { ProgramFit(Model, s); }, 2.0, 3);
  long long shapes = 0;
  const Fit counted = Profile<Model>::Counted(s, &shapes);
  using Kernel = DeclineKernel<Model>;
  const double shapeSeconds = Profile<Model>::EvaluationCost(
      s, fit.coeff, [](const auto& c, double t) { return Kernel::Shape(c, t); });
  const double q0 = fit.coeff[kQ0];
  const double curveSeconds = Profile<Model>::EvaluationCost(
      s, fit.coeff,
      [q0](const auto& c, double t) { return Kernel::Rate(Kernel::Shape(c, t), q0); });

  std::printf("points %d\nresult %d\nfit_s %.6f\nshapes %lld\n", s.npts, fit.result, fitSeconds,
              shapes);
  std::printf("shape_ns %.3f\nfloor_s %.6f\ncurve_ns %.3f\ncurve_floor_s %.6f\n",
              shapeSeconds * 1e9, static_cast<double>(shapes) * shapeSeconds, curveSeconds * 1e9,
              static_cast<double>(shapes) * curveSeconds);
  if (!SameFit(fit, counted)) {
    std::fputs("fit_profile: the counted fit differs from the program's\n", stderr);
    return 1;
  }
  for (const int threads : teams) {
    if (!SameFit(fit, ProgramFit(Model, s, threads))) {
      std::fprintf(stderr, "fit_profile: the fit on %d threads differs from the program's\n", threads);
      return 1;
    }
    const double wall = Best([&] { ProgramFit(Model, s, threads); }, 2.0, 3, WallSeconds);
    std::printf("fit_wall_s_%d %.6f\n", threads, wall);
  }
  if (literalFit) {
    Fit literal;
    const double t0 = CpuSeconds();
    const double wall0 = WallSeconds();
    literal.result = literal::NonlinearRegression(Model, s.npts, s.t.get(), s.q.get(), 1,
                                                  kMaxIterations, kTolerance, &literal.serr,
                                                  literal.coeff);
    std::printf("literal_s %.6f\nliteral_wall_s %.6f\n", CpuSeconds() - t0, WallSeconds() - wall0);
    if (!SameFit(fit, literal)) {
      std::fputs("fit_profile: the literal fit differs from the program's\n", stderr);
      return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace declfit

int main(int argc, char* argv[]) {
  using namespace declfit;
  bool literalFit = false;
  std::vector<int> teams;
  bool usage = argc < 3;
  for (int i = 3; i < argc && !usage; ++i) {
    if (std::strcmp(argv[i], "--literal") == 0) {
      literalFit = true;
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      const std::string list = argv[++i];
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        teams.push_back(std::atoi(list.substr(at, comma - at).c_str()));
        usage = usage || teams.back() < 1;
        at = comma + 1;
      }
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::fputs("usage: fit_profile MODEL FILE [--literal] [--threads N,...]\n", stderr);
    return 2;
  }
  const int model = std::atoi(argv[1]);
  FilePtr file(std::fopen(argv[2], "r"));
  DataSeries series;
  if (!file || ReadDataFile(std::move(file), series) != ReadResult::kOk) {
    std::fprintf(stderr, "fit_profile: cannot read %s\n", argv[2]);
    return 1;
  }
  std::fflush(stdout);  // the reader's warnings, if any, before the figures
  if (model == kExponentialModel) return Run<kExponentialModel>(series, literalFit, teams);
  if (model == kHyperbolicModel) return Run<kHyperbolicModel>(series, literalFit, teams);
  if (model == kHarmonicModel) return Run<kHarmonicModel>(series, literalFit, teams);
  std::fputs("fit_profile: MODEL is 1, 2 or 3\n", stderr);
  return 2;
}
