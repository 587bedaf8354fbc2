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
// terms past k = 10 are below 1e-18 of the first.
#pragma once

#include <cmath>

#include "declfit/robust/decline_fit.h"

namespace declfit::robust {

struct ShapeValue {
  double f;     // the shape at t
  double dfda;  // its derivative with respect to a
  double dfdb;  // its derivative with respect to b
};

// The shape alone, for a given model's b (0 and 1 included).
inline double HyperbolicShapeValue(double t, double a, double b) {
  const double x = t / a;
  return std::exp(-(b == 0.0 ? x : std::log1p(b * x) / b));
}

inline ShapeValue HyperbolicShape(double t, double a, double b) {
  const double x = t / a;
  const double u = b * x;
  const double log1pU = std::log1p(u);
  const double f = std::exp(-(b == 0.0 ? x : log1pU / b));
  double dLdb;
  if (std::fabs(u) < 1e-2) {
    double series = 0.0;
    for (int k = 10; k >= 2; --k) {  // Horner, smallest terms first
      const double coefficient = (k % 2 == 0 ? -1.0 : 1.0) * (k - 1) / k;
      series = series * u + coefficient;
    }
    dLdb = x * x * series;
  } else {
    dLdb = (u / (1.0 + u) - log1pU) / (b * b);
  }
  return {f, f * x / (a * (1.0 + u)), -f * dLdb};
}

// b held at 0: f = exp(-t / a).
inline ShapeValue ExponentialShape(double t, double a) {
  const double x = t / a;
  const double f = std::exp(-x);
  return {f, f * x / a, 0.0};
}

// b held at 1: f = 1 / (1 + t / a).
inline ShapeValue HarmonicShape(double t, double a) {
  const double x = t / a;
  const double f = 1.0 / (1.0 + x);
  return {f, f * f * x / a, 0.0};
}

// The shape of `model` at t: b is read by the hyperbolic curve only.
inline double CurveValue(Model model, double t, double a, double b) {
  switch (model) {
    case Model::kExponential:
      return std::exp(-t / a);
    case Model::kHarmonic:
      return 1.0 / (1.0 + t / a);
    case Model::kHyperbolic:
      break;
  }
  return HyperbolicShapeValue(t, a, b);
}

// The shape of `model` at t and its derivatives (dfdb 0 where b is held).
inline ShapeValue CurveShape(Model model, double t, double a, double b) {
  switch (model) {
    case Model::kExponential:
      return ExponentialShape(t, a);
    case Model::kHarmonic:
      return HarmonicShape(t, a);
    case Model::kHyperbolic:
      break;
  }
  return HyperbolicShape(t, a, b);
}

}  // namespace declfit::robust
