/*
 * Defines the three curves and the model dispatch as calls into the kernels of decline_kernel.h,
 * so each curve has the same operation order as the batched loops and gives the same bits.
 */
#include "declfit/models/decline.h"

#include <cstdio>
#include <cstdlib>

#include "declfit/models/decline_kernel.h"

namespace declfit {

double ExponentialDecline(Coefficients coeff, double t) {
  return EvaluateKernel(DeclineKernel<kExponentialModel>{}, coeff, t);
}

double HyperbolicDecline(Coefficients coeff, double t) {
  return EvaluateKernel(DeclineKernel<kHyperbolicModel>{}, coeff, t);
}

double HarmonicDecline(Coefficients coeff, double t) {
  return EvaluateKernel(DeclineKernel<kHarmonicModel>{}, coeff, t);
}

double EvaluateModel(DeclineModel model, Coefficients coeff, double t) {
  return WithDeclineKernel(model, [&](auto kernel) { return EvaluateKernel(kernel, coeff, t); });
}

// Writes to standard output, and std::exit flushes buffered streams before the process ends.
void ExitUnknownModel() {
  std::fputs("Fatal error...unknown model!\n", stdout);
  std::exit(1);
}

}  // namespace declfit
