// The decline curves split into a shape and a rate, for the loops that
// evaluate a curve many times at the same time value.
//
// Every curve is q0 combined with a shape that does not read q0:
//   exponential  shape = exp((-t) / a)                     rate = shape * q0
//   hyperbolic   shape = pow(((b * t) / a) + 1.0, -1.0 / b)  rate = shape * q0
//   harmonic     shape = (t / a) + 1.0                     rate = q0 / shape
// These are the curves' own operations on the same operands, in the same
// order, so Rate(Shape(Prepare(coeff), t), coeff[kQ0]) is the curve to the
// last bit,
// and the curves in decline.cpp are defined that way. A loop that needs the
// curve at q0 and at q0 +/- a step, with a, b and t fixed, computes the
// shape (the exp, the pow, the division by a) once and combines it three
// times; the harmonic rate stays a division each time, never a product with
// a reciprocal.
//
// A kernel is a type with Prepare(Coefficients), Shape(Prepared, double t)
// and Rate(double shape, double q0), called on an instance, and the constant
// kWorthSharing: whether its shapes cost enough (a call of exp or pow) for a
// fit to gain from sharing them among threads; one division does not pay for
// handing its value over from another thread. Prepare takes
// from a coefficient vector what its shapes read, and forms once what they
// compute from the coefficients alone (the hyperbolic exponent -1.0 / b):
// the same operation on the same operands for every t, so a loop over the
// points prepares each vector once. The loops are templates on the kernel,
// so the model is chosen once per call, not per point, and a test can wrap a
// kernel to count its shape evaluations.
#pragma once

#include <cfloat>
#include <cmath>

#include "declfit/models/decline.h"

// Every double operation must be rounded once, to double, where the source
// says: with x87 arithmetic (FLT_EVAL_METHOD 2) intermediates are held in 80
// bits and rounded twice, and the printed coefficients change. Checked where
// the curves are compiled, into the library and into its tests and
// benchmarks; the library's other sources are built with the same flags.
static_assert(FLT_EVAL_METHOD == 0, "double expressions must be evaluated in double");

namespace declfit {

template <DeclineModel Model>
struct DeclineKernel;

template <>
struct DeclineKernel<kExponentialModel> {
  static constexpr bool kWorthSharing = true;
  struct Prepared {
    double a;
  };
  static Prepared Prepare(Coefficients coeff) { return {coeff[kA]}; }
  static double Shape(const Prepared& c, double t) {
    const double x = (-t) / c.a;
    return std::exp(x);
  }
  static double Rate(double shape, double q0) { return shape * q0; }
};

template <>
struct DeclineKernel<kHyperbolicModel> {
  static constexpr bool kWorthSharing = true;
  struct Prepared {
    double a;
    double b;
    double e;  // -1.0 / b
  };
  static Prepared Prepare(Coefficients coeff) {
    const double b = coeff[kB];
    return {coeff[kA], b, -1.0 / b};
  }
  // b * t is formed before the division by a.
  static double Shape(const Prepared& c, double t) {
    const double y = ((c.b * t) / c.a) + 1.0;
    return std::pow(y, c.e);
  }
  static double Rate(double shape, double q0) { return shape * q0; }
};

template <>
struct DeclineKernel<kHarmonicModel> {
  static constexpr bool kWorthSharing = false;
  struct Prepared {
    double a;
  };
  static Prepared Prepare(Coefficients coeff) { return {coeff[kA]}; }
  static double Shape(const Prepared& c, double t) { return (t / c.a) + 1.0; }
  static double Rate(double shape, double q0) { return q0 / shape; }
};

// Prints "Fatal error...unknown model!" to standard output and ends the
// process with status 1, buffered output written out.
[[noreturn]] void ExitUnknownModel();

// The kernel of a number other than 1, 2 and 3: its first evaluation ends
// the process, so a loop that evaluates nothing (no points) goes through.
struct UnknownModelKernel {
  static constexpr bool kWorthSharing = false;  // see NonlinearRegression
  struct Prepared {};
  static Prepared Prepare(Coefficients) { return {}; }
  [[noreturn]] static double Shape(const Prepared&, double) { ExitUnknownModel(); }
  static double Rate(double shape, double) { return shape; }
};

// The curve of a kernel.
template <class Kernel>
double EvaluateKernel(const Kernel& kernel, Coefficients coeff, double t) {
  return kernel.Rate(kernel.Shape(kernel.Prepare(coeff), t), coeff[kQ0]);
}

// Calls fn with the kernel of `model`, compared with 1, 2 and 3 in that
// order, and returns what fn returns.
template <class Fn>
decltype(auto) WithDeclineKernel(DeclineModel model, Fn&& fn) {
  if (model == kExponentialModel) return fn(DeclineKernel<kExponentialModel>{});
  if (model == kHyperbolicModel) return fn(DeclineKernel<kHyperbolicModel>{});
  if (model == kHarmonicModel) return fn(DeclineKernel<kHarmonicModel>{});
  return fn(UnknownModelKernel{});
}

}  // namespace declfit
