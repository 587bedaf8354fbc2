#include "declfit/robust/resampled_fit.h"

#include <bit>
#include <cmath>
#include <cstdint>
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

TEST(BlockLength, IsTheRoundedCubeRootOfNWithinOneAndN) {
  struct Case {
    int asked;
    std::size_t n;
    int expected;
  };
  for (const Case c : {Case{0, 1, 1}, Case{0, 5, 2}, Case{0, 60, 4}, Case{0, 120, 5}, Case{0, 1000, 10},
                       Case{3, 60, 3}, Case{100, 60, 60}, Case{0, 0, 1}}) {
    EXPECT_EQ(BlockLength({.blockLength = c.asked}, c.n), c.expected) << c.asked << " " << c.n;
  }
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
  const std::vector<FitResult> a = ResampledFits(fit, w.t, w.q, {}, o, 99);
  ASSERT_EQ(a.size(), 20u);
  for (const FitResult& r : a) EXPECT_EQ(r.status, FitStatus::kOk) << r.reason;
  EXPECT_EQ(Bits(a), Bits(ResampledFits(fit, w.t, w.q, {}, o, 99)));
  EXPECT_NE(Bits(a), Bits(ResampledFits(fit, w.t, w.q, {}, o, 100)));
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
    for (const FitResult& r : ResampledFits(fit, w.t, w.q, fitOptions, {.refits = 5}, 3)) {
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
  const std::vector<FitResult> a = ResampledFits(fitSmall, small.t, small.q, logResiduals, o, 5);
  const std::vector<FitResult> b = ResampledFits(fitLarge, large.t, large.q, logResiduals, o, 5);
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
      ResampledFits(fit, w.t, w.q, {}, {.refits = 50, .blockLength = 1, .minPoints = 8}, 11);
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
