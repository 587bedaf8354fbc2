#include "regression/nonlinear_regression.h"

namespace declfit {
void InitialGuess(DeclineModel, int, const double*, const double*, std::span<double, kCoeffSize>) {}
int NonlinearRegression(DeclineModel, int, const double*, const double*, int, int, double, double*,
                        std::span<double, kCoeffSize>) { return kFitTooManyFailures; }
}  // namespace declfit
