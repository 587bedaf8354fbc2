// The shape of the decline curve, f(t) = (1 + b t / a)^(-1/b), and its
// derivatives with respect to a and b, in forms that stay accurate for every
// b in [0, bMax], at b = 0 (the exponential) and b = 1 (the harmonic) too.
//
// With x = t / a and u = b x:
//   f       = exp(-L),  L = log1p(u) / b   (L = x at b = 0)
//   df/da   = f x / (a (1 + u))
//   df/db   = -f dL/db, dL/db = (u / (1 + u) - log1p(u)) / b^2
// The difference in dL/db cancels as u -> 0; below |u| = 1e-2 it is summed
// as its series instead, x^2 * sum_{k>=2} (-1)^(k+1) (k-1)/k u^(k-2), whose
// terms past k = 10 are below 1e-18 of the first. With b held at 0 (the
// exponential curve) f = exp(-x) and df/da = f x / a; at 1 (the harmonic
// curve) f = 1 / (1 + x) and df/da = f^2 x / a.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "declfit/robust/decline_fit.h"

namespace declfit::robust {

struct ShapeValue {
  double f;     // the shape at t
  double dfda;  // its derivative with respect to a
  double dfdb;  // its derivative with respect to b
};

// What the shape's value is computed from, and kept so that its derivatives
// at the same coefficients need no further division, log1p or exp: x = t / a,
// the shape, and log1p(u) for the hyperbolic curve (0 for the others).
struct ShapeBase {
  double x;
  double f;
  double log1pU;
};

// The coefficients (-1)^(k+1) (k-1)/k of the series of dL/db, k = 10 down
// to 2, in the order Horner's rule takes them.
inline constexpr std::array<double, 9> kDLdbSeries = [] {
  std::array<double, 9> c{};
  for (int k = 10; k >= 2; --k) c[static_cast<std::size_t>(10 - k)] = (k % 2 == 0 ? -1.0 : 1.0) * (k - 1) / k;
  return c;
}();

// The shape of `model` at t: b is read by the hyperbolic curve only.
inline ShapeBase CurveBase(Model model, double t, double a, double b) {
  const double x = t / a;
  switch (model) {
    case Model::kExponential:
      return {x, std::exp(-x), 0.0};
    case Model::kHarmonic:
      return {x, 1.0 / (1.0 + x), 0.0};
    case Model::kHyperbolic:
      break;
  }
  const double log1pU = std::log1p(b * x);
  return {x, std::exp(-(b == 0.0 ? x : log1pU / b)), log1pU};
}

inline double CurveValue(Model model, double t, double a, double b) {
  return CurveBase(model, t, a, b).f;
}

// dL/db of the hyperbolic curve at x = t / a, u = b x, from log1p(u).
inline double HyperbolicDLdb(double x, double u, double b, double log1pU) {
  if (std::fabs(u) < 1e-2) {
    double series = 0.0;
    for (const double coefficient : kDLdbSeries) series = series * u + coefficient;  // smallest terms first
    return x * x * series;
  }
  return (u / (1.0 + u) - log1pU) / (b * b);
}

// The shape and its derivatives from the base at the same t, a and b
// (dfdb is 0 where b is held).
inline ShapeValue CurveShapeFrom(Model model, double a, double b, ShapeBase base) {
  const double x = base.x;
  const double f = base.f;
  switch (model) {
    case Model::kExponential:
      return {f, f * x / a, 0.0};
    case Model::kHarmonic:
      return {f, f * f * x / a, 0.0};
    case Model::kHyperbolic:
      break;
  }
  const double u = b * x;
  return {f, f * x / (a * (1.0 + u)), -f * HyperbolicDLdb(x, u, b, base.log1pU)};
}

// ln f and its derivatives d(ln f)/da, d(ln f)/db (in the fields f, dfda,
// dfdb), for residuals in log space: ln f = -L is taken from L itself, never
// as the log of f, which underflows on steep curves long before -L does.
inline ShapeValue CurveLogShapeFrom(Model model, double a, double b, ShapeBase base) {
  const double x = base.x;
  switch (model) {
    case Model::kExponential:
      return {-x, x / a, 0.0};
    case Model::kHarmonic:
      return {-std::log1p(x), x / (a * (1.0 + x)), 0.0};
    case Model::kHyperbolic:
      break;
  }
  const double u = b * x;
  return {b == 0.0 ? -x : -base.log1pU / b, x / (a * (1.0 + u)), -HyperbolicDLdb(x, u, b, base.log1pU)};
}

inline ShapeValue CurveShape(Model model, double t, double a, double b) {
  return CurveShapeFrom(model, a, b, CurveBase(model, t, a, b));
}

}  // namespace declfit::robust
