// Resampled refits of one fitted well: a moving-block bootstrap of the
// fitted residuals, for ranges of what follows from the fit (EUR, remaining
// volume) rather than the standard errors of its coefficients, which assume
// independent, equal errors and understate the spread of real wells.
//
// One refit: residuals r_i of the fit at its points (q_i - f(t_i), or
// ln q_i - ln f(t_i) in log space), centred on their mean and scaled by
// sqrt(n / (n - k)) (k the fitted coefficients) so that their spread is that
// of the errors, not of the smaller fitted residuals; then n of them are
// drawn as blocks of `blockLength` consecutive residuals, each block starting
// at a random index, laid end to end and cut at n; the series of blocks is
// added (multiplied by its exponential, in log space) to the fitted curve at
// the well's own times, and the same model is fitted to it with the same
// options. Blocks keep neighbouring months together, so a run of months that
// all lie above the curve stays a run in the resampled well.
//
// A resampled rate that is not positive (possible in linear space) is
// dropped, as preparation drops such rates; a refit then left with fewer
// than `minPoints` points, or whose fit does not converge, is failed.
//
// Determinism: the draws come from std::mt19937_64 seeded with `seed`, and
// indices are mapped to a range by rejection (never a standard library
// distribution, whose algorithm differs between libraries), so the refits
// are the same on every platform, thread and call order.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "declfit/robust/decline_fit.h"

namespace declfit::robust {

struct ResampleOptions {
  int refits = 200;            // at least 1
  int blockLength = 0;         // 0: the cube root of n, rounded, at least 1
  int minPoints = 5;           // fewer positive resampled rates: the refit fails
};

// The block length used for n points: options.blockLength when positive,
// else round(cbrt(n)), and never more than n nor less than 1.
int BlockLength(const ResampleOptions& options, std::size_t n);

// A uniform integer in [0, n), n >= 1, from `engine`: the draws at or above
// the largest multiple of n are drawn again, so every value is equally
// likely and the sequence is the same everywhere.
std::uint64_t UniformIndex(std::mt19937_64& engine, std::uint64_t n);

// The seed of a well's refits: a mix of the hash of its identifier and the
// run's seed, so that every well draws its own sequence and a run with
// another seed draws others.
std::uint64_t RefitSeed(std::uint64_t wellHash, std::uint64_t runSeed);

// `options.refits` refits of `fit` (a converged fit of fit.model to the
// points t, q, made with `fitOptions`), in draw order. Each is a FitResult as
// FitModel gives it (status kFailed, with a reason, for a failed refit).
// Requires t.size() == q.size() and fit.status == kOk.
std::vector<FitResult> ResampledFits(const FitResult& fit, std::span<const double> t,
                                     std::span<const double> q, const FitOptions& fitOptions,
                                     const ResampleOptions& options, std::uint64_t seed);

}  // namespace declfit::robust
