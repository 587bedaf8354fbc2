#include "declfit/robust/decline_fit.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/robust/decline_shape_kernel.h"
#include "robust/reference_fit.h"

namespace declfit::robust {
namespace {

struct Curve {
  double q0, a, b;
};

double Rate(const Curve& c, double t) {
  if (c.b == 0.0) return c.q0 * std::exp(-t / c.a);
  return c.q0 * std::pow(1.0 + c.b * t / c.a, -1.0 / c.b);
}

struct Points {
  std::vector<double> t, q;
};

// n points spaced `dt` apart from t = 0, with multiplicative Gaussian noise
// of relative size `noise`.
Points Sample(const Curve& c, int n, double dt, double noise, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  Points p;
  for (int i = 0; i < n; ++i) {
    const double t = i * dt;
    p.t.push_back(t);
    p.q.push_back(Rate(c, t) * (1.0 + noise * normal(rng)));
  }
  return p;
}

double RelativeError(double value, double truth) { return std::fabs(value / truth - 1.0); }

// Ten years of monthly points in a time unit of `daysPerUnit` days.
constexpr double kYear = 365.25;

TEST(FitModel, RecoversTheCoefficientsOfNoiseFreeWells) {
  struct Case {
    const char* name;
    Model model;
    Curve curve;  // a in years
    double daysPerUnit;
  };
  const Case cases[] = {
      {"exponential, years", Model::kExponential, {850, 2.5, 0.0}, kYear},
      {"exponential, days", Model::kExponential, {850, 2.5, 0.0}, 1.0},
      {"harmonic, months", Model::kHarmonic, {640, 1.5, 1.0}, kYear / 12},
      {"hyperbolic b 0.05, years", Model::kHyperbolic, {1000, 0.8, 0.05}, kYear},
      {"hyperbolic b 0.3, days", Model::kHyperbolic, {1200, 0.5, 0.3}, 1.0},
      {"hyperbolic b 0.6, years", Model::kHyperbolic, {1200, 0.8, 0.6}, kYear},
      {"hyperbolic b 1, months", Model::kHyperbolic, {3000, 0.2, 1.0}, kYear / 12},
      {"hyperbolic b 1.4, days", Model::kHyperbolic, {500, 0.1, 1.4}, 1.0},
      {"hyperbolic b 1.9, years", Model::kHyperbolic, {2000, 0.05, 1.9}, kYear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double unitsPerYear = kYear / c.daysPerUnit;
    const Curve inUnit{c.curve.q0, c.curve.a * unitsPerYear, c.curve.b};
    const Points p = Sample(inUnit, 120, unitsPerYear / 12, 0.0, 1);
    const FitResult r = FitModel(c.model, p.t, p.q, FitOptions{});
    ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
    EXPECT_LT(RelativeError(r.q0, inUnit.q0), 1e-8);
    EXPECT_LT(RelativeError(r.a, inUnit.a), 1e-8);
    if (c.model == Model::kHyperbolic) {
      EXPECT_LT(RelativeError(r.b, inUnit.b), 1e-8);
    }
  }
}

// Against the dense-grid reference: the fit must find a sum of squares at
// least as small, across b from 0 to 2 and noise from 1 % to 20 %.
TEST(FitModel, NoisyHyperbolicWellsReachTheReferenceMinimum) {
  std::mt19937_64 rng(20261213);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const double noises[] = {0.01, 0.05, 0.1, 0.2};
  for (int i = 0; i < 24; ++i) {
    const Curve c{200 + 1800 * uniform(rng), 0.2 + 2.8 * uniform(rng), 2.0 * i / 23};
    const double noise = noises[i % 4];
    SCOPED_TRACE("well " + std::to_string(i) + ": b " + std::to_string(c.b) + ", noise " +
                 std::to_string(noise));
    const Points p = Sample(c, 120, 1.0 / 12, noise, 100 + i);
    const FitResult r = FitModel(Model::kHyperbolic, p.t, p.q, FitOptions{});
    ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
    const double reference = testing::ReferenceSse(p.t, p.q, 2.0);
    EXPECT_LE(r.sse, reference * (1.0 + 1e-9)) << "reference " << reference;
  }
}

// The start values land near the truth: a noise-free hyperbolic well whose b
// lies inside the start grid needs only a few solver iterations. (The golden
// tables leave iteration counts out, so this is what catches a start value
// computed wrongly but still converging.)
TEST(FitModel, StartsOfANoiseFreeHyperbolicAreCloseToTheTruth) {
  for (const double b : {0.25, 0.5, 1.5}) {
    SCOPED_TRACE("b " + std::to_string(b));
    const Points p = Sample({1000, 0.8, b}, 120, 1.0 / 12, 0.0, 1);
    const FitResult r = FitModel(Model::kHyperbolic, p.t, p.q, FitOptions{});
    ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
    EXPECT_LE(r.iterations, 5);
  }
}

// The same well in days and in years: the same q0 and b, a in proportion.
TEST(FitModel, DependsOnTheTimeUnitOnlyThroughScale) {
  const Points years = Sample({900, 0.7, 0.8}, 120, 1.0 / 12, 0.08, 7);
  Points days = years;
  for (double& t : days.t) t *= kYear;
  for (const Model model : {Model::kExponential, Model::kHyperbolic, Model::kHarmonic}) {
    SCOPED_TRACE(std::string(ModelName(model)));
    const FitResult y = FitModel(model, years.t, years.q, FitOptions{});
    const FitResult d = FitModel(model, days.t, days.q, FitOptions{});
    ASSERT_EQ(y.status, FitStatus::kOk);
    ASSERT_EQ(d.status, FitStatus::kOk);
    EXPECT_LT(RelativeError(d.q0, y.q0), 1e-6);
    EXPECT_LT(RelativeError(d.a, y.a * kYear), 1e-6);
    EXPECT_LT(RelativeError(d.sse, y.sse), 1e-6);
    if (model == Model::kHyperbolic) {
      EXPECT_LT(RelativeError(d.b, y.b), 1e-6);
    }
  }
}

// One month at a fifth of its rate: the linear loss is pulled away, soft_l1
// is not.
TEST(FitModel, SoftL1LossRecoversTheCurveDespiteAnOutlier) {
  const Curve truth{1000, 0.6, 0.7};
  Points p = Sample(truth, 120, 1.0 / 12, 0.02, 3);
  p.q[6] *= 0.2;
  FitOptions robust;
  robust.loss = Loss::kSoftL1;
  const FitResult linear = FitModel(Model::kHyperbolic, p.t, p.q, FitOptions{});
  const FitResult softL1 = FitModel(Model::kHyperbolic, p.t, p.q, robust);
  ASSERT_EQ(softL1.status, FitStatus::kOk) << softL1.reason;
  EXPECT_LT(RelativeError(softL1.q0, truth.q0), 0.02);
  EXPECT_LT(RelativeError(softL1.a, truth.a), 0.05);
  EXPECT_LT(RelativeError(softL1.b, truth.b), 0.05);
  EXPECT_GT(RelativeError(linear.a, truth.a), 2 * RelativeError(softL1.a, truth.a));
  for (const Loss loss : {Loss::kHuber, Loss::kCauchy}) {
    SCOPED_TRACE(std::string(LossName(loss)));
    robust.loss = loss;
    const FitResult r = FitModel(Model::kHyperbolic, p.t, p.q, robust);
    ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
    EXPECT_LT(RelativeError(r.a, truth.a), RelativeError(linear.a, truth.a));
  }
}

// The standard errors against (J^T J)^-1 s^2 with J from central differences
// of the curve, in long double.
TEST(FitModel, StandardErrorsMatchTheCovarianceOfTheLinearisedProblem) {
  const Points p = Sample({1100, 0.9, 0.5}, 60, 1.0 / 12, 0.05, 11);
  const FitResult r = FitModel(Model::kHyperbolic, p.t, p.q, FitOptions{});
  ASSERT_EQ(r.status, FitStatus::kOk);
  const long double x[3] = {r.q0, r.a, r.b};
  const auto f = [&](const long double* c, double t) {
    return c[0] * std::pow(1.0L + c[2] * t / c[1], -1.0L / c[2]);
  };
  long double jtj[3][3] = {};
  for (const double t : p.t) {
    long double g[3];
    for (int k = 0; k < 3; ++k) {
      long double hi[3] = {x[0], x[1], x[2]}, lo[3] = {x[0], x[1], x[2]};
      const long double h = 1e-6L * x[k];
      hi[k] += h;
      lo[k] -= h;
      g[k] = (f(hi, t) - f(lo, t)) / (2 * h);
    }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) jtj[i][j] += g[i] * g[j];
  }
  // The diagonal of the inverse by cofactors.
  const auto cof = [&](int i, int j) {
    const int r0 = (i + 1) % 3, r1 = (i + 2) % 3, c0 = (j + 1) % 3, c1 = (j + 2) % 3;
    return jtj[r0][c0] * jtj[r1][c1] - jtj[r0][c1] * jtj[r1][c0];
  };
  const long double det = jtj[0][0] * cof(0, 0) + jtj[0][1] * cof(0, 1) + jtj[0][2] * cof(0, 2);
  const long double s2 = r.sse / (p.t.size() - 3.0L);
  const double se[3] = {static_cast<double>(std::sqrt(cof(0, 0) / det * s2)),
                        static_cast<double>(std::sqrt(cof(1, 1) / det * s2)),
                        static_cast<double>(std::sqrt(cof(2, 2) / det * s2))};
  EXPECT_LT(RelativeError(r.seQ0, se[0]), 1e-5);
  EXPECT_LT(RelativeError(r.seA, se[1]), 1e-5);
  EXPECT_LT(RelativeError(r.seB, se[2]), 1e-5);
  const double n = static_cast<double>(p.t.size());
  EXPECT_DOUBLE_EQ(r.aicc, n * std::log(r.sse / n) + 6.0 + 24.0 / (n - 4.0));
  EXPECT_DOUBLE_EQ(r.rmse, std::sqrt(r.sse / n));
}

TEST(FitModel, BoundsAndFailuresAreReported) {
  // b beyond its bound ends on it: ok, said so, and no standard error for b.
  const Points steep = Sample({1000, 0.3, 3.0}, 120, 1.0 / 12, 0.0, 1);
  const FitResult bound = FitModel(Model::kHyperbolic, steep.t, steep.q, FitOptions{});
  EXPECT_EQ(bound.status, FitStatus::kOk);
  EXPECT_EQ(bound.bBound, BoundHit::kUpper);
  EXPECT_EQ(bound.b, 2.0);
  EXPECT_TRUE(std::isnan(bound.seB));
  EXPECT_FALSE(std::isnan(bound.seA));
  EXPECT_NE(bound.reason.find("upper bound"), std::string::npos);

  // Rising rates define no decline.
  Points rising;
  for (int i = 0; i < 24; ++i) {
    rising.t.push_back(i / 12.0);
    rising.q.push_back(100.0 + 10.0 * i);
  }
  for (const Model model : {Model::kExponential, Model::kHyperbolic, Model::kHarmonic}) {
    SCOPED_TRACE(std::string(ModelName(model)));
    const FitResult r = FitModel(model, rising.t, rising.q, FitOptions{});
    EXPECT_EQ(r.status, FitStatus::kFailed);
    EXPECT_FALSE(r.reason.empty());
  }

  const std::vector<double> two{0.0, 1.0};
  const FitResult few = FitModel(Model::kHyperbolic, two, two, FitOptions{});
  EXPECT_EQ(few.status, FitStatus::kFailed);
  EXPECT_EQ(few.reason, "fewer points than coefficients");
}

TEST(FitWell, BestChoosesTheModelOfTheDataByAicc) {
  struct Case {
    const char* name;
    Curve curve;
    Model expected;
  };
  const Case cases[] = {
      {"exponential", {800, 2.0, 0.0}, Model::kExponential},
      {"hyperbolic", {1200, 0.5, 0.5}, Model::kHyperbolic},
      {"harmonic", {900, 0.7, 1.0}, Model::kHarmonic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Points p = Sample(c.curve, 120, 1.0 / 12, 0.03, 5);
    const std::vector<FitResult> best = FitWell(ModelChoice::kBest, p.t, p.q, FitOptions{});
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].model, c.expected);
    const std::vector<FitResult> all = FitWell(ModelChoice::kAll, p.t, p.q, FitOptions{});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].model, Model::kExponential);
    EXPECT_EQ(all[1].model, Model::kHyperbolic);
    EXPECT_EQ(all[2].model, Model::kHarmonic);
    for (const FitResult& r : all) EXPECT_LE(best[0].aicc, r.aicc);
  }
}

// The series form of dL/db below |u| = 1e-2 against the closed form just
// above it, and the derivatives against central differences.
TEST(CurveShape, HyperbolicDerivativesAgreeWithDifferences) {
  for (const double b : {0.0, 1e-9, 1e-3, 0.0099, 0.0101, 0.5, 1.0, 1.7}) {
    for (const double t : {0.0, 0.01, 0.5, 1.0, 3.0}) {
      SCOPED_TRACE("b " + std::to_string(b) + ", t " + std::to_string(t));
      const double a = 0.8;
      const auto shape = [t](double aa, double bb) { return CurveShape(Model::kHyperbolic, t, aa, bb); };
      const ShapeValue s = shape(a, b);
      const double h = 1e-6;
      const double dfda = (shape(a + h, b).f - shape(a - h, b).f) / (2 * h);
      EXPECT_NEAR(s.dfda, dfda, 1e-8);
      if (b >= h) {
        const double dfdb = (shape(a, b + h).f - shape(a, b - h).f) / (2 * h);
        EXPECT_NEAR(s.dfdb, dfdb, 1e-8);
      }
    }
  }
  // At b = 0 the derivative in b is the limit f x^2 / 2.
  const ShapeValue zero = CurveShape(Model::kHyperbolic, 1.0, 0.5, 0.0);
  EXPECT_DOUBLE_EQ(zero.dfdb, std::exp(-2.0) * 2.0);
}

// The log-space residuals' shape and derivatives (CurveLogShapeFrom) against
// the reference's ln f and its central differences, for every model, at b on
// both sides of the series' switch and far down a steep curve, where f
// itself underflows and ln f must not be taken as its log.
TEST(CurveShape, LogDerivativesAgreeWithDifferences) {
  struct Case {
    Model model;
    double b;  // read by the hyperbolic curve only
  };
  const Case cases[] = {{Model::kExponential, 0.0}, {Model::kHarmonic, 1.0},  {Model::kHyperbolic, 0.0},
                        {Model::kHyperbolic, 1e-3}, {Model::kHyperbolic, 0.0099}, {Model::kHyperbolic, 0.0101},
                        {Model::kHyperbolic, 0.5},  {Model::kHyperbolic, 1.7}};
  for (const Case& c : cases) {
    for (const double t : {0.0, 0.01, 0.5, 3.0, 2000.0}) {
      SCOPED_TRACE(std::string(ModelName(c.model)) + ", b " + std::to_string(c.b) + ", t " + std::to_string(t));
      const double a = 0.8;
      const auto logShape = [&](double aa, double bb) {
        return CurveLogShapeFrom(c.model, aa, bb, CurveBase(c.model, t, aa, bb));
      };
      const ShapeValue s = logShape(a, c.b);
      EXPECT_NEAR(s.f, testing::LogShape(t, a, c.b), 1e-12 * std::max(1.0, std::fabs(s.f)));
      const double h = 1e-6;
      // ln f and its derivatives grow with t, and the differences lose
      // digits with them (in b, to x^4 h^2 of truncation): relative bounds.
      const auto near = [&](double value) { return 1e-6 * std::max({1.0, std::fabs(s.f), std::fabs(value)}); };
      EXPECT_NEAR(s.dfda, (logShape(a + h, c.b).f - logShape(a - h, c.b).f) / (2 * h), near(s.dfda));
      if (c.model == Model::kHyperbolic && c.b >= h) {
        EXPECT_NEAR(s.dfdb, (logShape(a, c.b + h).f - logShape(a, c.b - h).f) / (2 * h), near(s.dfdb));
      } else if (c.model != Model::kHyperbolic) {
        EXPECT_EQ(s.dfdb, 0.0);  // b is no coefficient of the special cases
      }
    }
  }
}

}  // namespace
}  // namespace declfit::robust
