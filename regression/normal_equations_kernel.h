// SumOfSquares and BuildNormalEquations as templates on a curve kernel
// (models/decline_kernel.h): the model is chosen once per call, and the
// loops share one shape evaluation wherever the curve is evaluated at the
// same a, b and t. normal_equations.cpp instantiates them for the model
// number; a test can instantiate them with a counting kernel.
#pragma once

#include <array>

#include "models/decline_kernel.h"
#include "regression/normal_equations.h"

namespace declfit {

// One shape evaluation per point.
template <class Kernel>
double SumOfSquaresOf(const Kernel& kernel, int npts, const double* t, const double* q,
                      Coefficients coeff) {
  double sum = 0.0;
  for (int k = 0; k < npts; ++k) {
    const double r = q[k] - EvaluateKernel(kernel, coeff, t[k]);
    sum = sum + r * r;
  }
  return sum;
}

// The normal equations with 2 * nparams - 1 shape evaluations per point
// (1 <= nparams <= 4).
//
// The pairwise definition takes two fresh central differences for every
// ordered pair (i, j) and point, and a fresh curve value for every point of
// the first row. Each of them is a pure function of its arguments, so every
// distinct value is computed once per point here, and every sum keeps the
// point order and grouping of that definition: one accumulator per pair
// i <= j, the term of an off-diagonal pair taken as D(j) * D(i), the operand
// order of the pair (j, i) that writes both of its places last. The results
// are the same to the last bit.
//
// Per point: the shape at coeff gives the curve value and, combined with
// q0 +/- step, the derivative with respect to q0 (no shape reads q0); every
// other coefficient j costs the shapes at the two perturbed vectors.
template <class Kernel>
void BuildNormalEquationsOf(const Kernel& kernel, int nparams, int npts, const double* t,
                            const double* q, Matrix alpha, Vector beta, Coefficients coeff) {
  // q0 +/- step, and for every other coefficient j the vectors ph[j] and
  // pl[j], coeff with the step added to and subtracted from entry j: each
  // rounded once, the same at every point.
  const double q0 = coeff[kQ0];
  const double q0High = q0 + kDerivativeStep;
  const double q0Low = q0 - kDerivativeStep;
  std::array<std::array<double, kCoeffSize>, kMaxOrder> ph;
  std::array<std::array<double, kCoeffSize>, kMaxOrder> pl;
  for (int j = 1; j < nparams; ++j) {
    for (int i = 0; i < kCoeffSize; ++i) ph[j][i] = pl[j][i] = coeff[i];
    ph[j][j] = ph[j][j] + kDerivativeStep;
    pl[j][j] = pl[j][j] - kDerivativeStep;
  }

  std::array<double, kMaxOrder * kMaxOrder> s{};
  std::array<double, kMaxOrder> g{};
  std::array<double, kMaxOrder> d;
  for (int k = 0; k < npts; ++k) {
    const double shape = kernel.Shape(coeff, t[k]);
    d[kQ0] = (kernel.Rate(shape, q0High) - kernel.Rate(shape, q0Low)) / kDerivativeDivisor;
    for (int j = 1; j < nparams; ++j) {
      const double fp = kernel.Rate(kernel.Shape(ph[j], t[k]), q0);
      const double fm = kernel.Rate(kernel.Shape(pl[j], t[k]), q0);
      d[j] = (fp - fm) / kDerivativeDivisor;
    }
    const double r = q[k] - kernel.Rate(shape, q0);
    for (int i = 0; i < nparams; ++i) {
      for (int j = i; j < nparams; ++j) s[i * nparams + j] = s[i * nparams + j] + d[j] * d[i];
    }
    for (int j = 0; j < nparams; ++j) g[j] = g[j] + r * d[j];
  }
  for (int i = 0; i < nparams; ++i) {
    for (int j = i; j < nparams; ++j) {
      alpha[i * nparams + j] = s[i * nparams + j];
      alpha[j * nparams + i] = s[i * nparams + j];
    }
    beta[i] = g[i];
  }
}

}  // namespace declfit
