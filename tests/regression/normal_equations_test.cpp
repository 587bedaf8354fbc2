// SumOfSquares, PartialDerivative and BuildNormalEquations: the worked
// examples to the last bit, the fixed absolute step and its rounding, the
// entries that must stay untouched, and the fast normal equations against the
// literal pairwise ones on many seeded random inputs.
#include "declfit/regression/normal_equations.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "support/bits.h"
#include "literal_fit.h"
#include "random_cases.h"

namespace declfit {
namespace {

using testing::AwkwardCase;
using testing::RandomCase;
using testing::SensibleCase;

constexpr double kSentinel = -0x1.2345p+77;
using CoeffArray = std::array<double, kCoeffSize>;
using MatrixArray = std::array<double, kMaxOrder * kMaxOrder>;
using VectorArray = std::array<double, kMaxOrder>;

int ModelParams(DeclineModel model) { return model == kHyperbolicModel ? 3 : 2; }

struct DerivativeCase {
  std::string name;
  DeclineModel model;
  CoeffArray coeff;
  int index;
  double t;
  double expected;
};

const DerivativeCase kDerivativeCases[] = {
    // At t = 0 every curve is exactly q0; the rounded spacing of 1 +/- 1e-8
    // is 1.9999999989472883e-08 while the divisor stays 2e-8.
    {"exponential dq0 at t=0", 1, {1, 1, 0, 1}, 0, 0.0, 0.9999999994736442},
    {"hyperbolic dq0 at t=0", 2, {1, 1, 1, 1}, 0, 0.0, 0.9999999994736442},
    {"harmonic dq0 at t=0", 3, {1, 1, 1, 1}, 0, 0.0, 0.9999999994736442},
    {"exponential da at t=0", 1, {1, 1, 0, 1}, 1, 0.0, 0.0},
    {"hyperbolic da at t=0", 2, {1, 1, 1, 1}, 1, 0.0, 0.0},
    {"hyperbolic db at t=0", 2, {1, 1, 1, 1}, 2, 0.0, 0.0},
    {"harmonic da at t=0", 3, {1, 1, 1, 1}, 1, 0.0, 0.0},
    // Above 2^27 the step is lost in the rounding of the coefficient: the
    // derivative is 0 at every time.
    {"exponential dq0 with q0=2^28", 1, {0x1p28, 2, 0, 1}, 0, 1.5, 0.0},
    {"hyperbolic da with a=2^28", 2, {10, 0x1p28, 0.5, 1}, 1, 1e6, 0.0},
    {"hyperbolic db with b=2^28", 2, {10, 2, 0x1p28, 1}, 2, 1.5, 0.0},
    {"harmonic da with a=-2^28", 3, {10, -0x1p28, 1, 1}, 1, 7.0, 0.0},
    // Between 2^26 and 2^27 the step rounds to 2^-26: the spacing is 2^-25,
    // and the derivative is 2^-25 / 2e-8 = 1.49 times the slope (1 at t=0;
    // 1/2 for the harmonic curve at t=a, where the halving is exact).
    {"exponential dq0 with q0=1e8", 1, {1e8, 1, 0, 1}, 0, 0.0, 1.4901161193847656},
    {"harmonic dq0 with q0=1e8", 3, {1e8, 1, 1, 1}, 0, 0.0, 1.4901161193847656},
    {"harmonic dq0 with q0=1e8 at t=a", 3, {1e8, 1, 1, 1}, 0, 1.0, 0.7450580596923828},
};

TEST(PartialDerivative, TableOfValues) {
  for (const DerivativeCase& c : kDerivativeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_SAME_BITS(c.expected, PartialDerivative(c.model, c.index, c.t, c.coeff,
                                                   ModelParams(c.model)));
  }
}

TEST(SumOfSquares, Examples) {
  const double t[] = {0.0};
  const double q[] = {3.0};
  const CoeffArray coeff = {1.0, 1.0, 0.0, 1.0};
  EXPECT_SAME_BITS(4.0, SumOfSquares(kExponentialModel, 1, t, q, coeff));
  // No points: 0.0, and no curve is evaluated, so not even an unknown model
  // number is met.
  EXPECT_SAME_BITS(0.0, SumOfSquares(kHyperbolicModel, 0, nullptr, nullptr, coeff));
  EXPECT_SAME_BITS(0.0, SumOfSquares(0, 0, nullptr, nullptr, coeff));
  // One NaN residual makes the sum NaN.
  const double t2[] = {0.0, 1.0};
  const double q2[] = {std::numeric_limits<double>::quiet_NaN(), 1.0};
  EXPECT_TRUE(std::isnan(SumOfSquares(kHarmonicModel, 2, t2, q2, coeff)));
}

struct NormalEquationsCase {
  std::string name;
  DeclineModel model;
  int nparams;
  CoeffArray coeff;
  std::vector<double> t;
  std::vector<double> q;
  std::vector<double> alpha;  // nparams^2 entries
  std::vector<double> beta;   // nparams entries
};

const NormalEquationsCase kNormalEquationsCases[] = {
    // One point at t = 0: r = 3 - 1 = 2, dq0 = 0.9999999994736442, da = 0.
    {"exponential, one point at t=0", 1, 2, {1, 1, 0, 1}, {0.0}, {3.0},
     {0.9999999989472883, 0, 0, 0}, {1.9999999989472883, 0}},
    // No points: every entry written 0.0, no curve evaluated (an unknown
    // number with four coefficients included).
    {"no points, exponential", 1, 2, {1, 1, 0, 1}, {}, {}, {0, 0, 0, 0}, {0, 0}},
    {"no points, hyperbolic", 2, 3, {1, 1, 1, 1}, {}, {}, std::vector<double>(9, 0.0), {0, 0, 0}},
    {"no points, unknown model", 7, 4, {1, 1, 1, 1}, {}, {}, std::vector<double>(16, 0.0),
     {0, 0, 0, 0}},
};

TEST(BuildNormalEquations, TableOfExamples) {
  for (const NormalEquationsCase& c : kNormalEquationsCases) {
    SCOPED_TRACE(c.name);
    MatrixArray alpha;
    alpha.fill(kSentinel);
    VectorArray beta;
    beta.fill(kSentinel);
    const int npts = static_cast<int>(c.t.size());
    BuildNormalEquations(c.model, c.nparams, npts, c.t.data(), c.q.data(), alpha, beta, c.coeff);
    for (int i = 0; i < kMaxOrder * kMaxOrder; ++i) {
      SCOPED_TRACE("alpha[" + std::to_string(i) + "]");
      const bool inMatrix = i < c.nparams * c.nparams;
      EXPECT_SAME_BITS(inMatrix ? c.alpha[i] : kSentinel, alpha[i]);
    }
    for (int j = 0; j < kMaxOrder; ++j) {
      SCOPED_TRACE("beta[" + std::to_string(j) + "]");
      EXPECT_SAME_BITS(j < c.nparams ? c.beta[j] : kSentinel, beta[j]);
    }
  }
}

// A coefficient above 2^27 has a zero derivative at every point: its row and
// column of alpha and its entry of beta are exactly 0, the rest is not.
TEST(BuildNormalEquations, CoefficientAboveTheStepResolution) {
  const double t[] = {1.0, 2.0, 5.0};
  const double q[] = {1.0, 3.0, 2.0};
  const CoeffArray coeff = {0x1p28, 4.0, 0.5, 1.0};
  MatrixArray alpha;
  VectorArray beta;
  BuildNormalEquations(kHyperbolicModel, 3, 3, t, q, alpha, beta, coeff);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_SAME_BITS(0.0, alpha[i]);
    EXPECT_SAME_BITS(0.0, alpha[3 * i]);
  }
  EXPECT_SAME_BITS(0.0, beta[0]);
  EXPECT_GT(alpha[4], 0.0);
  EXPECT_GT(alpha[8], 0.0);
  EXPECT_NE(beta[1], 0.0);
}

// Runs the library's and the literal normal equations on the same input
// and demands the same bits in every written entry, sentinels elsewhere, and
// an exactly symmetric matrix.
void ExpectSameAsLiteral(const RandomCase& c, int nparams) {
  const int npts = static_cast<int>(c.t.size());
  MatrixArray alpha;
  alpha.fill(kSentinel);
  VectorArray beta;
  beta.fill(kSentinel);
  MatrixArray alphaLiteral;
  alphaLiteral.fill(kSentinel);
  VectorArray betaLiteral;
  betaLiteral.fill(kSentinel);
  BuildNormalEquations(c.model, nparams, npts, c.t.data(), c.q.data(), alpha, beta, c.coeff);
  literal::BuildNormalEquations(c.model, nparams, npts, c.t.data(), c.q.data(), alphaLiteral,
                                betaLiteral, c.coeff);
  for (int i = 0; i < kMaxOrder * kMaxOrder; ++i) {
    EXPECT_SAME_BITS(alphaLiteral[i], alpha[i]) << "alpha[" << i << "]";
  }
  for (int j = 0; j < kMaxOrder; ++j) EXPECT_SAME_BITS(betaLiteral[j], beta[j]) << "beta[" << j << "]";
  for (int i = 0; i < nparams; ++i) {
    for (int j = 0; j < i; ++j) EXPECT_SAME_BITS(alpha[i * nparams + j], alpha[j * nparams + i]);
  }
  EXPECT_SAME_BITS(literal::SumOfSquares(c.model, npts, c.t.data(), c.q.data(), c.coeff),
                   SumOfSquares(c.model, npts, c.t.data(), c.q.data(), c.coeff));
}

// Every model with its own coefficient count and with every other count from
// 1 to 4 (the extra coefficients are not read by the curve: derivative 0, or
// NaN where the curve is not finite).
TEST(BuildNormalEquations, SameBitsAsLiteralOnRandomInput) {
  std::mt19937_64 rng(20240611);
  for (int round = 0; round < 150; ++round) {
    for (DeclineModel model : {kExponentialModel, kHyperbolicModel, kHarmonicModel}) {
      const int npts = std::uniform_int_distribution<int>(0, 40)(rng);
      const RandomCase sensible = SensibleCase(rng, model, npts);
      const RandomCase awkward = AwkwardCase(rng, model, npts);
      for (int nparams = 1; nparams <= kMaxOrder; ++nparams) {
        SCOPED_TRACE("round " + std::to_string(round) + ", model " + std::to_string(model) +
                     ", nparams " + std::to_string(nparams) + ", npts " + std::to_string(npts));
        {
          SCOPED_TRACE("sensible");
          ExpectSameAsLiteral(sensible, nparams);
        }
        {
          SCOPED_TRACE("awkward");
          ExpectSameAsLiteral(awkward, nparams);
        }
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace declfit
