// The cost of the refits behind --uncertainty: 200 resampled refits of one
// well, per refit, for ordinary wells (their best curve chosen by AICc, as
// by default) and for wells whose hyperbolic fit ends with b on a bound,
// whose point fit searched further starts that the refits must not repeat.
// The wells are 60 months of a seeded decline with 3 % noise; each case
// cycles over 16 of them. Per refit: the "refit" counter, in seconds.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "declfit/robust/decline_fit.h"
#include "declfit/robust/resampled_fit.h"

namespace {

using declfit::robust::FitModel;
using declfit::robust::FitResult;
using declfit::robust::FitStatus;
using declfit::robust::FitWell;
using declfit::robust::Model;
using declfit::robust::ModelChoice;

constexpr int kRefits = 200;
constexpr int kWells = 16;

struct Well {
  std::vector<double> t, q;
  FitResult fit;
};

// 60 monthly rates of q0 = 1000 on a curve of the given b (0: exponential)
// and a of 8 to 20 months, times exp of 3 % Gaussian noise.
std::vector<Well> Wells(double bLow, double bHigh, bool hyperbolicFit) {
  std::mt19937_64 engine(17);
  const auto uniform = [&] { return (static_cast<double>(engine() >> 11) + 0.5) * 0x1p-53; };
  std::vector<Well> wells;
  while (static_cast<int>(wells.size()) < kWells) {
    Well w;
    const double a = 8.0 + 12.0 * uniform(), b = bLow + (bHigh - bLow) * uniform();
    for (int k = 0; k < 60; ++k) {
      const double u = uniform(), v = uniform();
      const double e = std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
      const double shape = b == 0.0 ? std::exp(-k / a) : std::exp(-std::log1p(b * k / a) / b);
      w.t.push_back(k);
      w.q.push_back(1000.0 * shape * std::exp(0.03 * e));
    }
    w.fit = hyperbolicFit ? FitModel(Model::kHyperbolic, w.t, w.q, {})
                          : FitWell(ModelChoice::kBest, w.t, w.q, {}).front();
    if (w.fit.status != FitStatus::kOk) continue;
    // The bound case keeps the wells whose b ended on its bound only.
    if (hyperbolicFit && w.fit.bBound == declfit::robust::BoundHit::kNone) continue;
    wells.push_back(std::move(w));
  }
  return wells;
}

void Refits(benchmark::State& state, const std::vector<Well>& wells) {
  std::size_t i = 0;
  std::int64_t refits = 0;
  for (auto _ : state) {
    const Well& w = wells[i++ % wells.size()];
    const auto r = declfit::robust::ResampledFits(w.fit, w.t, w.q, {}, {.refits = kRefits}, 1 + i);
    benchmark::DoNotOptimize(r.fits.data());
    refits += kRefits;
  }
  state.counters["refit"] = benchmark::Counter(static_cast<double>(refits), benchmark::Counter::kIsRate |
                                                                                benchmark::Counter::kInvert);
}

// The point fit of the same wells, for scale.
void PointFit(benchmark::State& state, const std::vector<Well>& wells, bool hyperbolicFit) {
  std::size_t i = 0;
  for (auto _ : state) {
    const Well& w = wells[i++ % wells.size()];
    if (hyperbolicFit) {
      benchmark::DoNotOptimize(FitModel(Model::kHyperbolic, w.t, w.q, {}));
    } else {
      benchmark::DoNotOptimize(FitWell(ModelChoice::kBest, w.t, w.q, {}));
    }
  }
}

const std::vector<Well>& Ordinary() {
  static const std::vector<Well> wells = Wells(0.3, 1.2, false);
  return wells;
}

const std::vector<Well>& OnBound() {
  static const std::vector<Well> wells = Wells(0.0, 0.0, true);
  return wells;
}

void BM_RefitsOrdinary(benchmark::State& state) { Refits(state, Ordinary()); }
void BM_RefitsBOnBound(benchmark::State& state) { Refits(state, OnBound()); }
void BM_PointFitOrdinary(benchmark::State& state) { PointFit(state, Ordinary(), false); }
void BM_PointFitBOnBound(benchmark::State& state) { PointFit(state, OnBound(), true); }

BENCHMARK(BM_RefitsOrdinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefitsBOnBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointFitOrdinary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointFitBOnBound)->Unit(benchmark::kMicrosecond);

}  // namespace
