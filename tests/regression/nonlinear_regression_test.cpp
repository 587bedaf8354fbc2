// InitialGuess and NonlinearRegression: the ends of a fit (converged, too many
// rejections, iteration limit) on the edge cases that decide them, the
// standard error, the held coefficients, whole fits against the literal
// driver bit for bit, and a fit of NIST's Bennett5 problem against its
// certified values.
#include "declfit/regression/nonlinear_regression.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/bits.h"
#include "literal_fit.h"
#include "random_cases.h"
#include "declfit/regression/normal_equations.h"

namespace declfit {
namespace {

using testing::AwkwardCase;
using testing::RandomCase;
using testing::SensibleCase;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// serr starts as this, so that "not written" shows.
constexpr double kUnwritten = -0x1.2345p+77;
using CoeffArray = std::array<double, kCoeffSize>;

struct Fit {
  int result;
  CoeffArray coeff;
  double serr;
};

// Runs the library's fit, and the literal one on a copy of the same start,
// and demands the same result and bits from both.
Fit RunFit(DeclineModel model, const std::vector<double>& t, const std::vector<double>& q,
           int useGuess, CoeffArray start, int maxIter, double tol,
           literal::FitTrace* trace = nullptr) {
  const int npts = static_cast<int>(t.size());
  Fit fit{0, start, kUnwritten};
  fit.result = NonlinearRegression(model, npts, t.data(), q.data(), useGuess, maxIter, tol,
                                   &fit.serr, fit.coeff);
  Fit oracle{0, start, kUnwritten};
  oracle.result = literal::NonlinearRegression(model, npts, t.data(), q.data(), useGuess,
                                               maxIter, tol, &oracle.serr, oracle.coeff, trace);
  EXPECT_EQ(oracle.result, fit.result) << "result differs from the literal fit";
  for (int i = 0; i < kCoeffSize; ++i) {
    EXPECT_SAME_BITS(oracle.coeff[i], fit.coeff[i]) << "coeff[" << i << "]";
  }
  EXPECT_SAME_BITS(oracle.serr, fit.serr) << "serr";
  return fit;
}

double StartSerr(DeclineModel model, const std::vector<double>& t, const std::vector<double>& q,
                 const CoeffArray& coeff, int nparams) {
  const int npts = static_cast<int>(t.size());
  return std::sqrt(SumOfSquares(model, npts, t.data(), q.data(), coeff) /
                   static_cast<double>(npts - nparams));
}

const std::vector<double> kTimes = {0.0, 1.0, 2.0, 3.0, 5.0, 8.0};
const std::vector<double> kRates = {10.0, 8.1, 6.9, 5.8, 4.6, 3.3};

TEST(InitialGuess, FirstRateAndOnes) {
  CoeffArray coeff = {kNaN, kNaN, kNaN, kNaN};
  InitialGuess(kHyperbolicModel, 6, kTimes.data(), kRates.data(), coeff);
  const CoeffArray expected = {10.0, 1.0, 1.0, 1.0};
  for (int i = 0; i < kCoeffSize; ++i) EXPECT_SAME_BITS(expected[i], coeff[i]);
}

// With no points q[0] holds nothing defined; it is not read (a null pointer
// would fault) and q0 starts at 0.0.
TEST(InitialGuess, NoPointsReadsNothing) {
  CoeffArray coeff = {kNaN, kNaN, kNaN, kNaN};
  InitialGuess(kExponentialModel, 0, nullptr, nullptr, coeff);
  const CoeffArray expected = {0.0, 1.0, 1.0, 1.0};
  for (int i = 0; i < kCoeffSize; ++i) EXPECT_SAME_BITS(expected[i], coeff[i]);
}

// No iteration for maxIter <= 0: result 2, serr from the starting sum, coeff
// the starting values with entry 2 set for the model.
TEST(NonlinearRegression, NoIterationAllowed) {
  struct Case {
    DeclineModel model;
    int nparams;
    int maxIter;
    CoeffArray expected;
  };
  const Case cases[] = {
      {kExponentialModel, 2, 0, {10.0, 1.0, 0.0, 1.0}},
      {kHyperbolicModel, 3, 0, {10.0, 1.0, 1.0, 1.0}},
      {kHarmonicModel, 2, -1, {10.0, 1.0, 1.0, 1.0}},
      {kHyperbolicModel, 3, std::numeric_limits<int>::min(), {10.0, 1.0, 1.0, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + ", maxIter " + std::to_string(c.maxIter));
    const Fit fit = RunFit(c.model, kTimes, kRates, 1, {kNaN, kNaN, kNaN, kNaN}, c.maxIter, 1e-6);
    EXPECT_EQ(kFitIterationLimit, fit.result);
    for (int i = 0; i < kCoeffSize; ++i) EXPECT_SAME_BITS(c.expected[i], fit.coeff[i]);
    EXPECT_SAME_BITS(StartSerr(c.model, kTimes, kRates, c.expected, c.nparams), fit.serr);
  }
}

// The fits whose every step is rejected: the 11th rejection ends the fit with
// 1 (serr untouched, coeff the start); one iteration fewer ends it with 2.
struct RejectingCase {
  std::string name;
  DeclineModel model;
  std::vector<double> t;
  std::vector<double> q;
  CoeffArray start;  // with useGuess 0
  CoeffArray expectedCoeff;
  double serrAtTen;  // serr when maxIter is 10; NaN: any NaN
};

const std::vector<double> kNoPoints;

const RejectingCase kRejectingCases[] = {
    // A NaN rate makes every sum NaN, and NaN compares false.
    {"NaN starting sum", kHyperbolicModel, {0.0, 1.0, 2.0, 3.0}, {10.0, kNaN, 7.0, 6.0},
     {10.0, 1.0, 1.0, 1.0}, {10.0, 1.0, 1.0, 1.0}, kNaN},
    // All times 0: a has no influence, its pivot is 0 and the step NaN.
    {"all times 0", kExponentialModel, {0.0, 0.0, 0.0}, {10.0, 9.0, 11.0},
     {10.0, 1.0, 5.0, 1.0}, {10.0, 1.0, 0.0, 1.0}, std::sqrt(2.0)},
    // q0 above 2^27: its derivative is 0 everywhere, a zero pivot.
    {"q0 above 2^27", kHarmonicModel, {0.0, 1.0, 2.0}, {3e8, 1.5e8, 1e8},
     {3e8, 1.0, 1.0, 1.0}, {3e8, 1.0, 1.0, 1.0}, 0.0},
    // No points: the normal equations are all zero, the step is NaN while
    // both sums are 0.0; the NaN step is rejected. With no point no curve is
    // evaluated, so an unknown number is not caught: it fits four entries.
    // serr = sqrt(0.0 / -nparams) = sqrt(-0.0) = -0.0.
    {"no points, exponential", kExponentialModel, {}, {}, {0.0, 1.0, 1.0, 1.0},
     {0.0, 1.0, 0.0, 1.0}, -0.0},
    {"no points, hyperbolic", kHyperbolicModel, {}, {}, {0.0, 1.0, 1.0, 1.0},
     {0.0, 1.0, 1.0, 1.0}, -0.0},
    {"no points, harmonic", kHarmonicModel, {}, {}, {0.0, 1.0, 7.0, 1.0},
     {0.0, 1.0, 1.0, 1.0}, -0.0},
    {"no points, unknown model", 0, {}, {}, {0.0, 1.0, 7.0, 1.0}, {0.0, 1.0, 7.0, 1.0}, -0.0},
};

TEST(NonlinearRegression, EveryStepRejected) {
  for (const RejectingCase& c : kRejectingCases) {
    SCOPED_TRACE(c.name);
    literal::FitTrace trace;
    const Fit atEleven = RunFit(c.model, c.t, c.q, 0, c.start, 11, 1e-6, &trace);
    EXPECT_EQ(kFitTooManyFailures, atEleven.result);
    EXPECT_EQ(0, trace.accepted);
    EXPECT_EQ(11, trace.rejected);
    EXPECT_SAME_BITS(kUnwritten, atEleven.serr);
    for (int i = 0; i < kCoeffSize; ++i) EXPECT_SAME_BITS(c.expectedCoeff[i], atEleven.coeff[i]);

    const Fit atTen = RunFit(c.model, c.t, c.q, 0, c.start, 10, 1e-6);
    EXPECT_EQ(kFitIterationLimit, atTen.result);
    EXPECT_SAME_BITS(c.serrAtTen, atTen.serr);
    for (int i = 0; i < kCoeffSize; ++i) EXPECT_SAME_BITS(c.expectedCoeff[i], atTen.coeff[i]);

    EXPECT_EQ(kFitTooManyFailures, RunFit(c.model, c.t, c.q, 0, c.start, 100, 1e-6).result);
  }
}

// The starting values of InitialGuess take the same paths: a first rate above
// 2^27, and no points at all.
TEST(NonlinearRegression, EveryStepRejectedFromTheBuiltInStart) {
  const std::vector<double> t = {0.0, 1.0, 2.0};
  const std::vector<double> q = {3e8, 1.5e8, 1e8};
  for (DeclineModel model : {kExponentialModel, kHyperbolicModel, kHarmonicModel}) {
    SCOPED_TRACE(model);
    EXPECT_EQ(kFitTooManyFailures, RunFit(model, t, q, 1, {}, 100, 1e-6).result);
    EXPECT_EQ(kFitTooManyFailures, RunFit(model, kNoPoints, kNoPoints, 1, {}, 100, 1e-6).result);
  }
}

// Data exactly on the starting curve: the step is 0, the trial sum equals the
// current one (0.0), the step is accepted with a decrease of 0 < tol, and
// serr is sqrt(0 / (npts - nparams)) = 0.
TEST(NonlinearRegression, StepThatLeavesTheSumUnchangedConverges) {
  const CoeffArray start = {10.0, 4.0, 1.0, 1.0};
  std::vector<double> q;
  for (double t : kTimes) q.push_back(HarmonicDecline(start, t));
  const Fit fit = RunFit(kHarmonicModel, kTimes, q, 0, start, 1, 1e-6);
  EXPECT_EQ(kFitConverged, fit.result);
  EXPECT_SAME_BITS(0.0, fit.serr);
  for (int i = 0; i < kCoeffSize; ++i) EXPECT_SAME_BITS(start[i], fit.coeff[i]);
  // With tol 0 an unchanged sum is no convergence.
  EXPECT_NE(kFitConverged, RunFit(kHarmonicModel, kTimes, q, 0, start, 30, 0.0).result);
}

// A tol of 0 or less is never beaten by a decrease: only 1 or 2 can end the
// fit.
TEST(NonlinearRegression, NonPositiveToleranceNeverConverges) {
  for (double tol : {0.0, -1.0}) {
    for (DeclineModel model : {kExponentialModel, kHyperbolicModel, kHarmonicModel}) {
      SCOPED_TRACE("tol " + std::to_string(tol) + ", model " + std::to_string(model));
      EXPECT_NE(kFitConverged, RunFit(model, kTimes, kRates, 1, {}, 200, tol).result);
    }
  }
}

// A converged fit: serr is the standard error of the sum at the returned
// coefficients, entry 2 is exactly 0.0 or 1.0 after models 1 and 3 whatever
// it held, and the spare entry is what the start made it.
TEST(NonlinearRegression, ConvergedFitHoldsTheUnfittedEntries) {
  struct Case {
    DeclineModel model;
    int nparams;
    double heldB;  // NaN: fitted
  };
  for (const Case& c : {Case{kExponentialModel, 2, 0.0}, Case{kHyperbolicModel, 3, kNaN},
                        Case{kHarmonicModel, 2, 1.0}}) {
    SCOPED_TRACE(c.model);
    const Fit fit = RunFit(c.model, kTimes, kRates, 0, {9.0, 5.0, 0.5, 42.0}, 100, 1e-6);
    ASSERT_EQ(kFitConverged, fit.result);
    if (!std::isnan(c.heldB)) {
      EXPECT_SAME_BITS(c.heldB, fit.coeff[kB]);
    }
    EXPECT_SAME_BITS(42.0, fit.coeff[kSpare]);
    EXPECT_SAME_BITS(StartSerr(c.model, kTimes, kRates, fit.coeff, c.nparams), fit.serr);

    const Fit guessed = RunFit(c.model, kTimes, kRates, 1, {kNaN, kNaN, kNaN, kNaN}, 100, 1e-6);
    EXPECT_SAME_BITS(1.0, guessed.coeff[kSpare]);
  }
}

// The divisor npts - nparams is not guarded: 0 gives inf for a positive sum
// and NaN for a zero one; a negative one gives NaN for a positive sum.
TEST(NonlinearRegression, StandardErrorDivisorUnguarded) {
  const CoeffArray start = {10.0, 4.0, 1.0, 1.0};
  const std::vector<double> t = {0.0, 1.0};
  const std::vector<double> exact = {HarmonicDecline(start, 0.0), HarmonicDecline(start, 1.0)};
  EXPECT_SAME_BITS(kInf, RunFit(kHarmonicModel, t, {9.0, 7.0}, 0, start, 0, 1e-6).serr);
  EXPECT_TRUE(std::isnan(RunFit(kHarmonicModel, t, exact, 0, start, 0, 1e-6).serr));
  EXPECT_TRUE(std::isnan(RunFit(kHyperbolicModel, t, {9.0, 7.0}, 0, start, 0, 1e-6).serr));
}

// serr may be null on every path.
TEST(NonlinearRegression, NullStandardErrorAllowed) {
  for (int maxIter : {0, 5, 100}) {
    SCOPED_TRACE(maxIter);
    CoeffArray coeff{};
    const int result = NonlinearRegression(kHyperbolicModel, 6, kTimes.data(), kRates.data(), 1,
                                           maxIter, 1e-6, nullptr, coeff);
    CoeffArray oracle{};
    EXPECT_EQ(literal::NonlinearRegression(kHyperbolicModel, 6, kTimes.data(), kRates.data(), 1,
                                           maxIter, 1e-6, nullptr, oracle),
              result);
  }
  CoeffArray coeff{};
  EXPECT_EQ(kFitTooManyFailures,
            NonlinearRegression(kExponentialModel, 0, nullptr, nullptr, 1, 100, 1e-6, nullptr, coeff));
}

// An unknown model number with data ends the process at the first sum of
// squares, with the message on standard output (pointed at standard error
// here, where the death test reads it).
TEST(NonlinearRegressionDeathTest, UnknownModelWithData) {
  for (DeclineModel model : {0, 4, -1}) {
    SCOPED_TRACE(model);
    EXPECT_EXIT(
        {
          ::dup2(STDERR_FILENO, STDOUT_FILENO);
          CoeffArray coeff{};
          NonlinearRegression(model, 6, kTimes.data(), kRates.data(), 1, 100, 1e-6, nullptr, coeff);
        },
        ::testing::ExitedWithCode(1), "^Fatal error\\.\\.\\.unknown model!\n$");
  }
}

// Whole fits on seeded random data against the literal driver: every model,
// the built-in and given starts, several limits and thresholds, sensible and
// awkward data. RunFit compares result, coeff and serr bit for bit.
TEST(NonlinearRegression, SameBitsAsLiteralOnRandomFits) {
  std::mt19937_64 rng(77031);
  literal::FitTrace trace;
  int results[3] = {0, 0, 0};
  for (int round = 0; round < 60; ++round) {
    for (DeclineModel model : {kExponentialModel, kHyperbolicModel, kHarmonicModel}) {
      const int npts = std::uniform_int_distribution<int>(0, 30)(rng);
      const int maxIter = std::uniform_int_distribution<int>(0, 60)(rng);
      const double tol = std::array{1e-6, 0.0, 1e-12, 1e3}[round % 4];
      const bool awkward = round % 3 == 2;
      const RandomCase c = awkward ? AwkwardCase(rng, model, npts) : SensibleCase(rng, model, npts);
      const int useGuess = awkward ? 0 : round % 2;
      SCOPED_TRACE("round " + std::to_string(round) + ", model " + std::to_string(model));
      results[RunFit(model, c.t, c.q, useGuess, c.coeff, maxIter, tol, &trace).result] += 1;
      if (::testing::Test::HasFailure()) return;
    }
  }
  // The set reaches every end and both kinds of step.
  EXPECT_GT(results[kFitConverged], 0);
  EXPECT_GT(results[kFitTooManyFailures], 0);
  EXPECT_GT(results[kFitIterationLimit], 0);
  EXPECT_GT(trace.accepted, 100);
  EXPECT_GT(trace.rejected, 100);
}

// NIST StRD Bennett5 (higher difficulty), y = b1 (b2 + x)^(-1/b3): with
// t = x and q = -y it is the hyperbolic decline with b = b3, a = b2 b3 and
// q0 = -b1 b2^(-1/b3). Data on lines 61 to 214, columns y x.
struct Series {
  std::vector<double> t;
  std::vector<double> q;
};

Series ReadBennett5() {
  Series series;
  const char* root = std::getenv("DECLFIT_SOURCE_DIR");
  EXPECT_NE(root, nullptr) << "DECLFIT_SOURCE_DIR is not set";
  if (root == nullptr) return series;
  std::ifstream file(std::string(root) + "/tests/regression/data/Bennett5.dat");
  EXPECT_TRUE(file) << "cannot open Bennett5.dat";
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (number < 61 || number > 214) continue;
    std::istringstream fields(line);
    double y = 0.0;
    double x = 0.0;
    EXPECT_TRUE(fields >> y >> x) << "line " << number;
    series.t.push_back(x);
    series.q.push_back(-y);
  }
  return series;
}

constexpr double kBennett5Sum = 5.2404744073E-04;  // certified residual sum of squares

// From NIST's first start, (b1, b2, b3) = (-2000, 50, 0.8), the fit reaches
// the certified values to more than 5 digits.
TEST(NonlinearRegression, Bennett5CertifiedValues) {
  const Series data = ReadBennett5();
  ASSERT_EQ(154u, data.t.size());
  const int npts = static_cast<int>(data.t.size());
  CoeffArray coeff = {15.0424, 40.0, 0.8, 1.0};
  double serr = 0.0;
  ASSERT_EQ(kFitConverged, NonlinearRegression(kHyperbolicModel, npts, data.t.data(),
                                               data.q.data(), 0, 1000, 1e-6, &serr, coeff));
  const double certified[] = {40.8208722222, 43.5671166577, 0.93218483193};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const double relative = std::abs(coeff[i] - certified[i]) / std::abs(certified[i]);
    EXPECT_LT(relative, 5e-6) << "fitted " << coeff[i] << ", LRE " << -std::log10(relative);
  }
  const double sum = SumOfSquares(kHyperbolicModel, npts, data.t.data(), data.q.data(), coeff);
  EXPECT_NEAR(sum, kBennett5Sum, 1e-6 * kBennett5Sum);
  EXPECT_SAME_BITS(std::sqrt(sum / 151.0), serr);
}

// The threshold is absolute, not relative: from NIST's second start,
// (-1500, 45, 0.85), an accepted step gains less than 1e-6 while the sum is
// still about 44 times the certified one, and the fit reports convergence.
// From the built-in start the 100 iterations of the program do not suffice.
TEST(NonlinearRegression, Bennett5OtherStarts) {
  const Series data = ReadBennett5();
  ASSERT_EQ(154u, data.t.size());
  const int npts = static_cast<int>(data.t.size());
  CoeffArray coeff = {17.0269, 38.25, 0.85, 1.0};
  ASSERT_EQ(kFitConverged, NonlinearRegression(kHyperbolicModel, npts, data.t.data(),
                                               data.q.data(), 0, 1000, 1e-6, nullptr, coeff));
  const double sum = SumOfSquares(kHyperbolicModel, npts, data.t.data(), data.q.data(), coeff);
  EXPECT_GT(sum, 40 * kBennett5Sum);
  EXPECT_LT(sum, 50 * kBennett5Sum);

  EXPECT_EQ(kFitIterationLimit, NonlinearRegression(kHyperbolicModel, npts, data.t.data(),
                                                    data.q.data(), 1, 100, 1e-6, nullptr, coeff));
}

}  // namespace
}  // namespace declfit
