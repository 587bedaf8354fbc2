// A curve kernel (models/decline_kernel.h) that counts its shape evaluations:
// the exp, the pow, the harmonic denominator. The loops instantiated with it
// give the library's results bit for bit, so the count is what the library's
// fit spends. Used by the evaluation-count tests and by the fit profile of
// the benchmarks.
#pragma once

#include "declfit/models/decline.h"

namespace declfit {

template <class Base>
struct CountingKernel {
  static constexpr bool kWorthSharing = Base::kWorthSharing;
  using Prepared = typename Base::Prepared;
  long long* shapes;  // incremented once per shape evaluation
  static Prepared Prepare(Coefficients coeff) { return Base::Prepare(coeff); }
  double Shape(const Prepared& curve, double t) const {
    ++*shapes;
    return Base::Shape(curve, t);
  }
  static double Rate(double shape, double q0) { return Base::Rate(shape, q0); }
};

}  // namespace declfit
