// The objective of the fit and its normal equations, from central-difference
// derivatives of the decline curve.
#pragma once

#include "declfit/models/decline.h"
#include "declfit/regression/ldlt.h"

namespace declfit {

// Absolute step of the central difference, added to and subtracted from one
// coefficient whatever its magnitude.
inline constexpr double kDerivativeStep = 1e-8;
// The divisor of the central difference: the nominal spacing 2 * step, not
// the spacing that the rounding of coefficient +/- step actually leaves.
inline constexpr double kDerivativeDivisor = 2e-8;

// The sum over k = 0 .. npts-1, ascending, of (q[k] - f(coeff, t[k]))^2.
// t and q are read (npts entries each).
double SumOfSquares(DeclineModel model, int npts, const double* t,
                    const double* q, Coefficients coeff);

// (f(ph, t) - f(pl, t)) / 2e-8, where ph and pl are coeff with 1e-8 added to
// and subtracted from entry `index` (0 <= index < nparams <= 4).
//
// The definition of one derivative, kept as a routine of its own: the fit
// does not call it, since BuildNormalEquations forms the same differences
// from shape evaluations shared between the pairs and the first row
// (normal_equations_kernel.h), to the same bits. What calls it is the literal
// normal equations of reference/literal_fit.h, the oracle of the tests and
// the comparison of the benchmarks, the tests of the derivative itself, and
// any user of the library who wants one derivative.
double PartialDerivative(DeclineModel model, int index, double t,
                         Coefficients coeff, int nparams);

// alpha = J^T J (both triangles, packed with stride nparams) and
// beta = J^T r with r[k] = q[k] - f(coeff, t[k]) and J[k][j] the derivative
// with respect to coefficient j at t[k]. Every sum takes its terms in
// ascending k. Writes the first nparams^2 entries of alpha and the first
// nparams entries of beta, nothing else.
void BuildNormalEquations(DeclineModel model, int nparams, int npts,
                          const double* t, const double* q, Matrix alpha,
                          Vector beta, Coefficients coeff);

}  // namespace declfit
