#include "models/decline.h"

namespace declfit {
double ExponentialDecline(Coefficients, double) { return 0.0; }
double HyperbolicDecline(Coefficients, double) { return 0.0; }
double HarmonicDecline(Coefficients, double) { return 0.0; }
double EvaluateModel(DeclineModel, Coefficients, double) { return 0.0; }
}  // namespace declfit
