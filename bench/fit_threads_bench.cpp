// The whole fit, as the program runs it, on a team of 1 to 4 threads, from
// 10^3 to 10^5 points: the measurement behind kMinThreadedPoints (the point
// count from which a team of two is faster than the calling thread alone).
// Each iteration creates the team and fits (its threads start at the first
// pass and are joined at the end), as RunFit does; wall time, since the
// work is spread over threads.
//
// Data: the synthetic wells of synthetic_well.h, from the built-in start.
#include <benchmark/benchmark.h>

#include <array>

#include "declfit/models/decline.h"
#include "declfit/parallel/worker_team.h"
#include "declfit/programs/declfit/fit_run.h"
#include "declfit/regression/nonlinear_regression.h"
#include "synthetic_well.h"

namespace declfit {
namespace {

void BM_FitOnTeam(benchmark::State& state) {
  const auto model = static_cast<DeclineModel>(state.range(0));
  const auto npts = static_cast<int>(state.range(1));
  const auto threads = static_cast<int>(state.range(2));
  const bench::SyntheticWell well = bench::MakeWell(model, npts);
  std::array<double, kCoeffSize> coeff{};
  double serr = 0.0;
  for (auto _ : state) {
    WorkerTeam team(threads);
    const int result = NonlinearRegression(model, npts, well.t.data(), well.q.data(), 1,
                                           kMaxIterations, kTolerance, &serr, coeff, &team);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(coeff.data());
  }
  state.SetItemsProcessed(state.iterations() * npts);
}

BENCHMARK(BM_FitOnTeam)
    ->Name("FitOnTeam")
    ->ArgNames({"model", "npts", "threads"})
    ->ArgsProduct({{kExponentialModel, kHyperbolicModel, kHarmonicModel},
                   {1000, 3000, 10000, 20000, 30000, 50000, 100000},
                   {1, 2, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace declfit
