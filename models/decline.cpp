#include "models/decline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace declfit {

double ExponentialDecline(Coefficients coeff, double t) {
  const double x = (-t) / coeff[kA];
  return std::exp(x) * coeff[kQ0];
}

double HyperbolicDecline(Coefficients coeff, double t) {
  const double b = coeff[kB];
  const double e = -1.0 / b;
  const double y = ((b * t) / coeff[kA]) + 1.0;
  return std::pow(y, e) * coeff[kQ0];
}

double HarmonicDecline(Coefficients coeff, double t) {
  const double y = (t / coeff[kA]) + 1.0;
  return coeff[kQ0] / y;
}

double EvaluateModel(DeclineModel model, Coefficients coeff, double t) {
  if (model == kExponentialModel) return ExponentialDecline(coeff, t);
  if (model == kHyperbolicModel) return HyperbolicDecline(coeff, t);
  if (model == kHarmonicModel) return HarmonicDecline(coeff, t);
  // std::exit flushes stdio, so the message reaches the output before the
  // process ends.
  std::fputs("Fatal error...unknown model!\n", stdout);
  std::exit(1);
}

}  // namespace declfit
