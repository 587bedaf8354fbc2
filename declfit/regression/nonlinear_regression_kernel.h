// The Levenberg-Marquardt iteration as a template on a curve kernel
// (models/decline_kernel.h). nonlinear_regression.cpp instantiates it once
// per call for the model number, after the starting values and the held
// coefficients are set; a test can instantiate it with a counting kernel.
#pragma once

#include <array>
#include <cmath>
#include <span>

#include "declfit/regression/ldlt.h"
#include "declfit/regression/nonlinear_regression.h"
#include "declfit/regression/normal_equations_kernel.h"

namespace declfit {

// sqrt(S / (npts - nparams)), the difference taken in int arithmetic. Not
// guarded: npts == nparams divides by zero, fewer points by a negative number.
inline double StandardError(double sum, int npts, int nparams) {
  return std::sqrt(sum / static_cast<double>(npts - nparams));
}

// Fits the first nparams entries of coeff (1 <= nparams <= 4) from the start
// in coeff; the other entries are not changed. Returns and writes what
// NonlinearRegression does. `points` runs every sum of squares and normal
// equations (regression/point_loops_kernel.h): the results are the same for
// every point loop.
//
// Cost per point: the starting sum one shape evaluation; an iteration at a
// new coeff 2 * nparams - 1 for the normal equations and one for the trial
// sum. A rejected step leaves coeff, and so the normal equations, unchanged:
// the next iteration damps the kept undamped ones with the larger lambda, and
// costs one shape evaluation per point, the trial sum.
template <class Kernel, class Points = SerialPoints>
int IterateFit(const Kernel& kernel, int nparams, int npts, const double* t, const double* q,
               int maxIter, double tol, double* serr, std::span<double, kCoeffSize> coeff,
               const Points& points = {}) {
  std::array<double, kMaxOrder * kMaxOrder> normal;  // J^T J at coeff, undamped
  std::array<double, kMaxOrder> grad;                // J^T r at coeff
  std::array<double, kMaxOrder * kMaxOrder> marq;    // normal with its diagonal damped
  std::array<double, kMaxOrder * kMaxOrder> ldlt;
  std::array<double, kMaxOrder> soln;
  // The trial vector; the entries from nparams on keep coeff's, which no
  // curve of the model reads.
  std::array<double, kCoeffSize> pParamcorr;
  for (int i = 0; i < kCoeffSize; ++i) pParamcorr[i] = coeff[i];

  double chisq = SumOfSquaresOf(kernel, npts, t, q, coeff, points);
  double lambda = kStartLambda;
  int nfail = 0;
  bool normalIsCurrent = false;
  // maxIter iterations; a count from 0 cannot overflow at maxIter == INT_MAX.
  for (int iter = 0; iter < maxIter; ++iter) {
    if (!normalIsCurrent) {
      BuildNormalEquationsOf(kernel, nparams, npts, t, q, normal, grad, coeff, points);
      normalIsCurrent = true;
    }
    // The factor 1 + lambda is formed once and multiplies the diagonal;
    // nothing is added to it.
    const double damping = 1.0 + lambda;
    for (int i = 0; i < nparams * nparams; ++i) marq[i] = normal[i];
    for (int i = 0; i < nparams; ++i) marq[i * nparams + i] = normal[i * nparams + i] * damping;
    LdltDecompose(marq, ldlt, nparams);
    LdltSolve(ldlt, soln, grad, nparams);

    bool finiteStep = true;
    for (int i = 0; i < nparams; ++i) {
      pParamcorr[i] = coeff[i] + soln[i];
      finiteStep = finiteStep && std::isfinite(pParamcorr[i]);
    }
    const double newChisq = SumOfSquaresOf(kernel, npts, t, q, pParamcorr, points);

    // A NaN sum compares false and rejects the step. So does a trial vector
    // that is not finite (a zero pivot): its sum can still be finite (with
    // no points it is 0.0), and accepting it would hand on non-finite
    // coefficients as a fit.
    if (finiteStep && newChisq <= chisq) {
      const double improvement = chisq - newChisq;
      lambda = lambda * kLambdaDecrease;
      for (int i = 0; i < nparams; ++i) coeff[i] = pParamcorr[i];
      normalIsCurrent = false;
      nfail = 0;
      if (improvement < tol) {
        if (serr != nullptr) *serr = StandardError(newChisq, npts, nparams);
        return kFitConverged;
      }
      chisq = newChisq;
    } else {
      lambda = lambda * kLambdaIncrease;
      nfail = nfail + 1;
      if (nfail > kMaxFail) return kFitTooManyFailures;
    }
  }
  if (serr != nullptr) *serr = StandardError(chisq, npts, nparams);
  return kFitIterationLimit;
}

}  // namespace declfit
