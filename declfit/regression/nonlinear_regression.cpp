#include "declfit/regression/nonlinear_regression.h"

#include "declfit/models/decline_kernel.h"
#include "declfit/parallel/worker_team.h"
#include "declfit/regression/nonlinear_regression_kernel.h"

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

int ApplyModelSettings(DeclineModel model, std::span<double, kCoeffSize> coeff) {
  if (model == kExponentialModel) {
    coeff[kB] = 0.0;
    return 2;
  }
  if (model == kHyperbolicModel) return 3;
  if (model == kHarmonicModel) {
    coeff[kB] = 1.0;
    return 2;
  }
  return kCoeffSize;
}

int NonlinearRegression(DeclineModel model, int npts, const double* t, const double* q,
                        int useGuess, int maxIter, double tol, double* serr,
                        std::span<double, kCoeffSize> coeff, WorkerTeam* team) {
  if (useGuess != 0) InitialGuess(model, npts, t, q, coeff);

  const int nparams = ApplyModelSettings(model, coeff);
  return WithDeclineKernel(model, [&](auto kernel) {
    // Only curves whose shapes are worth sharing use the team. Not the
    // harmonic one, and not the unknown model's kernel, which prints the
    // fatal message and ends the process at its first evaluation: that stays
    // on the calling thread, with no team started, so the message is printed
    // once. A team that cannot start leaves the fit to the calling thread.
    if constexpr (decltype(kernel)::kWorthSharing) {
      if (team != nullptr && team->Start()) {
        return IterateFit(kernel, nparams, npts, t, q, maxIter, tol, serr, coeff,
                          TeamPoints{team});
      }
    }
    return IterateFit(kernel, nparams, npts, t, q, maxIter, tol, serr, coeff);
  });
}

}  // namespace declfit
