// One call of BuildNormalEquations and of SumOfSquares for each model at
// 10^3, 10^5 and 10^6 points, the literal pairwise normal equations for
// comparison, and one shape evaluation per model, the floor of every loop.
// Items are points (shape evaluations for the shape benchmark).
//
// Data: the synthetic wells of synthetic_well.h; the coefficients are
// evaluated at the curve the rates come from.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "declfit/models/decline.h"
#include "declfit/models/decline_kernel.h"
#include "declfit/regression/ldlt.h"
#include "regression/literal_fit.h"  // tests/regression
#include "declfit/regression/normal_equations.h"
#include "synthetic_well.h"

namespace declfit {
namespace {

using bench::MakeWell;
using Series = bench::SyntheticWell;

// Only the benchmark label; any value other than the exponential and the hyperbolic model is named
// harmonic.
const char* ModelName(DeclineModel model) {
  return model == kExponentialModel ? "exponential"
         : model == kHyperbolicModel ? "hyperbolic"
                                     : "harmonic";
}

// Literal picks the reference or the program's normal equations at compile time, so both run on
// the same well, arrays and coefficients.
template <bool Literal>
void BM_BuildNormalEquations(benchmark::State& state) {
  const auto model = static_cast<DeclineModel>(state.range(0));
  const auto npts = static_cast<int>(state.range(1));
  // The well's coefficients are those its rates were generated from, so the equations are built at
  // the curve itself.
  const Series s = MakeWell(model, npts);
  // alpha is kMaxOrder by kMaxOrder, stored flat, and is overwritten by each call on the same
  // storage, so no allocation is timed.
  std::array<double, kMaxOrder * kMaxOrder> alpha{};
  std::array<double, kMaxOrder> beta{};
  for (auto _ : state) {
    if constexpr (Literal) {
      literal::BuildNormalEquations(model, s.nparams, npts, s.t.data(), s.q.data(), alpha, beta,
                                    s.coeff);
    } else {
      BuildNormalEquations(model, s.nparams, npts, s.t.data(), s.q.data(), alpha, beta, s.coeff);
    }
    benchmark::DoNotOptimize(alpha.data());
    benchmark::DoNotOptimize(beta.data());
    // With the two DoNotOptimize calls, makes the writes into alpha and beta count as observed, so
    // the build is not dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * npts);
  state.SetLabel(ModelName(model));
}

void BM_SumOfSquares(benchmark::State& state) {
  const auto model = static_cast<DeclineModel>(state.range(0));
  const auto npts = static_cast<int>(state.range(1));
  const Series s = MakeWell(model, npts);
  for (auto _ : state) {
    // The returned sum is kept observed, so each call runs in full.
    benchmark::DoNotOptimize(SumOfSquares(model, npts, s.t.data(), s.q.data(), s.coeff));
  }
  state.SetItemsProcessed(state.iterations() * npts);
  state.SetLabel(ModelName(model));
}

// The model is a template argument, so the kernel is fixed at compile time, as it is in the fit's
// loops.
template <DeclineModel Model>
void BM_Shape(benchmark::State& state) {
  const auto npts = static_cast<int>(state.range(0));
  const Series s = MakeWell(Model, npts);
  // Prepared once, outside the timed loop: only the Shape call at each point is measured.
  const auto curve = DeclineKernel<Model>::Prepare(s.coeff);
  for (auto _ : state) {
    for (int k = 0; k < npts; ++k) {
      benchmark::DoNotOptimize(DeclineKernel<Model>::Shape(curve, s.t[k]));
    }
  }
  state.SetItemsProcessed(state.iterations() * npts);
  state.SetLabel(ModelName(Model));
}

// Three models times three sizes: nine runs for each of the three benchmarks below, in
// microseconds.
void ModelsAndSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"model", "npts"});
  b->ArgsProduct({{kExponentialModel, kHyperbolicModel, kHarmonicModel}, {1000, 100000, 1000000}});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_BuildNormalEquations<false>)->Name("BuildNormalEquations")->Apply(ModelsAndSizes);
BENCHMARK(BM_BuildNormalEquations<true>)->Name("LiteralBuildNormalEquations")->Apply(ModelsAndSizes);
BENCHMARK(BM_SumOfSquares)->Name("SumOfSquares")->Apply(ModelsAndSizes);
// The shape benchmarks use 1000 points only; their rate is per shape evaluation.
BENCHMARK(BM_Shape<kExponentialModel>)->Name("Shape/exponential")->Arg(1000);
BENCHMARK(BM_Shape<kHyperbolicModel>)->Name("Shape/hyperbolic")->Arg(1000);
BENCHMARK(BM_Shape<kHarmonicModel>)->Name("Shape/harmonic")->Arg(1000);

}  // namespace
}  // namespace declfit
