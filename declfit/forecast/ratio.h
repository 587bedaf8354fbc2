// Ratio forecasts: a secondary phase (gas, water) forecast as the primary
// phase's curve times the trend of their ratio (the gas-oil or water-oil
// ratio), R(t) = exp(c + k t).
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "declfit/forecast/arps.h"

namespace declfit::forecast {

enum class RatioModel { kConstant, kLogLinear };

// The trend of a ratio: ln R(t) = c + k t, t in the primary's time unit from
// its first fitted point; k = 0 for the constant model. The statistics are
// those of ln R: sse and rmse of the residuals of ln R, r2 against the mean
// of ln R (NaN for the constant model, and when ln R is constant), aicc with
// k1 = 1 or 2 coefficients (NaN when n <= k1 + 1); standard errors from
// s^2 = sse / (n - k1) (NaN with no degree of freedom left, and for a k on
// its bound).
struct RatioTrend {
  RatioModel model = RatioModel::kConstant;
  double c = 0.0, k = 0.0;
  double seC = 0.0, seK = 0.0;
  double sse = 0.0, rmse = 0.0, r2 = 0.0, aicc = 0.0;
  int n = 0;
  bool kAtBound = false;  // |k| was above maxGrowth and is held on it
  // The largest ratio of the forecast (+infinity: none): a growing ratio
  // is held there from the time it reaches it, RatioCapTime.
  double cap = std::numeric_limits<double>::infinity();
};

// Fits the trend to the ratios (positive and finite; the caller drops the
// others) at times t by least squares on ln R: for kConstant the mean of
// ln R; for kLogLinear the line, whose slope is held at +-maxGrowth (c then
// fitted again) when it is steeper. Needs n >= 1 (kConstant) or two distinct
// times (kLogLinear); returns n = 0 otherwise.
RatioTrend FitRatioTrend(std::span<const double> t, std::span<const double> ratio, RatioModel model,
                         double maxGrowth);

// When a growing ratio reaches its cap: (ln cap - c) / k for k > 0 and a
// finite cap, +infinity otherwise.
double RatioCapTime(const RatioTrend& trend);

// R(t) = exp(c + k t) before RatioCapTime, the cap from it on.
double RatioAt(const RatioTrend& trend, double t);

// The quadrature's aim, a relative accuracy, and the most evaluations of
// R(t) q(t) one call of RatioVolume makes by default (a few milliseconds),
// whatever the curve, the trend and the interval.
inline constexpr double kRatioRelativeTolerance = 1e-12;
inline constexpr std::int64_t kMaxRatioEvaluations = 200'000;

// The bound of the quadrature of RatioVolume, and what it did, added up over
// the calls it is handed to.
struct RatioQuadrature {
  // A call stops refining once it has made this many evaluations (the
  // pieces under way end with a few more).
  std::int64_t maxEvaluations = kMaxRatioEvaluations;
  std::int64_t evaluations = 0;  // of R(t) q(t)
  // The estimated error of the parts that stopped short of their tolerance
  // (the evaluations or the depth ran out, or the integrand is not finite
  // there: then +infinity or NaN); 0 when every part reached it.
  double unresolved = 0.0;
};

// The phase's rate R(t) q(t) and its volume, the integral of R(t) q(t) from
// t1 to t2 (t1 <= t2), in the curve's units. With k = 0 the volume is
// exp(c) Volume(curve, t1, t2); from RatioCapTime on, cap Volume(curve, ...)
// over the part of [t1, t2] there. Otherwise, on the exponential parts of the
// curve (b = 0, and after the switch to dmin) the closed form
// q(u) e^(c + k u) integrated: e^(c + k u1) q(u1) expm1(g (u2 - u1)) / g,
// g = k - D (g = 0: its limit, the length); on a hyperbolic or harmonic part
// adaptive Simpson quadrature to a relative kRatioRelativeTolerance of the
// part. Its work is bounded: a part stops refining where the integrand is
// not finite, and a call after quadrature->maxEvaluations evaluations
// (kMaxRatioEvaluations without `quadrature`); `quadrature`, when given,
// gets the evaluations and the estimated error of what stopped short.
double RatioRate(const ForecastCurve& curve, const RatioTrend& trend, double t);
double RatioVolume(const ForecastCurve& curve, const RatioTrend& trend, double t1, double t2,
                   RatioQuadrature* quadrature = nullptr);

}  // namespace declfit::forecast
