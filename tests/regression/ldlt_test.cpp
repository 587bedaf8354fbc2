// LdltDecompose and LdltSolve on small systems: the factor and the solution
// to the last bit, the first column by reciprocal, zero and negative pivots,
// and the promise that nothing outside the packed matrix, above its diagonal,
// or beyond the vector is read or written.
#include "declfit/regression/ldlt.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "support/bits.h"

namespace declfit {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Fills every entry that the routines must leave alone; a value no
// computation below produces.
constexpr double kSentinel = -0x1.2345p+77;

using MatrixArray = std::array<double, kMaxOrder * kMaxOrder>;
using VectorArray = std::array<double, kMaxOrder>;

struct LdltCase {
  std::string name;
  int n;
  std::vector<double> lower;  // A row by row, diagonal and below only
  std::vector<double> rhs;
  std::vector<double> factor;  // D and L row by row, diagonal and below only
  std::vector<double> x;       // NaN: any NaN
};

const LdltCase kCases[] = {
    {"order 1", 1, {5}, {2}, {5}, {0.4}},
    {"order 2", 2, {4, 2, 3}, {2, 1}, {4, 0.5, 2}, {0.5, 0}},
    {"order 3, exact", 3, {4, 12, 37, -16, -43, 98}, {0, 6, 39}, {4, 3, 1, -4, 5, 9}, {1, 1, 1}},
    // 5 * (1/3) is 1.6666666666666665; 5 / 3 would be 1.6666666666666667.
    {"first column by reciprocal", 2, {3, 5, 10}, {0, 0},
     {3, 1.6666666666666665, 1.6666666666666679}, {0, 0}},
    {"indefinite", 2, {1, 2, 1}, {3, 3}, {1, 2, -3}, {1, 1}},
    // 1/0 = inf, 0 * inf = NaN; the NaN flows into D[1] and the solution.
    {"zero first pivot", 2, {0, 0, 1}, {1, 1}, {0, kNaN, kNaN}, {kNaN, kNaN}},
    // The factor stays finite; x[1] = 1/0 and the back substitution carries
    // it into x[0].
    {"zero last pivot", 2, {1, 1, 1}, {1, 2}, {1, 1, 0}, {-kInf, kInf}},
    // A 4 x 4 system with the solution (1, -2, 3, -4), every step exact.
    {"order 4, exact", 4, {4, 2, 5, -2, 1, 6, 4, 4, -3, 9}, {-22, -21, 26, -49},
     {4, 0.5, 4, -0.5, 0.5, 4, 1, 0.5, -0.5, 3}, {1, -2, 3, -4}},
    // An inexact 4 x 4 system where each grouping matters: another grouping of
    // any pivot sum, column sum or back-substitution term, a division for
    // the first column, a reciprocal for the middle ones, or dividing by D[i]
    // before the back substitution changes a bit of the factor or of x.
    {"order 4, inexact", 4,
     {15.941, 0.873, 27.985, 3.093, -5.431, 17.126, 7.002, -11.218, 11.997, 16.272},
     {-3.5, 1.11, -0.86, -3.39},
     {0x1.fe1cac083126fp+3, 0x1.c0a15cef48484p-5, 0x1.befebb9cf0211p+4, 0x1.8d5e8a65f9dd8p-3,
      -0x1.9a8c98ad72297p-3, 0x1.ece7009406043p+3, 0x1.c1c95dd581deep-2, -0x1.a93c6244673afp-2,
      0x1.1450803e900dep-1, 0x1.f23cd2e0947c8p+1},
     {-0x1.9d0d7c6e011abp-4, -0x1.e5acc9c9b3f38p-5, 0x1.8b78e6a426c52p-3, -0x1.6489c6b0c6425p-2}},
};

// Packs row-major with stride n; everything above the diagonal and beyond
// n*n holds `upper` (for the input) so that a read of it would show.
MatrixArray PackLower(const std::vector<double>& lower, int n, double upper) {
  MatrixArray m;
  m.fill(kSentinel);
  std::size_t next = 0;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) m[r * n + c] = c <= r ? lower[next++] : upper;
  }
  return m;
}

void CheckCase(const LdltCase& c, double aboveDiagonal) {
  const MatrixArray matrix = PackLower(c.lower, c.n, aboveDiagonal);
  const MatrixArray matrixBefore = matrix;
  MatrixArray ldlt;
  ldlt.fill(kSentinel);
  LdltDecompose(matrix, ldlt, c.n);

  std::size_t next = 0;
  for (int r = 0; r < c.n; ++r) {
    for (int col = 0; col <= r; ++col) {
      SCOPED_TRACE("factor (" + std::to_string(r) + ", " + std::to_string(col) + ")");
      EXPECT_SAME_BITS(c.factor[next++], ldlt[r * c.n + col]);
    }
  }
  VectorArray rhs;
  rhs.fill(kSentinel);
  for (int i = 0; i < c.n; ++i) rhs[i] = c.rhs[i];
  const VectorArray rhsBefore = rhs;
  VectorArray x;
  x.fill(kSentinel);
  LdltSolve(ldlt, x, rhs, c.n);
  for (int i = 0; i < c.n; ++i) {
    SCOPED_TRACE("x[" + std::to_string(i) + "]");
    EXPECT_SAME_BITS(c.x[i], x[i]);
  }

  // Untouched: above the diagonal and beyond n*n of the factor, beyond n of
  // the solution; the inputs unchanged.
  for (int i = 0; i < kMaxOrder * kMaxOrder; ++i) {
    const bool inLower = i < c.n * c.n && i % c.n <= i / c.n;
    if (!inLower) {
      EXPECT_SAME_BITS(kSentinel, ldlt[i]) << "ldlt[" << i << "]";
    }
    EXPECT_SAME_BITS(matrixBefore[i], matrix[i]) << "matrix[" << i << "]";
  }
  for (int i = c.n; i < kMaxOrder; ++i) EXPECT_SAME_BITS(kSentinel, x[i]) << "x[" << i << "]";
  for (int i = 0; i < kMaxOrder; ++i) EXPECT_SAME_BITS(rhsBefore[i], rhs[i]) << "rhs[" << i << "]";
}

TEST(Ldlt, TableOfSystems) {
  for (const LdltCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CheckCase(c, kSentinel);
  }
}

// Only the diagonal and below are read: NaN above it changes nothing.
TEST(Ldlt, EntriesAboveTheDiagonalAreIgnored) {
  for (const LdltCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CheckCase(c, kNaN);
  }
}

}  // namespace
}  // namespace declfit
