// LDL^T factorisation and solution of a small symmetric system, without
// square roots and without pivoting.
//
// Storage: a matrix of order n (1 <= n <= 4) is packed row-major with row
// stride n at the start of a sixteen-entry array (element (r, c) at r*n + c);
// a vector is the first n entries of a four-entry array. Neither routine reads
// or writes a matrix entry at index n*n or beyond, nor a vector entry at index
// n or beyond.
#pragma once

#include <span>

namespace declfit {

inline constexpr int kMaxOrder = 4;
using Matrix = std::span<double, kMaxOrder * kMaxOrder>;
using ConstMatrix = std::span<const double, kMaxOrder * kMaxOrder>;
using Vector = std::span<double, kMaxOrder>;
using ConstVector = std::span<const double, kMaxOrder>;

// Factors the symmetric `matrix` (read: the diagonal and below only; the
// entries above the diagonal may hold anything) as L D L^T into `ldlt`
// (written: D on the diagonal, the multipliers of L below it; the entries
// above the diagonal are never touched). A zero pivot is not tested: it gives
// infinities or NaNs, which flow on.
void LdltDecompose(ConstMatrix matrix, Matrix ldlt, int n);

// Solves A x = rhs with the factor of A made by LdltDecompose for the same n.
// `x` is written (entries 0 .. n-1 only); `rhs` is read.
void LdltSolve(ConstMatrix ldlt, Vector x, ConstVector rhs, int n);

}  // namespace declfit
