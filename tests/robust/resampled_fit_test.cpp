#include "declfit/robust/resampled_fit.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/robust/decline_shape_kernel.h"

namespace declfit::robust {
namespace {

// The draws must be the same on every standard library: the engine's
// sequence is fixed by the C++ standard (its 10000th value from the default
// seed is 9981545732273789042), and the mapping to a range is this
// library's own. These rows pin the mapping for one seed; a slip to
// `engine() % n` without rejection, or to std::uniform_int_distribution,
// changes them.
TEST(UniformIndex, IsTheEnginesDrawReducedWithRejection) {
  std::mt19937_64 check;
  check.discard(9999);
  ASSERT_EQ(check(), 9981545732273789042ULL);

  struct Case {
    const char* name;
    std::uint64_t n;
  };
  for (const Case c : {Case{"one value", 1}, Case{"small", 7}, Case{"power of two", 64},
                       Case{"above half the range", (1ULL << 63) + 12345}}) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 engine(42), reference(42);
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % c.n;
    for (int i = 0; i < 1000; ++i) {
      std::uint64_t x;
      do x = reference(); while (x >= limit);
      ASSERT_EQ(UniformIndex(engine, c.n), x % c.n) << "draw " << i;
    }
  }
}

// Rejection matters only when n does not divide 2^64: above half the range,
// nearly half of all draws are rejected, and each value of [0, n) stays
// equally likely. Here the low half, which a plain modulo would favour
// twice, is drawn about as often as the high half.
TEST(UniformIndex, KeepsValuesEquallyLikelyAboveHalfTheRange) {
  std::mt19937_64 engine(1);
  const std::uint64_t n = (1ULL << 63) + (1ULL << 62);  // 3/4 of the range
  int low = 0;
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) low += UniformIndex(engine, n) < n / 2 ? 1 : 0;
  // Equally likely: 50 %; a plain modulo would give 2/3.
  EXPECT_NEAR(static_cast<double>(low) / kDraws, 0.5, 0.02);
}

TEST(RefitSeed, DiffersByWellAndBySeed) {
  EXPECT_NE(RefitSeed(1, 0), RefitSeed(2, 0));
  EXPECT_NE(RefitSeed(1, 0), RefitSeed(1, 1));
  // Adding a multiple of the seed to the hash would make these two equal.
  EXPECT_NE(RefitSeed(0x9E3779B97F4A7C15ULL, 0), RefitSeed(0, 1));
  EXPECT_EQ(RefitSeed(123, 456), RefitSeed(123, 456));
}

struct Points {
  std::vector<double> t, q;
};

// A hyperbolic well with a fixed pattern of errors: a run above the curve,
// then below it, then alternating, so that the residuals are not white.
Points NoisyWell(double scale) {
  Points w;
  for (int k = 0; k < 48; ++k) {
    const double t = k;
    const double e = (k < 12 ? 1.0 : k < 24 ? -1.0 : (k % 2 == 0 ? 0.5 : -0.5)) * 0.04;
    w.t.push_back(t);
    w.q.push_back(scale * 1000.0 * std::exp(-std::log1p(0.6 * t / 10.0) / 0.6) * (1.0 + e));
  }
  return w;
}

std::vector<std::uint64_t> Bits(const std::vector<FitResult>& fits) {
  std::vector<std::uint64_t> bits;
  for (const FitResult& f : fits) {
    for (const double v : {f.q0, f.a, f.b}) bits.push_back(std::bit_cast<std::uint64_t>(v));
  }
  return bits;
}

// The same seed gives the same refits bit for bit; another seed other ones.
TEST(ResampledFits, AreAFunctionOfTheSeed) {
  const Points w = NoisyWell(1.0);
  const FitResult fit = FitModel(Model::kHyperbolic, w.t, w.q, {});
  ASSERT_EQ(fit.status, FitStatus::kOk);
  const ResampleOptions o{.refits = 20};
  const std::vector<FitResult> a = ResampledFits(fit, w.t, w.q, {}, o, 99).fits;
  ASSERT_EQ(a.size(), 20u);
  for (const FitResult& r : a) EXPECT_EQ(r.status, FitStatus::kOk) << r.reason;
  EXPECT_EQ(Bits(a), Bits(ResampledFits(fit, w.t, w.q, {}, o, 99).fits));
  EXPECT_NE(Bits(a), Bits(ResampledFits(fit, w.t, w.q, {}, o, 100).fits));
}

// A well on the curve exactly has no residual: every refit is the curve
// again, within the solver's tolerance, in both residual spaces.
TEST(ResampledFits, OfAnExactCurveAreTheCurve) {
  Points w;
  for (int k = 0; k < 40; ++k) {
    w.t.push_back(k);
    w.q.push_back(800.0 * CurveValue(Model::kHyperbolic, k, 12.0, 0.8));
  }
  const FitResult fit = FitModel(Model::kHyperbolic, w.t, w.q, {});
  ASSERT_EQ(fit.status, FitStatus::kOk);
  for (const Residuals space : {Residuals::kRate, Residuals::kLog}) {
    FitOptions fitOptions;
    fitOptions.residuals = space;
    for (const FitResult& r : ResampledFits(fit, w.t, w.q, fitOptions, {.refits = 5}, 3).fits) {
      ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
      EXPECT_NEAR(r.q0, fit.q0, 1e-6 * fit.q0);
      EXPECT_NEAR(r.a, fit.a, 1e-5 * fit.a);
      EXPECT_NEAR(r.b, fit.b, 1e-5);
    }
  }
}

// In log space the resampled rates are the curve times a factor drawn from
// the well's own ratios, so a well and the same well at a thousand times the
// rate give the same refits in proportion (q0 x 1000, a and b the same).
TEST(ResampledFits, InLogSpaceScaleWithTheRates) {
  const Points small = NoisyWell(1.0), large = NoisyWell(1000.0);
  FitOptions logResiduals;
  logResiduals.residuals = Residuals::kLog;
  const FitResult fitSmall = FitModel(Model::kHyperbolic, small.t, small.q, logResiduals);
  const FitResult fitLarge = FitModel(Model::kHyperbolic, large.t, large.q, logResiduals);
  const ResampleOptions o{.refits = 10};
  const std::vector<FitResult> a = ResampledFits(fitSmall, small.t, small.q, logResiduals, o, 5).fits;
  const std::vector<FitResult> b = ResampledFits(fitLarge, large.t, large.q, logResiduals, o, 5).fits;
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(b[i].q0 / a[i].q0, 1000.0, 1e-3);  // a relative 1e-6
    EXPECT_NEAR(b[i].a, a[i].a, 1e-6 * a[i].a);
    EXPECT_NEAR(b[i].b, a[i].b, 1e-6);
  }
}

// Linear residuals larger than the late rates make some resampled rates
// negative; they are dropped, and a refit left with too few points fails
// with its reason instead of fitting what is left.
TEST(ResampledFits, DropNonPositiveRatesAndFailWithTooFewLeft) {
  Points w;
  for (int k = 0; k < 8; ++k) {
    w.t.push_back(k);
    w.q.push_back(100.0 * std::exp(-0.5 * k) + (k % 2 == 0 ? 30.0 : -3.0));
  }
  const FitResult fit = FitModel(Model::kExponential, w.t, w.q, {});
  ASSERT_EQ(fit.status, FitStatus::kOk);
  const std::vector<FitResult> refits =
      ResampledFits(fit, w.t, w.q, {}, {.refits = 50, .minPoints = 8}, 11).fits;
  int failed = 0;
  for (const FitResult& r : refits) {
    if (r.status == FitStatus::kOk) continue;
    ++failed;
    EXPECT_NE(r.reason.find("positive rates"), std::string::npos) << r.reason;
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace declfit::robust

namespace declfit::robust {
namespace {

// The residuals' centre: the mean under the linear loss; under a robust
// loss, whose fit follows the bulk of the points, the median (of an even
// count, the mean of the two middle values). An outlier pulls the mean and
// not the median.
TEST(ResidualCentre, IsTheMeanForTheLinearLossAndTheMedianForRobustOnes) {
  struct Case {
    const char* name;
    std::vector<double> values;
    Loss loss;
    double expected;
  };
  const Case cases[] = {
      {"linear, odd", {1.0, 10.0, 2.0}, Loss::kLinear, 13.0 / 3.0},
      {"linear, even", {4.0, 1.0, 3.0, 10.0}, Loss::kLinear, 4.5},
      {"soft_l1, odd", {1.0, 10.0, 2.0}, Loss::kSoftL1, 2.0},
      {"huber, even", {4.0, 1.0, 3.0, 10.0}, Loss::kHuber, 3.5},
      {"cauchy, one value", {-7.0}, Loss::kCauchy, -7.0},
      {"cauchy, even, unsorted", {9.0, -1.0, 0.5, -3.0, 2.0, 100.0}, Loss::kCauchy, 1.25},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ResidualCentre(c.values, c.loss), c.expected) << c.name;
  }
}

// rho^ = sum e_i e_(i-1) / sum e_i^2, worked by hand.
TEST(LagOneCorrelation, IsTheLaggedSumOverTheSumOfSquares) {
  struct Case {
    std::vector<double> e;
    double expected;
  };
  const Case cases[] = {
      {{1.0, -1.0, 1.0, -1.0}, -0.75},        // -3 / 4
      {{1.0, 2.0, 3.0}, 8.0 / 14.0},          // (2 + 6) / (1 + 4 + 9)
      {{2.0, 1.0, -1.0, -2.0}, 3.0 / 10.0},   // (2 - 1 + 2) / (4 + 1 + 1 + 4)
      {{0.0, 0.0, 0.0}, 0.0},                 // no noise: no correlation
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(LagOneCorrelation(c.e), c.expected) << c.expected;
}

// rho = rho^ + (1 + 3 rho^) / n + k / n: the bias of the lag-one estimate
// with an estimated mean, and of a fitted curve of k coefficients, added
// back; an alternating series is kept above -0.99.
TEST(CorrectedCorrelation, AddsTheBiasOfTheEstimateAndOfTheFit) {
  struct Case {
    double rhoHat;
    std::size_t n;
    int k;
    double expected;
  };
  const Case cases[] = {
      {0.2, 50, 3, 0.292},     // 0.2 + 1.6 / 50 + 3 / 50
      {0.0, 36, 2, 1.0 / 12},  // (1 + 2) / 36
      {-0.5, 20, 3, -0.375},   // -0.5 - 0.5 / 20 + 3 / 20
      {0.5, 60, 3, 0.5 + 2.5 / 60 + 0.05},
      {-0.99, 10, 0, -0.99},   // -1.187 raised to the floor
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CorrectedCorrelation(c.rhoHat, c.n, c.k), c.expected, 1e-15)
        << c.rhoHat << " " << c.n << " " << c.k;
  }
}

// (n - k) / (n - k (1 + rho) / (1 - rho)): 1 without correlation (the
// residuals' own rescaling by n / (n - k) is then the whole of it), above 1
// when the fit absorbs correlated noise, below 1 for alternating noise, and
// infinite where nothing is left.
TEST(VarianceFactor, IsTheDegreesOfFreedomOverThoseLeftByCorrelatedNoise) {
  struct Case {
    std::size_t n;
    int k;
    double rho;
    double expected;
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {60, 3, 0.0, 1.0},
      {60, 3, 0.5, 57.0 / 51.0},        // 60 - 3 * 3
      {36, 3, 0.8, 33.0 / 9.0},         // 36 - 3 * 9
      {10, 2, -0.5, 8.0 / (10.0 - 2.0 / 3.0)},
      {36, 3, 0.9, kInf},               // 36 - 3 * 19 < 0
      {36, 3, 1.0, kInf},
  };
  for (const Case& c : cases) {
    const double got = VarianceFactor(c.n, c.k, c.rho);
    if (std::isinf(c.expected)) {
      EXPECT_TRUE(std::isinf(got)) << c.n << " " << c.rho << ": " << got;
    } else {
      EXPECT_NEAR(got, c.expected, 1e-14 * c.expected) << c.n << " " << c.rho;
    }
  }
}

// An exponential fit of known coefficients and points set off it by known
// errors: the model's residuals are those errors, centred as the loss says
// and scaled by sqrt(n / (n - k)); its innovations are e_i - rho e_(i-1),
// centred again; rho and the scale follow the functions above.
TEST(ResidualModelOf, CentresScalesAndFiltersTheResiduals) {
  FitResult fit;
  fit.model = Model::kExponential;
  fit.status = FitStatus::kOk;
  fit.q0 = 1000.0;
  fit.a = 20.0;
  fit.b = 0.0;
  fit.fittedCoefficients = 2;
  const std::vector<double> errors{30.0, 10.0, -20.0, -10.0, 0.0, 40.0, -30.0, 5.0, -5.0, 200.0};
  std::vector<double> t, q;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    t.push_back(static_cast<double>(i));
    q.push_back(1000.0 * std::exp(-static_cast<double>(i) / 20.0) + errors[i]);
  }
  const double n = 10.0, inflation = std::sqrt(n / 8.0);
  struct Case {
    Loss loss;
    double centre;
  };
  // The errors' mean is 220 / 10; their median, of 0 and 5, 2.5.
  for (const Case c : {Case{Loss::kLinear, 22.0}, Case{Loss::kHuber, 2.5}}) {
    SCOPED_TRACE(LossName(c.loss));
    FitOptions o;
    o.loss = c.loss;
    const ResidualModel m = ResidualModelOf(fit, t, q, o);
    ASSERT_EQ(m.refused, "");
    ASSERT_EQ(m.residual.size(), errors.size());
    for (std::size_t i = 0; i < errors.size(); ++i) {
      EXPECT_NEAR(m.residual[i], (errors[i] - c.centre) * inflation, 1e-9) << i;
    }
    EXPECT_EQ(m.rhoHat, LagOneCorrelation(m.residual));
    EXPECT_EQ(m.rho, CorrectedCorrelation(m.rhoHat, 10, 2));
    EXPECT_EQ(m.scale, std::sqrt(VarianceFactor(10, 2, m.rho)));
    ASSERT_EQ(m.innovation.size(), errors.size() - 1);
    std::vector<double> u;
    for (std::size_t i = 1; i < errors.size(); ++i) u.push_back(m.residual[i] - m.rho * m.residual[i - 1]);
    const double uCentre = ResidualCentre(u, c.loss);
    for (std::size_t i = 0; i < u.size(); ++i) EXPECT_NEAR(m.innovation[i], u[i] - uCentre, 1e-12) << i;
  }
}

// One noise series: x_0 a residual, then x_i = rho x_(i-1) + an innovation,
// every value times the scale. With every residual 1 and every innovation
// 1, the draws do not matter and the series is 1, 1.5, 1.75, ... times 2.
TEST(DrawNoise, RunsTheRecursionAndScalesIt) {
  ResidualModel m;
  m.residual = {1.0, 1.0, 1.0, 1.0};
  m.innovation = {1.0, 1.0, 1.0};
  m.rho = 0.5;
  m.scale = 2.0;
  std::mt19937_64 engine(3);
  std::vector<double> out;
  DrawNoise(m, engine, out);
  EXPECT_EQ(out, (std::vector<double>{2.0, 3.0, 3.5, 3.75}));
}

// Residuals that follow a slow wave leave the fit next to nothing of their
// noise to tell: no refit is drawn, and the reason says so.
TEST(ResampledFits, RefuseResidualsTooCorrelatedToTellTheNoise) {
  Points w;
  for (int k = 0; k < 24; ++k) {
    w.t.push_back(k);
    w.q.push_back(1000.0 * std::exp(-k / 10.0) * (1.0 + 0.05 * std::sin(k / 4.0)));
  }
  const FitResult fit = FitModel(Model::kHyperbolic, w.t, w.q, {});
  ASSERT_EQ(fit.status, FitStatus::kOk);
  const Refits r = ResampledFits(fit, w.t, w.q, {}, {.refits = 20}, 1);
  EXPECT_TRUE(r.fits.empty());
  EXPECT_EQ(r.refused, "the residuals are too correlated from point to point for 24 points to tell the well's noise");
  EXPECT_GE(r.rho, 0.8);
}

// An exponential well (a = 15) with independent errors of up to 5 %, drawn
// from a fixed engine: its best curve is the exponential, and its
// hyperbolic fit ends on b = 0 after the search over further starts.
Points ExponentialWell() {
  Points w;
  std::mt19937_64 engine(1);
  for (int k = 0; k < 48; ++k) {
    const double e = (static_cast<double>(engine() >> 11) * 0x1p-53 - 0.5) * 0.1;
    w.t.push_back(k);
    w.q.push_back(1000.0 * std::exp(-k / 15.0) * (1.0 + e));
  }
  return w;
}

// Whatever model the point fit chose, the refits are of the hyperbolic curve
// with b free, so the spread of b is in them: refits of an exponential fit
// end at b above 0 as well as on it. A b held by the options stays held.
TEST(ResampledFits, FreeBWhateverTheModelUnlessItIsHeld) {
  const Points w = ExponentialWell();
  const FitResult exponential = FitWell(ModelChoice::kBest, w.t, w.q, {}).front();
  ASSERT_EQ(exponential.model, Model::kExponential);
  int interior = 0;
  for (const FitResult& r : ResampledFits(exponential, w.t, w.q, {}, {.refits = 30}, 5).fits) {
    ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
    EXPECT_EQ(r.model, Model::kHyperbolic);
    interior += r.b > 0.0 ? 1 : 0;
  }
  EXPECT_GT(interior, 0);

  FitOptions held;
  held.heldB = 0.25;
  const FitResult fit = FitModel(Model::kHyperbolic, w.t, w.q, held);
  ASSERT_EQ(fit.status, FitStatus::kOk);
  for (const FitResult& r : ResampledFits(fit, w.t, w.q, held, {.refits = 10}, 5).fits) {
    ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
    EXPECT_EQ(r.b, 0.25);
  }
}

// A refit starts from the point fit's solution and keeps what the solver
// finds from there, b on a bound included: on an exponential well fitted
// with the hyperbolic curve, whose b ends on 0 after the search over
// further starts, the refit from that solution finds the same curve in a
// fraction of the iterations, and the standard errors are not computed.
TEST(FitModelFrom, KeepsTheSolutionFromTheWarmStartWithoutTheSearch) {
  const Points w = ExponentialWell();
  const FitResult fit = FitModel(Model::kHyperbolic, w.t, w.q, {});
  ASSERT_EQ(fit.status, FitStatus::kOk);
  ASSERT_EQ(fit.bBound, BoundHit::kLower);
  const FitResult refit = FitModelFrom(Model::kHyperbolic, fit, w.t, w.q, {});
  ASSERT_EQ(refit.status, FitStatus::kOk) << refit.reason;
  EXPECT_EQ(refit.bBound, BoundHit::kLower);
  EXPECT_NEAR(refit.q0, fit.q0, 1e-9 * fit.q0);
  EXPECT_NEAR(refit.a, fit.a, 1e-8 * fit.a);
  EXPECT_LT(3 * refit.iterations, fit.iterations) << refit.iterations << " of " << fit.iterations;
  EXPECT_TRUE(std::isnan(refit.seQ0));
}

}  // namespace
}  // namespace declfit::robust
