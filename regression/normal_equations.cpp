#include "regression/normal_equations.h"

#include <array>

namespace declfit {

double SumOfSquares(DeclineModel model, int npts, const double* t, const double* q,
                    Coefficients coeff) {
  double sum = 0.0;
  for (int k = 0; k < npts; ++k) {
    const double r = q[k] - EvaluateModel(model, coeff, t[k]);
    sum = sum + r * r;
  }
  return sum;
}

double PartialDerivative(DeclineModel model, int index, double t, Coefficients coeff,
                         int /*nparams*/) {
  // Both copies take all four entries, so no curve can ever read an unset
  // one; the curves read only the entries below the model's coefficient
  // count, so the copies beyond it change nothing.
  std::array<double, kCoeffSize> ph;
  std::array<double, kCoeffSize> pl;
  for (int i = 0; i < kCoeffSize; ++i) ph[i] = pl[i] = coeff[i];
  ph[index] = ph[index] + kDerivativeStep;
  pl[index] = pl[index] - kDerivativeStep;
  const double fp = EvaluateModel(model, ph, t);
  const double fm = EvaluateModel(model, pl, t);
  return (fp - fm) / kDerivativeDivisor;
}

// Every derivative and curve value is a pure function of its arguments, so
// each distinct one is computed once per point and reused. The sums keep the
// point order and grouping of the pairwise definition, which recomputes them
// for every pair: one accumulator per pair i <= j, and each off-diagonal term
// taken as D(j) * D(i), the operand order of the last pair, (j, i), that
// writes both positions there. The result is bit for bit the same.
void BuildNormalEquations(DeclineModel model, int nparams, int npts, const double* t,
                          const double* q, Matrix alpha, Vector beta, Coefficients coeff) {
  std::array<double, kMaxOrder * kMaxOrder> s{};
  std::array<double, kMaxOrder> g{};
  std::array<double, kMaxOrder> d;
  for (int k = 0; k < npts; ++k) {
    for (int j = 0; j < nparams; ++j) d[j] = PartialDerivative(model, j, t[k], coeff, nparams);
    const double r = q[k] - EvaluateModel(model, coeff, t[k]);
    for (int i = 0; i < nparams; ++i) {
      for (int j = i; j < nparams; ++j) s[i * nparams + j] = s[i * nparams + j] + d[j] * d[i];
    }
    for (int j = 0; j < nparams; ++j) g[j] = g[j] + r * d[j];
  }
  for (int i = 0; i < nparams; ++i) {
    for (int j = i; j < nparams; ++j) {
      alpha[i * nparams + j] = s[i * nparams + j];
      alpha[j * nparams + i] = s[i * nparams + j];
    }
    beta[i] = g[i];
  }
}

}  // namespace declfit
