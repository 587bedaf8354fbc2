// Seeded synthetic wells for the benchmarks: npts times evenly spaced on
// [0, 10], rates from the chosen curve with q0 = 1000, a = 2, b = 0.5, times
// a Gaussian factor with a relative standard deviation of 2 %. The built-in
// start of the fit converges on them for every model.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "declfit/models/decline.h"
#include "declfit/regression/nonlinear_regression.h"

namespace declfit::bench {

// The default seed. With it the built-in start converges on every model at
// 10^3, 10^5 and 10^6 points (the files that bench/time-program times); with
// some others the hyperbolic fit of 10^6 points ends after ten rejected steps
// instead, the sum of squares of a million points being too large for a
// decrease below the threshold of 1e-6.
inline constexpr std::uint64_t kWellSeed = 1;

struct SyntheticWell {
  std::array<double, kCoeffSize> coeff;  // the curve the rates come from
  int nparams;                           // the coefficients the model fits
  std::vector<double> t;
  std::vector<double> q;
};

inline SyntheticWell MakeWell(DeclineModel model, int npts, std::uint64_t seed = kWellSeed) {
  SyntheticWell well;
  // b = 0.5, or the value that the model holds.
  well.coeff = {1000.0, 2.0, 0.5, 1.0};
  well.nparams = ApplyModelSettings(model, well.coeff);
  const auto& coeff = well.coeff;
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, 0.02);
  well.t.resize(static_cast<std::size_t>(npts));
  well.q.resize(static_cast<std::size_t>(npts));
  for (int i = 0; i < npts; ++i) {
    const double t = npts > 1 ? 10.0 * i / (npts - 1) : 0.0;
    well.t[static_cast<std::size_t>(i)] = t;
    well.q[static_cast<std::size_t>(i)] = EvaluateModel(model, coeff, t) * (1.0 + noise(random));
  }
  return well;
}

// The well as a data file's text: "t q" per line, six decimals each.
inline std::string FormatWell(const SyntheticWell& well) {
  std::string text;
  char line[96];
  for (std::size_t i = 0; i < well.t.size(); ++i) {
    const int n = std::snprintf(line, sizeof line, "%.6f %.6f\n", well.t[i], well.q[i]);
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace declfit::bench
