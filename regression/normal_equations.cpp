#include "regression/normal_equations.h"

namespace declfit {
double SumOfSquares(DeclineModel, int, const double*, const double*, Coefficients) { return 0.0; }
double PartialDerivative(DeclineModel, int, double, Coefficients, int) { return 0.0; }
void BuildNormalEquations(DeclineModel, int, int, const double*, const double*, Matrix, Vector, Coefficients) {}
}  // namespace declfit
