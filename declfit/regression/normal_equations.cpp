#include "declfit/regression/normal_equations.h"

#include <array>

#include "declfit/regression/normal_equations_kernel.h"

namespace declfit {

double SumOfSquares(DeclineModel model, int npts, const double* t, const double* q,
                    Coefficients coeff) {
  return WithDeclineKernel(
      model, [&](auto kernel) { return SumOfSquaresOf(kernel, npts, t, q, coeff); });
}

double PartialDerivative(DeclineModel model, int index, double t, Coefficients coeff,
                         int /*nparams*/) {
  // Both copies take all four entries, so no curve can read an unset one;
  // a curve reads only the entries below its coefficient count, so the
  // entries beyond it change nothing.
  std::array<double, kCoeffSize> ph;
  std::array<double, kCoeffSize> pl;
  for (int i = 0; i < kCoeffSize; ++i) ph[i] = pl[i] = coeff[i];
  ph[index] = ph[index] + kDerivativeStep;
  pl[index] = pl[index] - kDerivativeStep;
  const double fp = EvaluateModel(model, ph, t);
  const double fm = EvaluateModel(model, pl, t);
  return (fp - fm) / kDerivativeDivisor;
}

void BuildNormalEquations(DeclineModel model, int nparams, int npts, const double* t,
                          const double* q, Matrix alpha, Vector beta, Coefficients coeff) {
  WithDeclineKernel(model, [&](auto kernel) {
    BuildNormalEquationsOf(kernel, nparams, npts, t, q, alpha, beta, coeff);
  });
}

}  // namespace declfit
