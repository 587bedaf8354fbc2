/*
 * Builds the residual model of one converged fit and draws resampled refits from it.
 * ResidualModelOf computes the fitted rates and residuals, centres and inflates them, corrects
 * their lag-one correlation, and refuses when the residuals say too little. DrawNoise turns that
 * model into one AR(1) series from a seeded engine. ResampledFits adds each series to the fitted
 * curve, drops rates that are not positive and refits the hyperbolic curve from the point fit. The
 * engine is consumed in a fixed order, so one seed always gives the same refits.
 */
#include "declfit/robust/resampled_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "declfit/robust/decline_shape_kernel.h"

namespace declfit::robust {

std::uint64_t UniformIndex(std::mt19937_64& engine, std::uint64_t n) {
  // The largest multiple of n that the 64-bit draws can reach: draws at or
  // above it would make the low values likelier.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  // For n = 3, UINT64_MAX % 3 is 0, so limit is UINT64_MAX and only that one draw is rejected; the
  // 2^64 - 1 accepted values split evenly over the three residues.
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

double Median(std::span<const double> values) {
  const std::size_t n = values.size();
  std::vector<double> sorted(values.begin(), values.end());
  // After nth_element every value before middle is no greater than it, so the largest of them is
  // the lower middle value. For n = 4, upper is the third smallest and lower the second smallest.
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(sorted.begin(), middle, sorted.end());
  const double upper = *middle;
  if (n % 2 == 1) return upper;
  const double lower = *std::max_element(sorted.begin(), middle);
  return 0.5 * (lower + upper);
}

double ResidualCentre(std::span<const double> values, Loss loss) {
  if (loss != Loss::kLinear) return Median(values);
  double sum = 0.0;
  for (const double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

double LagOneCorrelation(std::span<const double> e) {
  double lagged = 0.0, squares = 0.0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    squares += e[i] * e[i];
    if (i > 0) lagged += e[i] * e[i - 1];
  }
  // Residuals that are all zero give 0 rather than 0 / 0.
  return squares > 0.0 ? lagged / squares : 0.0;
}

double CorrectedCorrelation(double rhoHat, std::size_t n, int k) {
  const double count = static_cast<double>(n);
  // For rhoHat = 0.2, n = 40 and k = 3: 0.2 + 1.6 / 40 + 3 / 40 = 0.315.
  const double rho = rhoHat + (1.0 + 3.0 * rhoHat) / count + static_cast<double>(k) / count;
  return std::max(rho, -kMaxResidualCorrelation);
}

double VarianceFactor(std::size_t n, int k, double rho) {
  const double count = static_cast<double>(n), coefficients = static_cast<double>(k);
  // The negated test also returns infinity for a NaN rho.
  if (!(rho < 1.0)) return std::numeric_limits<double>::infinity();
  // Continuing the example, rho = 0.315 makes 3 * 1.315 / 0.685 = 5.76 points absorbed, so below =
  // 34.24 and the factor is 37 / 34.24, about 1.08.
  const double below = count - coefficients * (1.0 + rho) / (1.0 - rho);
  if (!(below > 0.0)) return std::numeric_limits<double>::infinity();
  return (count - coefficients) / below;
}

ResidualModel ResidualModelOf(const FitResult& fit, std::span<const double> t, std::span<const double> q,
                              const FitOptions& fitOptions) {
  const std::size_t n = t.size();
  ResidualModel m;
  m.logSpace = fitOptions.residuals == Residuals::kLog;
  m.fitted.resize(n);
  m.residual.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    m.fitted[i] = fit.q0 * CurveValue(fit.model, t[i], fit.a, fit.b);
    m.residual[i] = m.logSpace ? std::log(q[i]) - std::log(m.fitted[i]) : q[i] - m.fitted[i];
  }
  const int k = fit.fittedCoefficients;
  // With n <= k, the inflation sqrt(n / (n - k)) would divide by zero or take the root of a
  // negative number.
  if (n <= static_cast<std::size_t>(k)) {
    m.refused = "the fit leaves its " + std::to_string(n) + " points no degree of freedom to resample";
    return m;
  }
  const double centre = ResidualCentre(m.residual, fitOptions.loss);
  const double inflation = std::sqrt(static_cast<double>(n) / static_cast<double>(n - static_cast<std::size_t>(k)));
  for (double& r : m.residual) r = (r - centre) * inflation;

  m.rhoHat = LagOneCorrelation(m.residual);
  m.rho = CorrectedCorrelation(m.rhoHat, n, k);
  const double factor = VarianceFactor(n, k, m.rho);
  // The tests are negated so that a NaN rho or factor also refuses.
  if (!(m.rho < kMaxResidualCorrelation) || !(factor <= kMaxVarianceFactor)) {
    m.refused = "the residuals are too correlated from point to point for " + std::to_string(n) +
                " points to tell the well's noise";
    return m;
  }
  m.scale = std::sqrt(factor);
  m.innovation.resize(n - 1);
  // Innovations are taken from the residuals after centring and inflation, the same series
  // DrawNoise starts from.
  for (std::size_t i = 1; i < n; ++i) m.innovation[i - 1] = m.residual[i] - m.rho * m.residual[i - 1];
  // The list is empty for a single point, and then there is no centre to take.
  if (!m.innovation.empty()) {
    const double innovationCentre = ResidualCentre(m.innovation, fitOptions.loss);
    for (double& u : m.innovation) u -= innovationCentre;
  }
  return m;
}

void DrawNoise(const ResidualModel& model, std::mt19937_64& engine, std::vector<double>& out) {
  const std::size_t n = model.residual.size();
  out.resize(n);
  if (n == 0) return;
  // The recursion runs unscaled and each value is scaled as it is stored,
  // so the series is the recursion's, times one factor.
  double x = model.residual[static_cast<std::size_t>(UniformIndex(engine, n))];
  out[0] = model.scale * x;
  const std::uint64_t innovations = model.innovation.size();
  for (std::size_t i = 1; i < n; ++i) {
    // Here n >= 2, so there is at least one innovation and UniformIndex gets n >= 1.
    x = model.rho * x + model.innovation[static_cast<std::size_t>(UniformIndex(engine, innovations))];
    out[i] = model.scale * x;
  }
}

Refits ResampledFits(const FitResult& fit, std::span<const double> t, std::span<const double> q,
                     const FitOptions& fitOptions, const ResampleOptions& options, std::uint64_t seed) {
  const std::size_t n = t.size();
  const ResidualModel model = ResidualModelOf(fit, t, q, fitOptions);
  Refits result;
  result.rho = model.rho;
  if (!model.refused.empty()) {
    result.refused = model.refused;
    return result;
  }
  const std::size_t k = static_cast<std::size_t>(fit.fittedCoefficients);
  // One engine serves every refit in turn, so refit r depends on all the draws made before it.
  std::mt19937_64 engine(seed);
  result.fits.reserve(static_cast<std::size_t>(options.refits));
  std::vector<double> noise, rt, rq;
  rt.reserve(n);
  rq.reserve(n);
  for (int r = 0; r < options.refits; ++r) {
    DrawNoise(model, engine, noise);
    rt.clear();
    rq.clear();
    for (std::size_t i = 0; i < n; ++i) {
      // In log space the noise is a log residual, so it scales the fitted rate instead of being
      // added to it.
      const double value = model.logSpace ? model.fitted[i] * std::exp(noise[i]) : model.fitted[i] + noise[i];
      if (value > 0.0 && std::isfinite(value)) {
        rt.push_back(t[i]);
        rq.push_back(value);
      }
    }
    // At least k + 1 points are kept so that the refit has a degree of freedom. The default
    // FitResult status is already kFailed.
    if (rt.size() < static_cast<std::size_t>(options.minPoints) || rt.size() < k + 1) {
      FitResult failed;
      failed.model = Model::kHyperbolic;
      failed.reason = "resampled well: " + std::to_string(rt.size()) + " positive rates";
      result.fits.push_back(std::move(failed));
      continue;
    }
    // Every refit is of the hyperbolic curve, started from the point fit's solution whatever its
    // model.
    result.fits.push_back(FitModelFrom(Model::kHyperbolic, fit, rt, rq, fitOptions));
  }
  return result;
}

}  // namespace declfit::robust
