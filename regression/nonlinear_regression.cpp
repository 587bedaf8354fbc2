#include "regression/nonlinear_regression.h"

#include "models/decline_kernel.h"
#include "regression/nonlinear_regression_kernel.h"

namespace declfit {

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

  return WithDeclineKernel(model, [&](auto kernel) {
    return IterateFit(kernel, nparams, npts, t, q, maxIter, tol, serr, coeff);
  });
}

}  // namespace declfit
