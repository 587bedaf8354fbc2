// Seeded random fitting problems for comparing the library with the literal
// oracle: ordinary decline data, and awkward coefficients and times that make
// curves overflow, underflow, divide by zero or go NaN.
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "declfit/models/decline.h"
#include "declfit/regression/nonlinear_regression.h"

namespace declfit::testing {

struct RandomCase {
  DeclineModel model;
  std::array<double, kCoeffSize> coeff;  // where the data come from, or an awkward point
  std::vector<double> t;
  std::vector<double> q;
};

inline double Uniform(std::mt19937_64& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// A decline series of npts points on [0, tmax] with relative noise, from
// sensible coefficients of the model.
inline RandomCase SensibleCase(std::mt19937_64& rng, DeclineModel model, int npts) {
  RandomCase c;
  c.model = model;
  c.coeff = {Uniform(rng, 1.0, 1e4), Uniform(rng, 0.1, 100.0), Uniform(rng, 0.05, 2.0), 1.0};
  ApplyModelSettings(model, c.coeff);
  const double tmax = Uniform(rng, 1.0, 1000.0);
  const double noise = Uniform(rng, 0.0, 0.1);
  for (int k = 0; k < npts; ++k) {
    const double t = tmax * k / (npts > 1 ? npts - 1 : 1);
    c.t.push_back(t);
    c.q.push_back(EvaluateModel(model, c.coeff, t) * (1.0 + Uniform(rng, -noise, noise)));
  }
  return c;
}

// Any of a set of values that stress the arithmetic, or a plain random one.
inline double AwkwardValue(std::mt19937_64& rng, double lo, double hi) {
  constexpr double kAwkward[] = {0.0,
                                 -0.0,
                                 1.0,
                                 -1.0,
                                 1e8,  // the step rounds to 2^-26
                                 0x1p28,  // the step is lost
                                 -0x1p28,
                                 1e-300,
                                 1e300,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::quiet_NaN()};
  const auto n = static_cast<int>(std::size(kAwkward));
  const int pick = std::uniform_int_distribution<int>(0, 3 * n - 1)(rng);
  return pick < n ? kAwkward[pick] : Uniform(rng, lo, hi);
}

// Awkward coefficients and times (zero, negative, huge, non-finite), data
// with the same kind of values.
inline RandomCase AwkwardCase(std::mt19937_64& rng, DeclineModel model, int npts) {
  RandomCase c;
  c.model = model;
  c.coeff = {AwkwardValue(rng, -1e4, 1e4), AwkwardValue(rng, -100.0, 100.0),
             AwkwardValue(rng, -3.0, 3.0), AwkwardValue(rng, -1.0, 1.0)};
  for (int k = 0; k < npts; ++k) {
    c.t.push_back(AwkwardValue(rng, -50.0, 1e3));
    c.q.push_back(AwkwardValue(rng, -1e3, 1e4));
  }
  return c;
}

}  // namespace declfit::testing
