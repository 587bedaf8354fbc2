// The fit on a team of threads gives the serial fit's bits: the sums of
// squares and normal equations against the literal ones on random data,
// cut into blocks of a few points; whole fits of 10^5 points that converge,
// take rejected steps and fail with codes 1 and 2; and the data files of the
// golden command-line cases, for every model. Teams of 1, 2, 3 and 7.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "declfit/datafile/data_file.h"
#include "declfit/models/decline_kernel.h"
#include "declfit/parallel/worker_team.h"
#include "declfit/programs/declfit/fit_run.h"
#include "declfit/reference/literal_fit.h"
#include "declfit/regression/nonlinear_regression.h"
#include "declfit/regression/nonlinear_regression_kernel.h"
#include "declfit/regression/normal_equations_kernel.h"
#include "regression/random_cases.h"
#include "support/bits.h"

namespace declfit {
namespace {

using testing::AwkwardCase;
using testing::RandomCase;
using testing::SensibleCase;
using CoeffArray = std::array<double, kCoeffSize>;

constexpr int kTeamSizes[] = {1, 2, 3, 7};

// Blocks of 8 values: 8 points of a sum of squares, 2 points (1 of order 4)
// of the normal equations, so that even small inputs take many blocks.
constexpr int kSmallBlocks = 8;

constexpr double kSentinel = -0x1.2345p+77;

template <DeclineModel Model>
void ExpectPassesAsLiteral(const RandomCase& c, WorkerTeam& team) {
  const int npts = static_cast<int>(c.t.size());
  const DeclineKernel<Model> kernel;
  const TeamPoints points{&team};
  EXPECT_SAME_BITS(literal::SumOfSquares(Model, npts, c.t.data(), c.q.data(), c.coeff),
                   SumOfSquaresOf(kernel, npts, c.t.data(), c.q.data(), c.coeff, points));
  for (int nparams = 1; nparams <= kMaxOrder; ++nparams) {
    SCOPED_TRACE("nparams " + std::to_string(nparams));
    std::array<double, kMaxOrder * kMaxOrder> alpha;
    std::array<double, kMaxOrder> beta;
    std::array<double, kMaxOrder * kMaxOrder> alphaLiteral;
    std::array<double, kMaxOrder> betaLiteral;
    alpha.fill(kSentinel);
    beta.fill(kSentinel);
    alphaLiteral.fill(kSentinel);
    betaLiteral.fill(kSentinel);
    BuildNormalEquationsOf(kernel, nparams, npts, c.t.data(), c.q.data(), alpha, beta, c.coeff,
                           points);
    literal::BuildNormalEquations(Model, nparams, npts, c.t.data(), c.q.data(), alphaLiteral,
                                  betaLiteral, c.coeff);
    for (int i = 0; i < kMaxOrder * kMaxOrder; ++i) {
      EXPECT_SAME_BITS(alphaLiteral[i], alpha[i]) << "alpha[" << i << "]";
    }
    for (int j = 0; j < kMaxOrder; ++j) EXPECT_SAME_BITS(betaLiteral[j], beta[j]) << "beta[" << j << "]";
  }
}

// Sensible and awkward data (infinities, NaNs, zeros, huge values), 0 to
// 200 points: every count of whole and partial blocks.
TEST(ThreadedPasses, SameBitsAsLiteralOnRandomInput) {
  std::mt19937_64 rng(5150);
  for (int size : {2, 3, 7}) {
    WorkerTeam team(size, kSmallBlocks);
    ASSERT_TRUE(team.Start());
    for (int round = 0; round < 20; ++round) {
      const int npts = std::uniform_int_distribution<int>(0, 200)(rng);
      SCOPED_TRACE("team " + std::to_string(size) + ", round " + std::to_string(round) +
                   ", npts " + std::to_string(npts));
      const bool awkward = round % 2 == 1;
      auto make = [&](DeclineModel model) {
        return awkward ? AwkwardCase(rng, model, npts) : SensibleCase(rng, model, npts);
      };
      ExpectPassesAsLiteral<kExponentialModel>(make(kExponentialModel), team);
      ExpectPassesAsLiteral<kHyperbolicModel>(make(kHyperbolicModel), team);
      ExpectPassesAsLiteral<kHarmonicModel>(make(kHarmonicModel), team);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A point loop that counts the passes it runs: sums of squares (the start
// and every trial) and normal equations.
template <class>
inline constexpr bool kIsSumOfSquares = false;
template <class Kernel>
inline constexpr bool kIsSumOfSquares<SumOfSquaresPass<Kernel>> = true;

struct PassCount {
  int sums = 0;
  int normals = 0;
};

struct CountingSerialPoints {
  PassCount* count;
  template <class Pass>
  void operator()(Pass& pass, int npts, const double* t, const double* q) const {
    ++(kIsSumOfSquares<Pass> ? count->sums : count->normals);
    SerialPoints{}(pass, npts, t, q);
  }
};

struct Fit {
  int result = 0;
  CoeffArray coeff{};
  double serr = kSentinel;
};

struct FitTally {
  int results[3] = {0, 0, 0};
  int convergedAfterRejections = 0;
};

// The serial fit from c.coeff (useGuess 0), counted, and the same fit by
// NonlinearRegression with a team of every size: the same result, the same
// coefficients and standard error to the bit.
template <DeclineModel Model>
void CheckFitOnTeams(const RandomCase& c, int maxIter, double tol, FitTally& tally) {
  const int npts = static_cast<int>(c.t.size());
  Fit serial{0, c.coeff};
  const int nparams = ApplyModelSettings(Model, serial.coeff);
  PassCount count;
  serial.result = IterateFit(DeclineKernel<Model>{}, nparams, npts, c.t.data(), c.q.data(),
                             maxIter, tol, &serial.serr, serial.coeff,
                             CountingSerialPoints{&count});
  // Every build of the normal equations is followed by at least one trial,
  // and an accepted trial needs a build of its own: more trials than builds
  // means rejected steps.
  const int trials = count.sums - 1;
  tally.results[serial.result] += 1;
  if (serial.result == kFitConverged && trials > count.normals) tally.convergedAfterRejections += 1;

  for (int size : kTeamSizes) {
    SCOPED_TRACE("team of " + std::to_string(size));
    WorkerTeam team(size);
    Fit threaded{0, c.coeff};
    threaded.result = NonlinearRegression(Model, npts, c.t.data(), c.q.data(), 0, maxIter, tol,
                                          &threaded.serr, threaded.coeff, &team);
    EXPECT_EQ(DeclineKernel<Model>::kWorthSharing ? size : 1, team.Running());
    EXPECT_EQ(serial.result, threaded.result);
    for (int i = 0; i < kCoeffSize; ++i) {
      EXPECT_SAME_BITS(serial.coeff[i], threaded.coeff[i]) << "coeff[" << i << "]";
    }
    EXPECT_SAME_BITS(serial.serr, threaded.serr);
  }
}

// 10^5 points and more: data from the model, started near and far from its
// coefficients; with a NaN rate (every step rejected: code 1); with a
// negative tolerance and a few iterations (code 2); awkward data.
template <DeclineModel Model>
void CheckLargeFits(std::mt19937_64& rng, FitTally& tally) {
  const int npts = 100000 + std::uniform_int_distribution<int>(0, 5000)(rng);
  RandomCase c = SensibleCase(rng, Model, npts);
  {
    SCOPED_TRACE("from the data's coefficients, scaled");
    RandomCase near = c;
    near.coeff[kQ0] *= 1.1;
    near.coeff[kA] *= 0.9;
    CheckFitOnTeams<Model>(near, kMaxIterations, kTolerance, tally);
  }
  {
    SCOPED_TRACE("from far away");
    RandomCase far = c;
    far.coeff[kQ0] *= 3.0;
    far.coeff[kA] *= 30.0;
    far.coeff[kB] = 2.5;
    CheckFitOnTeams<Model>(far, kMaxIterations, kTolerance, tally);
  }
  {
    SCOPED_TRACE("a NaN rate");
    RandomCase nan = c;
    nan.q[static_cast<std::size_t>(npts / 2)] = std::numeric_limits<double>::quiet_NaN();
    CheckFitOnTeams<Model>(nan, kMaxIterations, kTolerance, tally);
  }
  {
    SCOPED_TRACE("never converging");
    CheckFitOnTeams<Model>(c, 6, -1.0, tally);
  }
  {
    SCOPED_TRACE("awkward");
    CheckFitOnTeams<Model>(AwkwardCase(rng, Model, npts), 20, kTolerance, tally);
  }
}

TEST(ThreadedFit, LargeFitsSameBitsOnEveryTeam) {
  std::mt19937_64 rng(8128);
  FitTally tally;
  {
    SCOPED_TRACE("exponential");
    CheckLargeFits<kExponentialModel>(rng, tally);
  }
  {
    SCOPED_TRACE("hyperbolic");
    CheckLargeFits<kHyperbolicModel>(rng, tally);
  }
  {
    SCOPED_TRACE("harmonic");
    CheckLargeFits<kHarmonicModel>(rng, tally);
  }
  // The fits reach every end, and converge after rejected steps.
  EXPECT_GT(tally.results[kFitConverged], 0);
  EXPECT_GT(tally.results[kFitTooManyFailures], 0);
  EXPECT_GT(tally.results[kFitIterationLimit], 0);
  EXPECT_GT(tally.convergedAfterRejections, 0);
}

// Every file of the golden command-line cases that reads as data, and the
// example wells, fitted by every model as the program fits them (built-in
// start, its iteration limit and tolerance): the same bits on teams with
// blocks of a few points as on the calling thread alone.
TEST(ThreadedFit, GoldenCaseDataSameBitsOnEveryTeam) {
  const char* root = std::getenv("DECLFIT_SOURCE_DIR");
  ASSERT_NE(root, nullptr) << "DECLFIT_SOURCE_DIR is not set";
  std::vector<std::filesystem::path> files;
  for (const char* dir : {"tests/programs/declfit/cases", "examples"}) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  int fitted = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    DataSeries series;
    ImproperRecords improper;
    if (ReadDataPoints(FilePtr(std::fopen(file.c_str(), "r")), series, improper) != ReadResult::kOk ||
        series.npts == 0) {
      continue;
    }
    for (DeclineModel model : {kExponentialModel, kHyperbolicModel, kHarmonicModel}) {
      SCOPED_TRACE("model " + std::to_string(model));
      Fit serial;
      serial.result = NonlinearRegression(model, series.npts, series.t.get(), series.q.get(), 1,
                                          kMaxIterations, kTolerance, &serial.serr, serial.coeff);
      for (int size : kTeamSizes) {
        SCOPED_TRACE("team of " + std::to_string(size));
        WorkerTeam team(size, kSmallBlocks);
        Fit threaded;
        threaded.result =
            NonlinearRegression(model, series.npts, series.t.get(), series.q.get(), 1,
                                kMaxIterations, kTolerance, &threaded.serr, threaded.coeff, &team);
        EXPECT_EQ(serial.result, threaded.result);
        for (int i = 0; i < kCoeffSize; ++i) EXPECT_SAME_BITS(serial.coeff[i], threaded.coeff[i]);
        EXPECT_SAME_BITS(serial.serr, threaded.serr);
      }
      ++fitted;
    }
  }
  EXPECT_GE(fitted, 3 * 15) << "fewer data files than the golden cases hold";
}

// An unknown model number never starts the team: its fatal path runs on the
// calling thread and prints its line once (standard output pointed at
// standard error here, where the death test reads it).
TEST(ThreadedFitDeathTest, UnknownModelPrintsOnceWithoutThreads) {
  std::vector<double> t(50000);
  std::vector<double> q(50000, 1.0);
  for (std::size_t k = 0; k < t.size(); ++k) t[k] = static_cast<double>(k);
  for (DeclineModel model : {0, 4}) {
    SCOPED_TRACE(model);
    EXPECT_EXIT(
        {
          ::dup2(STDERR_FILENO, STDOUT_FILENO);
          WorkerTeam team(7);
          CoeffArray coeff{};
          NonlinearRegression(model, static_cast<int>(t.size()), t.data(), q.data(), 1, 100, 1e-6,
                              nullptr, coeff, &team);
          std::fprintf(stderr, "the fit returned, team of %d\n", team.Running());
        },
        ::testing::ExitedWithCode(1), "^Fatal error\\.\\.\\.unknown model!\n$");
  }
  // The same team of seven, never started by the unknown model: Running() is
  // still 1 after a fit with no points, which evaluates no curve.
  WorkerTeam team(7);
  CoeffArray coeff{};
  EXPECT_EQ(kFitTooManyFailures,
            NonlinearRegression(4, 0, nullptr, nullptr, 1, 100, 1e-6, nullptr, coeff, &team));
  EXPECT_EQ(1, team.Running());
}

}  // namespace
}  // namespace declfit
