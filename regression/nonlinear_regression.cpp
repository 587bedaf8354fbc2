#include "regression/nonlinear_regression.h"

#include <array>
#include <cmath>

#include "regression/ldlt.h"
#include "regression/normal_equations.h"

namespace declfit {

namespace {

// sqrt(S / (npts - nparams)), the difference taken in int arithmetic. Not
// guarded: npts == nparams divides by zero, fewer points by a negative number.
double StandardError(double sum, int npts, int nparams) {
  return std::sqrt(sum / static_cast<double>(npts - nparams));
}

}  // namespace

void InitialGuess(DeclineModel /*model*/, int npts, const double* /*t*/, const double* q,
                  std::span<double, kCoeffSize> coeff) {
  // With no points q[0] holds no defined value; the start is 0.0 then (every
  // fitted entry of the first step is NaN anyway).
  coeff[kQ0] = npts > 0 ? q[0] : 0.0;
  coeff[kA] = 1.0;
  coeff[kB] = 1.0;
  coeff[kSpare] = 1.0;
}

int NonlinearRegression(DeclineModel model, int npts, const double* t, const double* q,
                        int useGuess, int maxIter, double tol, double* serr,
                        std::span<double, kCoeffSize> coeff) {
  if (useGuess != 0) InitialGuess(model, npts, t, q, coeff);

  // The fitted coefficients are the first nparams entries; b is held for the
  // two-coefficient curves. An unknown number keeps all four: its first curve
  // evaluation ends the process.
  int nparams = kCoeffSize;
  if (model == kExponentialModel) {
    nparams = 2;
    coeff[kB] = 0.0;
  } else if (model == kHyperbolicModel) {
    nparams = 3;
  } else if (model == kHarmonicModel) {
    nparams = 2;
    coeff[kB] = 1.0;
  }

  std::array<double, kMaxOrder * kMaxOrder> marq;
  std::array<double, kMaxOrder * kMaxOrder> ldlt;
  std::array<double, kMaxOrder> grad;
  std::array<double, kMaxOrder> soln;
  std::array<double, kCoeffSize> pParamcorr;

  double chisq = SumOfSquares(model, npts, t, q, coeff);
  double lambda = kStartLambda;
  int nfail = 0;
  // maxIter iterations; a count from 0 cannot overflow at maxIter == INT_MAX.
  for (int iter = 0; iter < maxIter; ++iter) {
    BuildNormalEquations(model, nparams, npts, t, q, marq, grad, coeff);
    const double damping = 1.0 + lambda;
    for (int i = 0; i < nparams; ++i) marq[i * nparams + i] = marq[i * nparams + i] * damping;
    LdltDecompose(marq, ldlt, nparams);
    LdltSolve(ldlt, soln, grad, nparams);

    // Only the fitted entries are formed; no curve reads the others.
    bool finiteStep = true;
    for (int i = 0; i < nparams; ++i) {
      pParamcorr[i] = coeff[i] + soln[i];
      finiteStep = finiteStep && std::isfinite(pParamcorr[i]);
    }
    const double newChisq = SumOfSquares(model, npts, t, q, pParamcorr);

    // A NaN sum compares false and rejects the step. So does a trial vector
    // that is not finite: its sum can still be finite (with no points it is
    // 0.0), and accepting it would hand non-finite coefficients on.
    if (finiteStep && newChisq <= chisq) {
      const double improvement = chisq - newChisq;
      lambda = lambda * kLambdaDecrease;
      for (int i = 0; i < nparams; ++i) coeff[i] = pParamcorr[i];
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
