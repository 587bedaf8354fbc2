#include "regression/ldlt.h"

namespace declfit {
void LdltDecompose(ConstMatrix, Matrix, int) {}
void LdltSolve(ConstMatrix, Vector, ConstVector, int) {}
}  // namespace declfit
