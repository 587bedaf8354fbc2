// Ratio forecasts: the trend recovered from exact ratios, and the volume of
// R(t) q(t) against closed forms and an independent quadrature.
#include "declfit/forecast/ratio.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace declfit::forecast {
namespace {

ForecastCurve Curve(double q0, double a, double b, std::optional<double> dmin = std::nullopt) {
  return MakeForecastCurve({q0, a, b}, dmin).value();
}

// Composite Simpson with many even steps: an independent check, far slower.
double BruteForce(const ForecastCurve& curve, const RatioTrend& trend, double t1, double t2) {
  const int steps = 2'000'000;
  const double h = (t2 - t1) / steps;
  double sum = RatioRate(curve, trend, t1) + RatioRate(curve, trend, t2);
  for (int i = 1; i < steps; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * RatioRate(curve, trend, t1 + i * h);
  return sum * h / 3.0;
}

TEST(FitRatioTrend, RecoversExactTrends) {
  std::vector<double> t, gor, wor;
  for (int i = 0; i < 36; ++i) {
    t.push_back(i / 12.0);
    gor.push_back(0.8 * std::exp(0.3 * t.back()));
    wor.push_back(1.25);
  }
  const RatioTrend g = FitRatioTrend(t, gor, RatioModel::kLogLinear, 1.0);
  EXPECT_NEAR(g.c, std::log(0.8), 1e-13);
  EXPECT_NEAR(g.k, 0.3, 1e-13);
  EXPECT_EQ(g.n, 36);
  EXPECT_FALSE(g.kAtBound);
  EXPECT_NEAR(g.sse, 0.0, 1e-25);
  const RatioTrend w = FitRatioTrend(t, wor, RatioModel::kConstant, 1.0);
  EXPECT_NEAR(w.c, std::log(1.25), 1e-15);
  EXPECT_EQ(w.k, 0.0);
  EXPECT_TRUE(std::isnan(w.seK));
  // A growth steeper than the bound is held on it, and c fitted for it: the
  // mean of ln R - k t.
  const RatioTrend held = FitRatioTrend(t, gor, RatioModel::kLogLinear, 0.1);
  EXPECT_TRUE(held.kAtBound);
  EXPECT_EQ(held.k, 0.1);
  double mean = 0.0;
  for (std::size_t i = 0; i < t.size(); ++i) mean += std::log(gor[i]) - 0.1 * t[i];
  EXPECT_NEAR(held.c, mean / 36.0, 1e-14);
  EXPECT_TRUE(std::isnan(held.seK));
  // The bound holds a falling ratio as it holds a rising one: -0.1, and c
  // the mean of ln R + 0.1 t.
  std::vector<double> falling;
  for (const double ti : t) falling.push_back(0.8 * std::exp(-0.3 * ti));
  const RatioTrend down = FitRatioTrend(t, falling, RatioModel::kLogLinear, 0.1);
  EXPECT_TRUE(down.kAtBound);
  EXPECT_EQ(down.k, -0.1);
  mean = 0.0;
  for (std::size_t i = 0; i < t.size(); ++i) mean += std::log(falling[i]) + 0.1 * t[i];
  EXPECT_NEAR(down.c, mean / 36.0, 1e-14);
  EXPECT_TRUE(std::isnan(down.seK));
  // Too little to fit.
  EXPECT_EQ(FitRatioTrend(std::vector<double>{1.0}, std::vector<double>{2.0}, RatioModel::kLogLinear, 1.0).n, 0);
}

TEST(RatioVolume, ClosedForms) {
  // The exponential primary times a log-linear ratio: the integral of
  // q0 e^c e^((k - 1/a) t), q0 e^c (e^(g t2) - e^(g t1)) / g.
  RatioTrend trend;
  trend.c = std::log(1.5);
  trend.k = 0.25;
  const ForecastCurve exponential = Curve(1000.0, 2.0, 0.0);
  const double g = 0.25 - 0.5;
  const double closed = 1000.0 * 1.5 * (std::exp(g * 7.0) - std::exp(g * 0.5)) / g;
  EXPECT_NEAR(RatioVolume(exponential, trend, 0.5, 7.0), closed, 1e-12 * closed);
  // A growth equal to the decline: the integrand is constant.
  trend.k = 0.5;
  EXPECT_NEAR(RatioVolume(exponential, trend, 1.0, 3.0), 2.0 * 1000.0 * 1.5, 1e-9);
  // A constant ratio: exactly the ratio times the curve's volume.
  RatioTrend constant;
  constant.c = std::log(0.4);
  const ForecastCurve hyperbolic = Curve(800.0, 1.5, 0.9, 0.08);
  EXPECT_EQ(RatioVolume(hyperbolic, constant, 0.3, 40.0), std::exp(constant.c) * Volume(hyperbolic, 0.3, 40.0));
}

TEST(RatioVolume, HyperbolicAgainstIndependentQuadrature) {
  struct Case {
    const char* name;
    double b;
    std::optional<double> dmin;
    double k, t1, t2;
  } cases[] = {
      {"hyperbolic, growing ratio", 0.8, std::nullopt, 0.3, 0.0, 30.0},
      {"harmonic, falling ratio", 1.0, std::nullopt, -0.2, 2.0, 25.0},
      {"across the switch to dmin", 1.2, 0.1, 0.15, 0.5, 60.0},
      {"after the switch only", 1.2, 0.1, 0.15, 40.0, 60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = Curve(600.0, 1.2, c.b, c.dmin);
    RatioTrend trend;
    trend.c = std::log(2.0);
    trend.k = c.k;
    const double reference = BruteForce(curve, trend, c.t1, c.t2);
    EXPECT_NEAR(RatioVolume(curve, trend, c.t1, c.t2), reference, 1e-9 * reference);
  }
}

// A growing ratio held at its cap from the time it reaches it: R(t) is the
// trend before, the cap after; the volume is the trend's to that time and
// the cap times the curve's after it, against the independent quadrature.
// A falling ratio never reaches its cap.
TEST(RatioVolume, AGrowingRatioIsHeldAtItsCap) {
  RatioTrend trend;
  trend.c = std::log(0.5);
  trend.k = 0.3;
  trend.cap = 5.0;
  const double tCap = (std::log(5.0) - std::log(0.5)) / 0.3;
  EXPECT_NEAR(RatioCapTime(trend), tCap, 1e-15 * tCap);
  EXPECT_EQ(RatioAt(trend, 0.5 * tCap), std::exp(trend.c + trend.k * 0.5 * tCap));
  EXPECT_EQ(RatioAt(trend, tCap + 1.0), 5.0);
  const ForecastCurve curve = Curve(600.0, 1.2, 0.9, 0.05);
  for (const double t1 : {0.0, tCap + 2.0}) {
    SCOPED_TRACE(t1);
    const double reference = BruteForce(curve, trend, t1, 40.0);
    EXPECT_NEAR(RatioVolume(curve, trend, t1, 40.0), reference, 1e-9 * reference);
  }
  EXPECT_EQ(RatioVolume(curve, trend, tCap + 2.0, 40.0), 5.0 * Volume(curve, tCap + 2.0, 40.0));
  trend.k = -0.3;
  EXPECT_EQ(RatioCapTime(trend), std::numeric_limits<double>::infinity());
  EXPECT_EQ(RatioAt(trend, 100.0), std::exp(trend.c + trend.k * 100.0));
}

// Forecasts far past the data: a ratio growing over thousands of years, to
// the time of a rate limit of 1e-300, an integrand that overflows, a ratio
// falling to nothing. Each call ends within its bound of evaluations; where
// the volume is finite it is the independent quadrature's, and where the
// integrand is not finite the quadrature says it stopped short.
TEST(RatioVolume, BoundedWorkWhateverTheInput) {
  struct Case {
    const char* name;
    double b, k, t2;
    double referenceEnd;  // the independent quadrature's end; 0: the volume is not finite
  } cases[] = {
      {"a ratio growing over 3000 years", 2.0, 0.2, 3000.0, 3000.0},
      {"steep growth over a century", 0.5, 7.0, 100.0, 100.0},
      {"growing to the time of a 1e-300 limit", 2.0, 0.5, 1e300, 0.0},
      {"an integrand that overflows", 0.9, 5.0, 1e6, 0.0},
      // Past t = 50 the volume is below 1e-60 of the whole.
      {"a ratio falling to nothing", 1.5, -3.0, 1e12, 50.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = Curve(900.0, 0.4, c.b);
    RatioTrend trend;
    trend.c = std::log(1.2);
    trend.k = c.k;
    RatioQuadrature quadrature;
    const double volume = RatioVolume(curve, trend, 0.0, c.t2, &quadrature);
    // The pieces under way when the bound is reached end with a few more.
    EXPECT_LE(quadrature.evaluations, kMaxRatioEvaluations + 200);
    if (c.referenceEnd > 0.0) {
      const double reference = BruteForce(curve, trend, 0.0, c.referenceEnd);
      EXPECT_NEAR(volume, reference, 1e-9 * reference);
      EXPECT_EQ(quadrature.unresolved, 0.0);
    } else {
      EXPECT_FALSE(std::isfinite(volume)) << volume;
      EXPECT_NE(quadrature.unresolved, 0.0);
    }
  }
}

// A bound too small for the accuracy asked: the call stops at it and says
// how far it is from its aim, an estimate of the error it leaves.
TEST(RatioVolume, StopsAtItsBoundAndSaysSo) {
  const ForecastCurve curve = Curve(900.0, 0.4, 2.0);
  RatioTrend trend;
  trend.c = std::log(1.2);
  trend.k = 0.2;
  RatioQuadrature quadrature;
  quadrature.maxEvaluations = 2000;
  const double volume = RatioVolume(curve, trend, 0.0, 3000.0, &quadrature);
  EXPECT_LE(quadrature.evaluations, 2000 + 200);
  const double reference = BruteForce(curve, trend, 0.0, 3000.0);
  EXPECT_GT(quadrature.unresolved, kRatioRelativeTolerance * reference);
  EXPECT_LE(std::fabs(volume - reference), quadrature.unresolved);
  // Added up over calls.
  const std::int64_t first = quadrature.evaluations;
  RatioVolume(curve, trend, 0.0, 3000.0, &quadrature);
  EXPECT_EQ(quadrature.evaluations, 2 * first);
}

}  // namespace
}  // namespace declfit::forecast
