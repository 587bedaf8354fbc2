// The fit computed the slow, literal way: every curve value through
// EvaluateModel, BuildNormalEquations with two fresh derivatives for every
// ordered pair and point and a fresh curve value for every point of the first
// row, and a driver that rebuilds the normal equations in every iteration.
// The oracle for the library's routines, which must agree with it bit for bit:
// the regression tests compare with it, the benchmarks time beside it.
#pragma once

#include <array>
#include <cmath>

#include "declfit/models/decline.h"
#include "declfit/regression/ldlt.h"
#include "declfit/regression/nonlinear_regression.h"
#include "declfit/regression/normal_equations.h"

namespace declfit::literal {

inline double SumOfSquares(DeclineModel model, int npts, const double* t, const double* q,
                           Coefficients coeff) {
  double sum = 0.0;
  for (int k = 0; k < npts; ++k) {
    const double r = q[k] - EvaluateModel(model, coeff, t[k]);
    sum = sum + r * r;
  }
  return sum;
}

inline void BuildNormalEquations(DeclineModel model, int nparams, int npts, const double* t,
                                 const double* q, Matrix alpha, Vector beta, Coefficients coeff) {
  for (int i = 0; i < nparams; ++i) {
    for (int j = 0; j < nparams; ++j) {
      double s = 0.0;
      double g = 0.0;
      for (int k = 0; k < npts; ++k) {
        const double di = PartialDerivative(model, i, t[k], coeff, nparams);
        const double dj = PartialDerivative(model, j, t[k], coeff, nparams);
        s = s + di * dj;
        if (i == 0) g = g + (q[k] - EvaluateModel(model, coeff, t[k])) * dj;
      }
      if (i == 0) beta[j] = g;
      alpha[i * nparams + j] = s;
      alpha[j * nparams + i] = s;
    }
  }
}

// What a literal fit went through, so that a test can tell that its random
// fits reached the paths it means to compare.
struct FitTrace {
  int accepted = 0;
  int rejected = 0;
  int newCoefficients = 0;  // iterations that start from coefficients the previous one did not
};

// The driver step by step, with the rejection of a trial vector that is not
// finite.
inline int NonlinearRegression(DeclineModel model, int npts, const double* t, const double* q,
                               int useGuess, int maxIter, double tol, double* serr,
                               std::span<double, kCoeffSize> coeff, FitTrace* trace = nullptr) {
  FitTrace ignored;
  FitTrace& steps = trace != nullptr ? *trace : ignored;
  if (useGuess != 0) InitialGuess(model, npts, t, q, coeff);
  int nparams = 4;
  if (model == 1) {
    nparams = 2;
    coeff[2] = 0.0;
  } else if (model == 2) {
    nparams = 3;
  } else if (model == 3) {
    nparams = 2;
    coeff[2] = 1.0;
  }
  std::array<double, 16> marq{};
  std::array<double, 16> ldlt{};
  std::array<double, 4> grad{};
  std::array<double, 4> soln{};
  std::array<double, 4> pParamcorr{};
  double chisq = literal::SumOfSquares(model, npts, t, q, coeff);
  double lambda = 0.001;
  int nfail = 0;
  bool newCoefficients = true;
  for (int iter = 1; iter <= maxIter; ++iter) {
    if (newCoefficients) ++steps.newCoefficients;
    newCoefficients = false;
    literal::BuildNormalEquations(model, nparams, npts, t, q, marq, grad, coeff);
    const double factor = 1.0 + lambda;
    for (int i = 0; i < nparams; ++i) marq[i * nparams + i] *= factor;
    LdltDecompose(marq, ldlt, nparams);
    LdltSolve(ldlt, soln, grad, nparams);
    bool finite = true;
    for (int i = 0; i < nparams; ++i) {
      pParamcorr[i] = coeff[i] + soln[i];
      if (!std::isfinite(pParamcorr[i])) finite = false;
    }
    const double newChisq = literal::SumOfSquares(model, npts, t, q, pParamcorr);
    if (finite && newChisq <= chisq) {
      ++steps.accepted;
      newCoefficients = true;
      const double improvement = chisq - newChisq;
      lambda = lambda * 0.1;
      for (int i = 0; i < nparams; ++i) coeff[i] = pParamcorr[i];
      nfail = 0;
      if (improvement < tol) {
        if (serr != nullptr) *serr = std::sqrt(newChisq / static_cast<double>(npts - nparams));
        return 0;
      }
      chisq = newChisq;
    } else {
      ++steps.rejected;
      lambda = lambda * 10.0;
      nfail = nfail + 1;
      if (nfail > 10) return 1;
    }
  }
  if (serr != nullptr) *serr = std::sqrt(chisq / static_cast<double>(npts - nparams));
  return 2;
}

}  // namespace declfit::literal
