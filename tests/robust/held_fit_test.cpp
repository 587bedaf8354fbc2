// Coefficients held at a value: the others fitted to exact data come back to
// the truth, the held one is returned exactly, has no standard error and is
// not counted in k.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/robust/decline_fit.h"

namespace declfit::robust {
namespace {

// q0 (1 + b t / a)^(-1/b) at 40 monthly points, t in years; b = 0 the
// exponential q0 exp(-t / a).
struct Exact {
  std::vector<double> t, q;
  Exact(double q0, double a, double b) {
    for (int k = 0; k < 40; ++k) {
      t.push_back(k / 12.0);
      q.push_back(b == 0.0 ? q0 * std::exp(-t.back() / a) : q0 * std::pow(1.0 + b * t.back() / a, -1.0 / b));
    }
  }
};

TEST(HeldCoefficients, TheOthersAreFittedAndTheHeldOneIsExact) {
  const Exact w(800.0, 1.7, 0.6);
  struct Case {
    const char* name;
    std::optional<double> b, a;
    int k;
  } cases[] = {{"b held", 0.6, std::nullopt, 2}, {"a held", std::nullopt, 1.7, 2}, {"both held", 0.6, 1.7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FitOptions options;
    options.heldB = c.b;
    options.heldA = c.a;
    const FitResult r = FitModel(Model::kHyperbolic, w.t, w.q, options);
    ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
    EXPECT_NEAR(r.q0, 800.0, 1e-6);
    EXPECT_NEAR(r.a, 1.7, 1e-8);
    EXPECT_NEAR(r.b, 0.6, 1e-8);
    if (c.b) {
      EXPECT_EQ(r.b, 0.6);
    }
    if (c.a) {
      EXPECT_EQ(r.a, 1.7);
    }
    EXPECT_EQ(std::isnan(r.seB), c.b.has_value());
    EXPECT_EQ(std::isnan(r.seA), c.a.has_value());
    EXPECT_FALSE(std::isnan(r.seQ0));
    EXPECT_EQ(r.fittedCoefficients, c.k);
    EXPECT_EQ(r.bBound, BoundHit::kNone);
    const double n = 40.0;
    EXPECT_DOUBLE_EQ(r.aicc, n * std::log(r.sse / n) + 2.0 * c.k + 2.0 * c.k * (c.k + 1) / (n - c.k - 1));
  }
}

TEST(HeldCoefficients, AHeldBAboveBMaxIsHeldNotBounded) {
  const Exact w(500.0, 0.8, 2.5);
  FitOptions options;
  options.heldB = 2.5;
  const FitResult r = FitModel(Model::kHyperbolic, w.t, w.q, options);
  ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
  EXPECT_EQ(r.b, 2.5);
  EXPECT_EQ(r.bBound, BoundHit::kNone);
  EXPECT_NEAR(r.a, 0.8, 1e-8);
}

TEST(HeldCoefficients, AHeldAAppliesToEveryCurveAndBOnlyToTheHyperbolic) {
  const Exact w(300.0, 2.0, 0.0);
  FitOptions options;
  options.heldA = 2.0;
  options.heldB = 0.5;
  const FitResult e = FitModel(Model::kExponential, w.t, w.q, options);
  ASSERT_EQ(e.status, FitStatus::kOk) << e.reason;
  EXPECT_EQ(e.a, 2.0);
  EXPECT_EQ(e.b, 0.0);
  EXPECT_EQ(e.fittedCoefficients, 1);
  EXPECT_NEAR(e.q0, 300.0, 1e-6);
}

// A held a far outside what a well can have (an infinity, or 1 / di of a
// huge di) makes the solver fail; the reason is in fixed words, never the
// solver's own message, which names parameter blocks by their addresses and
// would make a row's bytes differ from run to run.
TEST(HeldCoefficients, AFailedSolveGivesAReasonInFixedWords) {
  const Exact w(800.0, 1.7, 0.6);
  for (const double a : {std::numeric_limits<double>::infinity(), 1e-308, 4.9e-324, 1e308}) {
    SCOPED_TRACE(a);
    FitOptions options;
    options.heldA = a;
    for (const Model model : {Model::kExponential, Model::kHyperbolic, Model::kHarmonic}) {
      const FitResult r = FitModel(model, w.t, w.q, options);
      if (r.status == FitStatus::kOk) continue;
      SCOPED_TRACE(r.reason);
      EXPECT_EQ(r.reason.find('\n'), std::string::npos);
      EXPECT_EQ(r.reason.find("0x"), std::string::npos);
      EXPECT_EQ(r.reason.find("Parameter"), std::string::npos);
      EXPECT_EQ(r.reason.find("Terminating"), std::string::npos);
      // Two fits of one well give one reason.
      EXPECT_EQ(r.reason, FitModel(model, w.t, w.q, options).reason);
    }
  }
}

}  // namespace
}  // namespace declfit::robust
