// SumOfSquares and BuildNormalEquations as templates on a curve kernel
// (models/decline_kernel.h): the model is chosen once per call, and the
// loops share one shape evaluation wherever the curve is evaluated at the
// same a, b and t. normal_equations.cpp instantiates them for the model
// number; a test can instantiate them with a counting kernel.
#pragma once

#include <array>

#include "declfit/models/decline_kernel.h"
#include "declfit/regression/normal_equations.h"

namespace declfit {

// One shape evaluation per point.
template <class Kernel>
double SumOfSquaresOf(const Kernel& kernel, int npts, const double* t, const double* q,
                      Coefficients coeff) {
  const auto curve = kernel.Prepare(coeff);
  const double q0 = coeff[kQ0];
  double sum = 0.0;
  for (int k = 0; k < npts; ++k) {
    const double r = q[k] - kernel.Rate(kernel.Shape(curve, t[k]), q0);
    sum = sum + r * r;
  }
  return sum;
}

// The normal equations of order NParams (1 <= NParams <= 4), with
// 2 * NParams - 1 shape evaluations per point.
//
// The pairwise definition takes two fresh central differences for every
// ordered pair (i, j) and point, and a fresh curve value for every point of the
// first row. Each of them is a pure function of its arguments, so every
// distinct value is computed once per point here, and every sum keeps the
// point order and grouping of that definition: one accumulator per pair
// i <= j, the term of an off-diagonal pair taken as D(j) * D(i), the operand
// order of the pair (j, i) that writes both of its places last. The results
// are the same to the last bit.
//
// Per point: the shape at coeff gives the curve value and, combined with
// q0 +/- step, the derivative with respect to q0 (no shape reads q0); every
// other coefficient j costs the shapes at the two perturbed vectors. Every
// vector is prepared once per call, not per point; the order is a constant,
// so that the loops over the coefficients unroll.
template <int NParams, class Kernel>
void BuildNormalEquationsOfOrder(const Kernel& kernel, int npts, const double* t,
                                 const double* q, Matrix alpha, Vector beta,
                                 Coefficients coeff) {
  // q0 +/- step, and for every other coefficient j the vectors ph[j] and
  // pl[j], coeff with the step added to and subtracted from entry j: each
  // rounded once, the same at every point.
  const double q0 = coeff[kQ0];
  const double q0High = q0 + kDerivativeStep;
  const double q0Low = q0 - kDerivativeStep;
  using Prepared = decltype(kernel.Prepare(coeff));
  const Prepared curve = kernel.Prepare(coeff);
  std::array<Prepared, NParams> ph;
  std::array<Prepared, NParams> pl;
  for (int j = 1; j < NParams; ++j) {
    std::array<double, kCoeffSize> high;
    std::array<double, kCoeffSize> low;
    for (int i = 0; i < kCoeffSize; ++i) high[i] = low[i] = coeff[i];
    high[j] = high[j] + kDerivativeStep;
    low[j] = low[j] - kDerivativeStep;
    ph[j] = kernel.Prepare(high);
    pl[j] = kernel.Prepare(low);
  }

  std::array<double, NParams * NParams> s{};
  std::array<double, NParams> g{};
  std::array<double, NParams> d;
  for (int k = 0; k < npts; ++k) {
    const double shape = kernel.Shape(curve, t[k]);
    d[kQ0] = (kernel.Rate(shape, q0High) - kernel.Rate(shape, q0Low)) / kDerivativeDivisor;
    for (int j = 1; j < NParams; ++j) {
      const double fp = kernel.Rate(kernel.Shape(ph[j], t[k]), q0);
      const double fm = kernel.Rate(kernel.Shape(pl[j], t[k]), q0);
      d[j] = (fp - fm) / kDerivativeDivisor;
    }
    const double r = q[k] - kernel.Rate(shape, q0);
    for (int i = 0; i < NParams; ++i) {
      for (int j = i; j < NParams; ++j) s[i * NParams + j] = s[i * NParams + j] + d[j] * d[i];
    }
    for (int j = 0; j < NParams; ++j) g[j] = g[j] + r * d[j];
  }
  for (int i = 0; i < NParams; ++i) {
    for (int j = i; j < NParams; ++j) {
      alpha[i * NParams + j] = s[i * NParams + j];
      alpha[j * NParams + i] = s[i * NParams + j];
    }
    beta[i] = g[i];
  }
}

// The normal equations of order nparams (1 <= nparams <= 4).
template <class Kernel>
void BuildNormalEquationsOf(const Kernel& kernel, int nparams, int npts, const double* t,
                            const double* q, Matrix alpha, Vector beta, Coefficients coeff) {
  switch (nparams) {
    case 1:
      return BuildNormalEquationsOfOrder<1>(kernel, npts, t, q, alpha, beta, coeff);
    case 2:
      return BuildNormalEquationsOfOrder<2>(kernel, npts, t, q, alpha, beta, coeff);
    case 3:
      return BuildNormalEquationsOfOrder<3>(kernel, npts, t, q, alpha, beta, coeff);
    default:
      return BuildNormalEquationsOfOrder<kMaxOrder>(kernel, npts, t, q, alpha, beta, coeff);
  }
}

}  // namespace declfit
