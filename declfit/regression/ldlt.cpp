#include "declfit/regression/ldlt.h"

namespace declfit {

// Operation order: every product, difference and quotient below is one
// rounded double operation in the grouping written, and every inner sum
// subtracts one term at a time in ascending k. The fitted coefficients are
// printed to the last bit, which depends on that order.
void LdltDecompose(ConstMatrix matrix, Matrix ldlt, int n) {
  // Element (r, c) of either matrix is at r * n + c; D[r] sits at r * n + r.
  const auto at = [n](int r, int c) { return r * n + c; };

  // First column: multiplied by the reciprocal of the first pivot, not divided
  // by it; the two differ in the last bit for some values (5 * (1/3) is
  // 1.6666666666666665, 5 / 3 is 1.6666666666666667).
  ldlt[0] = matrix[0];
  const double r0 = 1.0 / ldlt[0];
  for (int i = 1; i < n; ++i) ldlt[at(i, 0)] = matrix[at(i, 0)] * r0;

  // Middle columns: the pivot, then the column of L below it by a true
  // division.
  for (int i = 1; i < n - 1; ++i) {
    double d = matrix[at(i, i)];
    for (int k = 0; k < i; ++k) d = d - (ldlt[at(i, k)] * ldlt[at(i, k)]) * ldlt[at(k, k)];
    ldlt[at(i, i)] = d;
    for (int j = i + 1; j < n; ++j) {
      double s = matrix[at(j, i)];
      for (int k = 0; k < i; ++k) s = s - (ldlt[at(j, k)] * ldlt[at(k, k)]) * ldlt[at(i, k)];
      ldlt[at(j, i)] = s / d;
    }
  }

  // Last pivot (for n = 1 this rewrites D[0] = A[0][0]).
  const int last = n - 1;
  double d = matrix[at(last, last)];
  for (int k = 0; k < last; ++k) d = d - (ldlt[at(last, k)] * ldlt[at(last, k)]) * ldlt[at(k, k)];
  ldlt[at(last, last)] = d;
}

void LdltSolve(ConstMatrix ldlt, Vector x, ConstVector rhs, int n) {
  const auto at = [n](int r, int c) { return r * n + c; };

  // Forward substitution with the unit lower factor: no division.
  x[0] = rhs[0];
  for (int i = 1; i < n; ++i) {
    x[i] = rhs[i];
    for (int k = 0; k < i; ++k) x[i] = x[i] - ldlt[at(i, k)] * x[k];
  }

  const int last = n - 1;
  x[last] = x[last] / ldlt[at(last, last)];

  // Back substitution with D folded into every term: each term is multiplied
  // by D[i] and the row is divided by D[i] at the end, as written, rather than
  // dividing the forward result by D[i] first.
  for (int i = n - 2; i >= 0; --i) {
    const double d = ldlt[at(i, i)];
    double s = x[i];
    for (int j = i + 1; j < n; ++j) s = s - (d * ldlt[at(j, i)]) * x[j];
    x[i] = s / d;
  }
}

}  // namespace declfit
