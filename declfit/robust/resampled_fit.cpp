#include "declfit/robust/resampled_fit.h"

#include <cmath>
#include <string>

#include "declfit/robust/decline_shape_kernel.h"

namespace declfit::robust {

int BlockLength(const ResampleOptions& options, std::size_t n) {
  const long long count = static_cast<long long>(n);
  long long length = options.blockLength > 0 ? options.blockLength
                                             : std::llround(std::cbrt(static_cast<double>(n)));
  if (length > count) length = count;
  return static_cast<int>(length < 1 ? 1 : length);
}

std::uint64_t UniformIndex(std::mt19937_64& engine, std::uint64_t n) {
  // The largest multiple of n that the 64-bit draws can reach: draws at or
  // above it would make the low values likelier.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  for (;;) {
    const std::uint64_t x = engine();
    if (x < limit) return x % n;
  }
}

namespace {

// splitmix64's finaliser: nearby inputs give unrelated outputs.
std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

std::uint64_t RefitSeed(std::uint64_t wellHash, std::uint64_t runSeed) {
  // The run's seed is mixed before it meets the hash, so that no simple
  // relation between two (hash, seed) pairs gives them one engine state.
  return Mix(wellHash ^ Mix(runSeed + 0x9E3779B97F4A7C15ULL));
}

std::vector<FitResult> ResampledFits(const FitResult& fit, std::span<const double> t,
                                     std::span<const double> q, const FitOptions& fitOptions,
                                     const ResampleOptions& options, std::uint64_t seed) {
  const std::size_t n = t.size();
  const bool logSpace = fitOptions.residuals == Residuals::kLog;

  // Step 1: the fitted curve and the residuals, centred and rescaled.
  std::vector<double> fitted(n), residual(n);
  double mean = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    fitted[i] = fit.q0 * CurveValue(fit.model, t[i], fit.a, fit.b);
    residual[i] = logSpace ? std::log(q[i]) - std::log(fitted[i]) : q[i] - fitted[i];
    mean += residual[i];
  }
  mean /= static_cast<double>(n);
  const std::size_t k = static_cast<std::size_t>(fit.fittedCoefficients);
  const double inflation = n > k ? std::sqrt(static_cast<double>(n) / static_cast<double>(n - k)) : 1.0;
  for (double& r : residual) r = (r - mean) * inflation;

  // Step 2: the refits, each from its own blocks of the one engine's draws.
  const std::size_t block = static_cast<std::size_t>(BlockLength(options, n));
  const std::uint64_t starts = n - block + 1;
  std::mt19937_64 engine(seed);
  std::vector<FitResult> refits;
  refits.reserve(static_cast<std::size_t>(options.refits));
  std::vector<double> rt, rq;
  rt.reserve(n);
  rq.reserve(n);
  for (int r = 0; r < options.refits; ++r) {
    rt.clear();
    rq.clear();
    for (std::size_t i = 0; i < n;) {
      const std::size_t start = static_cast<std::size_t>(UniformIndex(engine, starts));
      for (std::size_t j = 0; j < block && i < n; ++j, ++i) {
        const double e = residual[start + j];
        const double value = logSpace ? fitted[i] * std::exp(e) : fitted[i] + e;
        if (value > 0.0 && std::isfinite(value)) {
          rt.push_back(t[i]);
          rq.push_back(value);
        }
      }
    }
    if (rt.size() < static_cast<std::size_t>(options.minPoints) || rt.size() < k + 1) {
      FitResult failed;
      failed.model = fit.model;
      failed.reason = "resampled well: " + std::to_string(rt.size()) + " positive rates";
      refits.push_back(std::move(failed));
      continue;
    }
    refits.push_back(FitModel(fit.model, rt, rq, fitOptions));
  }
  return refits;
}

}  // namespace declfit::robust
