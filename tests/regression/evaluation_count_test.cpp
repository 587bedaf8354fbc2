// The number of curve evaluations: the loops are instantiated with a kernel
// that counts its shape evaluations (the exp, the pow, the harmonic
// denominator), and must give the library's results bit for bit with
// one shape per point for a sum of squares, 2 * nparams - 1 per point for the
// normal equations, and a rejected iteration that costs one sum of squares.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <string>

#include "support/bits.h"
#include "counting_kernel.h"
#include "literal_fit.h"
#include "declfit/models/decline_kernel.h"
#include "random_cases.h"
#include "declfit/regression/nonlinear_regression_kernel.h"
#include "declfit/regression/normal_equations_kernel.h"

namespace declfit {
namespace {

using testing::RandomCase;
using testing::SensibleCase;

template <DeclineModel Model>
constexpr int kParams = Model == kHyperbolicModel ? 3 : 2;

template <DeclineModel Model>
void CheckCallCounts(std::mt19937_64& rng) {
  using Kernel = CountingKernel<DeclineKernel<Model>>;
  const RandomCase c = SensibleCase(rng, Model, 37);
  long long shapes = 0;
  const Kernel kernel{&shapes};

  const double sum = SumOfSquaresOf(kernel, 37, c.t.data(), c.q.data(), c.coeff);
  EXPECT_EQ(37, shapes);
  EXPECT_SAME_BITS(literal::SumOfSquares(Model, 37, c.t.data(), c.q.data(), c.coeff), sum);

  for (int nparams = 1; nparams <= kMaxOrder; ++nparams) {
    SCOPED_TRACE("nparams " + std::to_string(nparams));
    std::array<double, kMaxOrder * kMaxOrder> alpha{};
    std::array<double, kMaxOrder> beta{};
    std::array<double, kMaxOrder * kMaxOrder> alphaLiteral{};
    std::array<double, kMaxOrder> betaLiteral{};
    shapes = 0;
    BuildNormalEquationsOf(kernel, nparams, 37, c.t.data(), c.q.data(), alpha, beta, c.coeff);
    EXPECT_EQ((2 * nparams - 1) * 37, shapes);
    literal::BuildNormalEquations(Model, nparams, 37, c.t.data(), c.q.data(), alphaLiteral,
                                  betaLiteral, c.coeff);
    for (int i = 0; i < kMaxOrder * kMaxOrder; ++i) EXPECT_SAME_BITS(alphaLiteral[i], alpha[i]);
    for (int j = 0; j < kMaxOrder; ++j) EXPECT_SAME_BITS(betaLiteral[j], beta[j]);
  }
}

TEST(EvaluationCount, SumOfSquaresAndNormalEquations) {
  std::mt19937_64 rng(4711);
  for (int round = 0; round < 5; ++round) {
    {
      SCOPED_TRACE("exponential");
      CheckCallCounts<kExponentialModel>(rng);
    }
    {
      SCOPED_TRACE("hyperbolic");
      CheckCallCounts<kHyperbolicModel>(rng);
    }
    {
      SCOPED_TRACE("harmonic");
      CheckCallCounts<kHarmonicModel>(rng);
    }
  }
}

struct CountedFit {
  int result;
  std::array<double, kCoeffSize> coeff;
  double serr;
  long long shapes;
};

// The fit with the counting kernel, from a start that already holds the
// model's fixed entry 2, against the literal fit of the same start.
template <DeclineModel Model>
CountedFit FitCounted(const RandomCase& c, int maxIter, double tol, literal::FitTrace& trace) {
  const int npts = static_cast<int>(c.t.size());
  CountedFit fit{0, c.coeff, 0.0, 0};
  const CountingKernel<DeclineKernel<Model>> kernel{&fit.shapes};
  fit.result = IterateFit(kernel, kParams<Model>, npts, c.t.data(), c.q.data(), maxIter, tol,
                          &fit.serr, fit.coeff);
  std::array<double, kCoeffSize> coeff = c.coeff;
  double serr = 0.0;
  EXPECT_EQ(literal::NonlinearRegression(Model, npts, c.t.data(), c.q.data(), 0, maxIter, tol,
                                         &serr, coeff, &trace),
            fit.result);
  for (int i = 0; i < kCoeffSize; ++i) EXPECT_SAME_BITS(coeff[i], fit.coeff[i]);
  EXPECT_SAME_BITS(serr, fit.serr);
  return fit;
}

// Whole fits: per point, one shape for the starting sum, 2 * nparams - 1 for
// every iteration that starts from new coefficients, and one for every trial
// sum; nothing for an iteration after a rejected step but its trial sum.
template <DeclineModel Model>
void CheckFitCounts(std::mt19937_64& rng, literal::FitTrace& total) {
  const int npts = std::uniform_int_distribution<int>(3, 30)(rng);
  RandomCase c = SensibleCase(rng, Model, npts);
  // Start away from the data's coefficients, sometimes far away, so that
  // fits take rejected steps too.
  c.coeff[kQ0] *= testing::Uniform(rng, 0.2, 5.0);
  c.coeff[kA] *= testing::Uniform(rng, 0.01, 100.0);
  if (Model == kHyperbolicModel) c.coeff[kB] = testing::Uniform(rng, 0.05, 3.0);
  const int maxIter = std::uniform_int_distribution<int>(0, 100)(rng);
  literal::FitTrace trace;
  const CountedFit fit = FitCounted<Model>(c, maxIter, 1e-9, trace);
  const long long perPoint =
      1 + trace.newCoefficients * (2 * kParams<Model> - 1) + trace.accepted + trace.rejected;
  EXPECT_EQ(perPoint * npts, fit.shapes)
      << trace.newCoefficients << " new coefficients, " << trace.accepted << " accepted, "
      << trace.rejected << " rejected";
  total.accepted += trace.accepted;
  total.rejected += trace.rejected;
}

TEST(EvaluationCount, WholeFits) {
  std::mt19937_64 rng(90210);
  literal::FitTrace total;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CheckFitCounts<kExponentialModel>(rng, total);
    CheckFitCounts<kHyperbolicModel>(rng, total);
    CheckFitCounts<kHarmonicModel>(rng, total);
  }
  EXPECT_GT(total.accepted, 100);
  EXPECT_GT(total.rejected, 100);
}

// Every step rejected (a NaN rate): one normal-equations build, then eleven
// trials of one shape per point each, and the fit ends with 1.
TEST(EvaluationCount, RejectedIterationCostsOneSumOfSquares) {
  const RandomCase c{kHyperbolicModel,
                     {10.0, 2.0, 0.5, 1.0},
                     {0.0, 1.0, 2.0, 3.0, 4.0},
                     {10.0, 8.0, std::numeric_limits<double>::quiet_NaN(), 6.0, 5.5}};
  literal::FitTrace trace;
  const CountedFit fit = FitCounted<kHyperbolicModel>(c, 100, 1e-6, trace);
  EXPECT_EQ(kFitTooManyFailures, fit.result);
  EXPECT_EQ(5 * (1 + 5 + 11), fit.shapes);
}

}  // namespace
}  // namespace declfit
