// The fit of one well's decline: bounded least squares on Ceres Solver, with
// start values from the data, robust losses and the covariance of the result.
//
// A well here is its points (t, q) after preparation: t in one time unit from
// the first fitted point (t[0] is usually 0), q a rate. Nothing in this file
// reads files, prints or keeps state between calls; a fit depends on its
// arguments alone, so wells can be fitted on any thread in any order.
//
// Scale. The solver works on t / t_span and q / q_peak (t_span the last time,
// q_peak the largest rate), so a well gives the same q0 and b, and a in
// proportion, whatever the units of t and q, and the convergence tests are
// relative to the data. The results are scaled back before they are returned.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace declfit::robust {

// The decline curves q(t) = q0 * (1 + b t / a)^(-1/b): the exponential is the
// limit b = 0, q0 * exp(-t / a); the harmonic is b = 1, q0 / (1 + t / a).
enum class Model { kExponential, kHyperbolic, kHarmonic };

// "exponential", "hyperbolic", "harmonic".
std::string_view ModelName(Model model);

// The loss applied to each residual r, with s = the loss scale (see FitOptions):
//  linear   r^2
//  soft_l1  2 s^2 (sqrt(1 + (r/s)^2) - 1)
//  huber    r^2 for |r| <= s, 2 s |r| - s^2 beyond
//  cauchy   s^2 log(1 + (r/s)^2)
enum class Loss { kLinear, kSoftL1, kHuber, kCauchy };

// "linear", "soft_l1", "huber", "cauchy".
std::string_view LossName(Loss loss);
std::optional<Loss> LossFromName(std::string_view name);

// The space of the residuals:
//  rate  q - q^, for noise of one size at every rate;
//  log   ln q - ln q^, for noise that grows with the rate (a relative, or
//        multiplicative, noise): every point then weighs by its relative
//        misfit, and the tail of a steep well counts as much as its peak.
// Log residuals need positive rates.
enum class Residuals { kRate, kLog };

// "rate", "log".
std::string_view ResidualsName(Residuals residuals);
std::optional<Residuals> ResidualsFromName(std::string_view name);

struct FitOptions {
  // b is bounded to [0, bMax]; bMax > 0. Below 1 the harmonic curve (b = 1)
  // breaks the bound: its fit fails, and kBest does not consider it.
  double bMax = 2.0;
  Loss loss = Loss::kLinear;
  Residuals residuals = Residuals::kRate;
  // The residual size at which a robust loss starts to grow slower than the
  // square, as a fraction of the well's largest rate (so one value suits
  // wells of every size); with log residuals, a log residual (0.05: about
  // 5 %). Unused by the linear loss.
  double lossScale = 0.05;
  int maxIterations = 200;  // solver iterations for each start
  // Coefficients held at a value instead of fitted: b (of the hyperbolic
  // curve only; any b >= 0) and a, in the unit of t (a = 1 / the initial
  // nominal decline). A held coefficient has no standard error, does not
  // count in k (AICc) and is never on a bound.
  std::optional<double> heldB;
  std::optional<double> heldA;
};

enum class FitStatus { kOk, kFailed };

// Where b ended, for the hyperbolic curve.
enum class BoundHit { kNone, kLower, kUpper };

// The outcome of one model's fit. On kFailed, `reason` says why and the
// coefficients are those the solver ended with (NaN when it had none).
// A value that does not exist is NaN: the standard error of a coefficient
// held fixed or ending on a bound, or with no degree of freedom left; AICc
// with n <= k + 1; an sse in the unit of q squared beyond the range of
// doubles (rmse, r2 and AICc are computed on the scaled points and hold).
//
// The residuals r are those of FitOptions::residuals: q - q^, or ln q - ln q^
// (then sse, rmse are unitless and r2 is that of ln q). With a robust loss
// the fit minimises the loss, and these statistics are still of r^2.
struct FitResult {
  Model model = Model::kHyperbolic;
  FitStatus status = FitStatus::kFailed;
  std::string reason;
  double q0 = 0.0, a = 0.0, b = 0.0;
  double sse = 0.0;   // sum of squared residuals
  double rmse = 0.0;  // sqrt(sse / n)
  double r2 = 0.0;    // 1 - sse / sum (y - mean y)^2, y = q or ln q
  double aicc = 0.0;  // n ln(sse / n) + 2k + 2k(k + 1) / (n - k - 1)
  double seQ0 = 0.0, seA = 0.0, seB = 0.0;  // from (J^T J)^-1 * sse / (n - k)
  BoundHit bBound = BoundHit::kNone;
  int iterations = 0;  // solver iterations, over every start tried
  int starts = 0;      // starts the solver ran from, the special cases' own fits included
  // k, the coefficients estimated: 2, or 3 for the hyperbolic curve whose b
  // did not end on a bound (a b held on its bound is not estimated), less
  // those held by FitOptions::heldA and heldB.
  int fittedCoefficients = 0;
};

// Fits one model to the n points (t[i], q[i]). Requires t.size() == q.size().
// Rates must be positive and finite for the start values; points that are
// not are the caller's to drop.
//
// An ok result is the best the model does on the points to the solver's
// tolerance, as far as the starts tried can tell: starts from the data, and
// where the first solution is suspect (a collapse onto the first point, b on
// a bound, worse than the well's exponential or harmonic curve, or no
// convergence) further starts over a and b and from the well's own
// exponential and harmonic solutions. FitWell with kAll or kBest gives the
// hyperbolic fit those solutions, and it is never worse than them (the
// harmonic one with bMax >= 1); fitted alone, it fits them where its first
// solution is suspect, and trusts an interior one. The fit
// fails, with its reason, on points that define no decline: fewer distinct
// times than coefficients, rates that do not fall after the first point, a
// curve that can only keep the first point and drop to zero after it.
FitResult FitModel(Model model, std::span<const double> t, std::span<const double> q,
                   const FitOptions& options);

// A refit of `model` to the points (t, q), near a converged fit `from` of
// similar points (of any model: the exponential and harmonic curves are the
// hyperbolic one at b = 0 and b = 1, so its b, clamped to [0, bMax], starts
// the hyperbolic curve's). The solver starts from from's q0, a and b (a or
// b held by `options` at their values) and its solution is kept when it is
// usable, b on a bound included; only when it is not does the fit start over
// as FitModel does, suspect-fit search and all. The standard errors are not
// computed (NaN): a refit is wanted for its curve, and their covariance
// costs about as much as the solve. Requires from.status == kOk.
FitResult FitModelFrom(Model model, const FitResult& from, std::span<const double> t,
                       std::span<const double> q, const FitOptions& options);

// Which models a well is fitted with.
enum class ModelChoice { kExponential, kHyperbolic, kHarmonic, kAll, kBest };

// The rows of one well: one for a single model, three (exponential,
// hyperbolic, harmonic) for kAll, and for kBest the converged fit with the
// lowest AICc (ties go to the fewer coefficients, then to the order above).
// When no model fits, kBest returns the failed hyperbolic fit, its reason
// naming each model's failure (once when they share it). With bMax < 1 kBest leaves out the
// harmonic curve, and kAll's harmonic row fails for the bound.
std::vector<FitResult> FitWell(ModelChoice choice, std::span<const double> t,
                               std::span<const double> q, const FitOptions& options);

}  // namespace declfit::robust
