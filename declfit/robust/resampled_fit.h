// Resampled refits of one fitted well: an AR(1) residual bootstrap of the
// fitted residuals, for ranges of what follows from the fit (EUR, remaining
// volume) rather than the standard errors of its coefficients, which assume
// independent, equal errors and understate the spread of real wells.
//
// The residuals. r_i of the fit at its points (q_i - f(t_i), or
// ln q_i - ln f(t_i) in log space), centred on their mean under the linear
// loss and on their median under a robust one (a robust fit's residuals are
// centred on its bulk, and their mean, pulled by the points it discounts,
// would shift every refit off the well's own curve), and scaled by
// sqrt(n / (n - k)) (k the point fit's coefficients) so that their spread
// is that of the errors, not of the smaller fitted residuals.
//
// Their correlation. Months next to each other err alike on real wells. The
// residuals' lag-one autocorrelation rho^ = sum e_i e_(i-1) / sum e_i^2 is
// biased low, by the estimated centre ((1 + 3 rho) / n) and by the fitted
// curve, which absorbs the slow part of the noise (k / n); the correction
// adds both: rho = rho^ + (1 + 3 rho^) / n + k / n. The innovations
// u_i = e_i - rho e_(i-1) (i >= 1), centred as the residuals are, are the
// noise the AR(1) recursion is fed with.
//
// One refit. A series x_0 = e_J (J drawn from the n residuals), then
// x_i = rho x_(i-1) + u_(U_i) (each U_i drawn from the n - 1 innovations),
// scaled by sqrt((n - k) / (n - k (1 + rho) / (1 - rho))): a curve of k
// coefficients fitted to AR(1) noise absorbs about k (1 + rho) / (1 - rho)
// points' worth of its variance rather than k, which the first rescaling
// assumed. The series is added to the fitted curve at the well's own times
// (multiplied by its exponential, in log space), and the hyperbolic curve,
// b free in [0, bMax] whatever model the point fit used, is fitted to it
// with the same options (a or b held by them stay held), from the point
// fit's solution (FitModelFrom). The hyperbolic curve nests the exponential
// (b = 0) and harmonic (b = 1) curves, so the refits carry the uncertainty
// of b, which dominates a long forecast, even where the point fit chose a
// curve without it.
//
// A resampled rate that is not positive (possible in linear space) is
// dropped, as preparation drops such rates; a refit then left with fewer
// than `minPoints` points, or whose fit does not converge, is failed.
//
// No refit is drawn (Refits::refused says why) when the residuals leave no
// degree of freedom (n <= k), or when they are so correlated that the
// rescaling would more than quadruple their variance (rho >= 0.99, or
// n - k (1 + rho) / (1 - rho) < (n - k) / 4): the noise a fit leaves then
// says too little about the noise of the well for a range to hold.
//
// Determinism: the draws come from std::mt19937_64 seeded with `seed`, and
// indices are mapped to a range by rejection (never a standard library
// distribution, whose algorithm differs between libraries), so the refits
// are the same on every platform, thread and call order.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "declfit/robust/decline_fit.h"

namespace declfit::robust {

struct ResampleOptions {
  int refits = 200;            // at least 1
  int minPoints = 5;           // fewer positive resampled rates: the refit fails
};

// The most correlated residuals resampled (rho after its correction), and
// the largest factor on their variance; beyond either no refit is drawn.
inline constexpr double kMaxResidualCorrelation = 0.99;
inline constexpr double kMaxVarianceFactor = 4.0;

// A uniform integer in [0, n), n >= 1, from `engine`: the draws at or above
// the largest multiple of n are drawn again, so every value is equally
// likely and the sequence is the same everywhere.
std::uint64_t UniformIndex(std::mt19937_64& engine, std::uint64_t n);

// The seed of a well's refits: a mix of the hash of its identifier and the
// run's seed, so that every well draws its own sequence and a run with
// another seed draws others.
std::uint64_t RefitSeed(std::uint64_t wellHash, std::uint64_t runSeed);

// The median of `values` (not empty): the mean of the two middle values of
// an even count.
double Median(std::span<const double> values);

// The centre the residuals of a fit with `loss` are taken from: their mean
// under the linear loss, their median under a robust one (the mean of the
// two middle values of an even count). Requires values not empty.
double ResidualCentre(std::span<const double> values, Loss loss);

// rho^ = sum_(i>=1) e_i e_(i-1) / sum_i e_i^2 of centred residuals e; 0 when
// every e_i is 0.
double LagOneCorrelation(std::span<const double> e);

// rho^ + (1 + 3 rho^) / n + k / n, raised to -kMaxResidualCorrelation when
// below it (an alternating series stays stable); not lowered.
double CorrectedCorrelation(double rhoHat, std::size_t n, int k);

// (n - k) / (n - k (1 + rho) / (1 - rho)): the factor on the variance of
// residuals already scaled by n / (n - k) that makes it that of AR(1) errors
// of coefficient rho. Infinity when the denominator is not positive or
// rho >= 1.
double VarianceFactor(std::size_t n, int k, double rho);

// What the refits of one fit are drawn from.
struct ResidualModel {
  std::vector<double> fitted;      // the point fit's rate at each point
  std::vector<double> residual;    // centred, scaled by sqrt(n / (n - k))
  std::vector<double> innovation;  // u_i = e_i - rho e_(i-1), centred; n - 1 of them
  double rhoHat = 0.0;             // LagOneCorrelation of `residual`
  double rho = 0.0;                // CorrectedCorrelation of rhoHat
  double scale = 1.0;              // sqrt(VarianceFactor)
  bool logSpace = false;
  std::string refused;             // why no refit is drawn; empty: they are
};

// The residual model of `fit` (converged) at the points t, q, fitted with
// `fitOptions` (its residual space and loss).
ResidualModel ResidualModelOf(const FitResult& fit, std::span<const double> t, std::span<const double> q,
                              const FitOptions& fitOptions);

// One resampled noise series of model.residual.size() values, into `out`:
// x_0 = residual[J], x_i = rho x_(i-1) + innovation[U_i], each times scale;
// J then U_1, U_2, ... drawn in that order by UniformIndex. Requires
// model.refused empty.
void DrawNoise(const ResidualModel& model, std::mt19937_64& engine, std::vector<double>& out);

struct Refits {
  std::vector<FitResult> fits;  // in draw order; empty when refused
  std::string refused;          // ResidualModel::refused
  double rho = 0.0;             // the corrected correlation the draws used
};

// `options.refits` refits of `fit` (a converged fit to the points t, q,
// made with `fitOptions`), in draw order. Each is a FitResult as
// FitModelFrom gives it (status kFailed, with a reason, for a failed refit),
// of the hyperbolic curve. Requires t.size() == q.size() and
// fit.status == kOk.
Refits ResampledFits(const FitResult& fit, std::span<const double> t, std::span<const double> q,
                     const FitOptions& fitOptions, const ResampleOptions& options, std::uint64_t seed);

}  // namespace declfit::robust
