// The fit on hard wells, against the independent reference of
// reference_fit.h: steep declines, noise, outliers, shut-ins, ramp-ups,
// plateaus, workovers, short and long wells (hard_wells.h), and the wells
// that define no decline.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/robust/decline_fit.h"
#include "robust/hard_wells.h"
#include "robust/reference_fit.h"

namespace declfit::robust {
namespace {

using testing::HardWell;
using testing::ReferenceFit;
using testing::ReferenceFitResult;

constexpr Model kModels[] = {Model::kExponential, Model::kHyperbolic, Model::kHarmonic};

// The reference of one model: b held at 0 or 1, or free in [0, bMax].
ReferenceFitResult ReferenceOf(Model model, std::span<const double> t, std::span<const double> q, double bMax,
                               bool log = false) {
  switch (model) {
    case Model::kExponential:
      return ReferenceFit(t, q, 0.0, 0.0, log);
    case Model::kHarmonic:
      return ReferenceFit(t, q, 1.0, 1.0, log);
    case Model::kHyperbolic:
      break;
  }
  return ReferenceFit(t, q, 0.0, bMax, log);
}

// The sum of the squared rates after the first point: the sum of squares of
// a curve that keeps the first point and is zero after it.
double CollapseSse(std::span<const double> q) {
  double sum = 0;
  for (std::size_t i = 1; i < q.size(); ++i) sum += q[i] * q[i];
  return sum;
}

// Noise-free points of q0 (1 + b t / a)^(-1/b) at t = k / 12, k < n, with
// the rates rounded to `digits` significant digits as a table prints them.
std::vector<double> Rounded(double q0, double a, double b, int n, int digits, std::vector<double>& t) {
  std::vector<double> q;
  t.clear();
  for (int k = 0; k < n; ++k) {
    t.push_back(k / 12.0);
    const double exact = q0 * testing::Shape(t.back(), a, b);
    const double scale = std::pow(10.0, digits - 1 - std::floor(std::log10(exact)));
    q.push_back(std::round(exact * scale) / scale);
  }
  return q;
}

// Steep wells on which the hyperbolic fit used to collapse onto its first
// point (b -> 0 with a tiny a), and a steep exponential that used to fail:
// each fit reaches the reference, and the hyperbolic recovers the curve.
TEST(HardWells, SteepWellsReachTheOptimum) {
  struct Case {
    const char* name;
    double q0, decline, b;  // decline b / a per year: the rates fall as (1 + decline t)^(-1/b)
    int months;
  };
  const Case cases[] = {
      {"36 months, b 0.8, 160/yr", 1000, 160, 0.8, 36},
      {"36 months, b 0.8, 400/yr", 1000, 400, 0.8, 36},
      {"24 months, b 1.5, 1000/yr", 5e4, 1000, 1.5, 24},
      {"60 months, b 0.3, 100/yr", 20, 100, 0.3, 60},
      {"12 months, b 1.2, 250/yr", 3e5, 250, 1.2, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> t;
    const double a = c.b / c.decline;
    const std::vector<double> q = Rounded(c.q0, a, c.b, c.months, 4, t);
    const std::vector<FitResult> all = FitWell(ModelChoice::kAll, t, q, FitOptions{});
    for (const FitResult& r : all) {
      SCOPED_TRACE(std::string(ModelName(r.model)));
      ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
      const double reference = ReferenceOf(r.model, t, q, 2.0).sse;
      EXPECT_LE(r.sse, reference * (1 + 1e-6)) << "reference " << reference;
      EXPECT_LT(r.sse, CollapseSse(q) * (1 - 1e-6));
    }
    // The rates are rounded to four digits: the curve comes back to about that.
    EXPECT_NEAR(all[1].b, c.b, 1e-2 * c.b);
    EXPECT_NEAR(all[1].a, a, 1e-2 * a);
    EXPECT_NEAR(all[1].q0, c.q0, 1e-3 * c.q0);
  }

  // A steep exponential well has a finite optimum, found.
  const std::vector<double> t{0, 1 / 12.0, 2 / 12.0, 3 / 12.0, 4 / 12.0, 5 / 12.0, 6 / 12.0, 7 / 12.0};
  const std::vector<double> q{1000, 35.86, 15.76, 9.639, 6.779, 5.153, 4.115, 3.401};
  const FitResult r = FitModel(Model::kExponential, t, q, FitOptions{});
  ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
  EXPECT_NEAR(r.q0, 999.98, 0.01);
  EXPECT_NEAR(r.a, 0.02527, 1e-5);
  EXPECT_LE(r.sse, ReferenceOf(Model::kExponential, t, q, 2.0).sse * (1 + 1e-9));
}

// Every generated well, every model: an ok fit reaches the reference (to
// 1 + 1e-6), no exponential fails where the reference finds a finite
// optimum, no ok fit collapses onto the first point, and the hyperbolic fit
// is no worse than the exponential and the harmonic ones, whether fitted
// alone or with them.
TEST(HardWells, FitsReachTheReferenceAndNest) {
  constexpr int kWells = 60;
  int fits = 0;
  for (int i = 0; i < kWells; ++i) {
    const HardWell well = testing::MakeHardWell(19, i);
    SCOPED_TRACE(well.name);
    if (well.t.size() < 3) continue;
    const std::vector<FitResult> all = FitWell(ModelChoice::kAll, well.t, well.q, FitOptions{});
    ASSERT_EQ(all.size(), 3u);
    for (const FitResult& r : all) {
      SCOPED_TRACE(std::string(ModelName(r.model)));
      const ReferenceFitResult reference = ReferenceOf(r.model, well.t, well.q, 2.0);
      if (r.model == Model::kExponential && reference.interior) {
        EXPECT_EQ(r.status, FitStatus::kOk) << r.reason;
      }
      if (r.status != FitStatus::kOk) continue;
      ++fits;
      EXPECT_LE(r.sse, reference.sse * (1 + 1e-6)) << "reference " << reference.sse << " at a " << reference.a
                                                   << ", b " << reference.b;
      EXPECT_LT(r.sse, CollapseSse(well.q) * (1 - 1e-6));
      EXPECT_LE(r.b, 2.0);
      EXPECT_GE(r.b, 0.0);
    }
    const FitResult& exponential = all[0];
    const FitResult& hyperbolic = all[1];
    const FitResult& harmonic = all[2];
    const FitResult alone = FitModel(Model::kHyperbolic, well.t, well.q, FitOptions{});
    for (const FitResult* h : {&hyperbolic, &alone}) {
      if (exponential.status == FitStatus::kOk) {
        ASSERT_EQ(h->status, FitStatus::kOk) << h->reason;
        EXPECT_LE(h->sse, exponential.sse * (1 + 1e-9));
      }
      if (harmonic.status == FitStatus::kOk) {
        ASSERT_EQ(h->status, FitStatus::kOk) << h->reason;
        EXPECT_LE(h->sse, harmonic.sse * (1 + 1e-9));
      }
    }
  }
  EXPECT_GT(fits, 2 * kWells);
}


// Daily wells with an early steep transient over a slow tail
// (MakeTransientWell), each model fitted alone and all three together: at
// least 99.9 % of the ok fits reach the reference to 1 + 1e-6, and none is
// above it by more than 1 %. (The first solution of such a well is often an
// interior one in the basin of the tail, which no rule of its own marks.)
TEST(HardWells, TransientWellsReachTheReference) {
  constexpr int kWells = 24;
  int fits = 0, within = 0;
  double worst = 0.0;
  std::string worstName;
  for (int i = 0; i < kWells; ++i) {
    const HardWell well = testing::MakeTransientWell(29, i);
    SCOPED_TRACE(well.name);
    const std::vector<FitResult> all = FitWell(ModelChoice::kAll, well.t, well.q, FitOptions{});
    ASSERT_EQ(all.size(), 3u);
    std::vector<FitResult> fitted = all;
    fitted.push_back(FitModel(Model::kHyperbolic, well.t, well.q, FitOptions{}));
    double references[3];
    for (int m = 0; m < 3; ++m) references[m] = ReferenceOf(kModels[m], well.t, well.q, 2.0).sse;
    for (const FitResult& r : fitted) {
      SCOPED_TRACE(std::string(ModelName(r.model)));
      ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
      ++fits;
      const double reference = references[static_cast<int>(r.model)];  // kModels' order
      const double excess = r.sse / reference - 1.0;
      if (excess <= 1e-6) ++within;
      if (excess > worst) worst = excess, worstName = well.name + ", " + std::string(ModelName(r.model));
      EXPECT_LE(excess, 0.01) << "reference " << reference << ", fit " << r.sse << " at a " << r.a << ", b " << r.b;
    }
  }
  EXPECT_GE(within, 0.999 * fits) << within << " of " << fits << "; worst " << worst << " (" << worstName << ")";
}

// Points that define no decline fail, with their reason, for every model
// and for the choice of the best.
TEST(HardWells, PointsThatDefineNoDeclineFail) {
  struct Case {
    const char* name;
    std::vector<double> t, q;
    const char* reason[3];  // exponential, hyperbolic, harmonic: the start of the reason; "" for ok
  };
  constexpr const char* kNoDecline = "no decline after the peak";
  const Case cases[] = {
      {"rising rates", {0, 1, 2, 3, 4, 5}, {100, 110, 120, 130, 140, 150}, {kNoDecline, kNoDecline, kNoDecline}},
      {"flat rates", {0, 1, 2, 3, 4, 5}, {100, 100, 100, 100, 100, 100}, {kNoDecline, kNoDecline, kNoDecline}},
      {"a drop, then rates back above the start", {0, 1, 2, 3, 4, 5}, {100, 20, 90, 110, 120, 130},
       {kNoDecline, kNoDecline, kNoDecline}},
      {"one time", {2, 2, 2, 2, 2}, {100, 90, 80, 70, 60},
       {"the fitted points share one time", "the fitted points share one time", "the fitted points share one time"}},
      {"two times", {0, 0, 0, 1, 1, 1}, {100, 98, 102, 50, 49, 51}, {"", "fewer distinct times than coefficients", ""}},
      {"two points", {0, 1}, {100, 50}, {"", "fewer points than coefficients", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int m = 0; m < 3; ++m) {
      SCOPED_TRACE(std::string(ModelName(kModels[m])));
      const FitResult r = FitModel(kModels[m], c.t, c.q, FitOptions{});
      if (c.reason[m][0] == '\0') {
        EXPECT_EQ(r.status, FitStatus::kOk) << r.reason;
        continue;
      }
      EXPECT_EQ(r.status, FitStatus::kFailed);
      EXPECT_EQ(r.reason.rfind(c.reason[m], 0), 0u) << r.reason;
    }
    const std::vector<FitResult> best = FitWell(ModelChoice::kBest, c.t, c.q, FitOptions{});
    ASSERT_EQ(best.size(), 1u);
    const bool anyOk = c.reason[0][0] == '\0';
    EXPECT_EQ(best[0].status, anyOk ? FitStatus::kOk : FitStatus::kFailed) << best[0].reason;
    // A reason every model shares is given once.
    if (!anyOk) {
      EXPECT_EQ(best[0].reason.rfind(c.reason[1], 0), 0u) << best[0].reason;
    }
  }
}

// With b_max below 1 no row breaks the bound: the harmonic curve (b = 1)
// fails alone and in "all", and "best" never chooses it.
TEST(HardWells, NoRowBreaksTheBoundOfB) {
  std::mt19937_64 rng(5);
  std::normal_distribution<double> normal(0.0, 0.03);
  std::vector<double> t, q;
  for (int k = 0; k < 120; ++k) {
    t.push_back(k / 12.0);
    q.push_back(900 / (1 + t.back() / 0.7) * std::exp(normal(rng)));
  }
  FitOptions options;
  options.bMax = 0.5;
  const FitResult harmonic = FitModel(Model::kHarmonic, t, q, options);
  EXPECT_EQ(harmonic.status, FitStatus::kFailed);
  EXPECT_EQ(harmonic.reason, "the harmonic curve has b = 1, above the bound of b");
  const std::vector<FitResult> all = FitWell(ModelChoice::kAll, t, q, options);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].status, FitStatus::kFailed);
  for (const FitResult& r : FitWell(ModelChoice::kBest, t, q, options)) {
    EXPECT_EQ(r.status, FitStatus::kOk);
    EXPECT_NE(r.model, Model::kHarmonic);
    EXPECT_LE(r.b, 0.5);
  }
  // With the bound at 1 the same well chooses the harmonic curve.
  options.bMax = 1.0;
  EXPECT_EQ(FitWell(ModelChoice::kBest, t, q, options)[0].model, Model::kHarmonic);
}

// Rates scaled by 1e-200 and 1e200: r2 and the choice of model do not move,
// AICc moves by 2 n ln(scale), rmse in proportion; an sse beyond the doubles
// is NaN with its note, never 0 or infinity. Log residuals do not see the
// scale at all.
TEST(HardWells, StatisticsHoldAtEveryScale) {
  const HardWell well = testing::MakeHardWell(7, 3);
  for (const Residuals residuals : {Residuals::kRate, Residuals::kLog}) {
    SCOPED_TRACE(std::string(ResidualsName(residuals)));
    FitOptions options;
    options.residuals = residuals;
    const std::vector<FitResult> base = FitWell(ModelChoice::kAll, well.t, well.q, options);
    const Model chosen = FitWell(ModelChoice::kBest, well.t, well.q, options)[0].model;
    const double n = static_cast<double>(well.t.size());
    for (const double scale : {1e-200, 1e200}) {
      SCOPED_TRACE(scale);
      std::vector<double> q = well.q;
      for (double& v : q) v *= scale;
      const std::vector<FitResult> all = FitWell(ModelChoice::kAll, well.t, q, options);
      const bool log = residuals == Residuals::kLog;
      for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(std::string(ModelName(kModels[m])));
        const FitResult& r = all[m];
        ASSERT_EQ(r.status, base[m].status) << r.reason;
        if (r.status != FitStatus::kOk) continue;
        EXPECT_NEAR(r.r2, base[m].r2, 1e-9);
        const double shift = log ? 0.0 : 2 * n * std::log(scale);
        EXPECT_NEAR(r.aicc, base[m].aicc + shift, 1e-9 * std::fabs(shift) + 1e-6);
        EXPECT_NEAR(r.rmse / (log ? 1.0 : scale), base[m].rmse, 1e-6 * base[m].rmse);
        if (log) {
          EXPECT_NEAR(r.sse, base[m].sse, 1e-6 * base[m].sse);
        } else {
          EXPECT_TRUE(std::isnan(r.sse));
          EXPECT_NE(r.reason.find("sse beyond the range of doubles"), std::string::npos) << r.reason;
        }
        EXPECT_NEAR(r.q0 / scale, base[m].q0, 1e-6 * base[m].q0);
      }
      EXPECT_EQ(FitWell(ModelChoice::kBest, well.t, q, options)[0].model, chosen);
    }
  }
}

// A b held on its bound is not estimated: AICc counts two coefficients.
TEST(HardWells, AiccCountsTheEstimatedCoefficients) {
  std::vector<double> t, q;
  for (int k = 0; k < 60; ++k) {
    t.push_back(k / 12.0);
    q.push_back(1000 * testing::Shape(t.back(), 0.1, 3.0) * (1 + 0.01 * std::sin(k)));
  }
  const FitResult r = FitModel(Model::kHyperbolic, t, q, FitOptions{});
  ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
  ASSERT_EQ(r.bBound, BoundHit::kUpper);
  EXPECT_EQ(r.fittedCoefficients, 2);
  const double n = static_cast<double>(t.size());
  EXPECT_NEAR(r.aicc, n * std::log(r.sse / n) + 4.0 + 12.0 / (n - 3.0), 1e-9 * std::fabs(r.aicc));
}

// A solution whose b ends on a bound is suspect, however good it looks: a
// hyperbolic fit given the well's special cases solves from their solutions
// and then from the profile's two best starts, even when a special case's
// start gives a usable solution no worse than the special cases; fitted
// alone, it first fits those special cases itself, whose iterations and
// starts count in its own, and ends where the fit given them ends.
TEST(HardWells, ASolutionOnABoundOfBIsRestartedFromTheProfile) {
  struct Case {
    const char* name;
    double a, b;  // the curve, b above or at the bound of 2
  };
  const Case cases[] = {{"b 3, a 0.1 years", 0.1, 3.0}, {"b 2.6, a 0.4 years", 0.4, 2.6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> t, q;
    for (int k = 0; k < 60; ++k) {
      t.push_back(k / 12.0);
      q.push_back(1000 * testing::Shape(t.back(), c.a, c.b) * (1 + 0.01 * std::sin(k)));
    }
    const std::vector<FitResult> all = FitWell(ModelChoice::kAll, t, q, FitOptions{});
    ASSERT_EQ(all[1].status, FitStatus::kOk) << all[1].reason;
    ASSERT_EQ(all[1].bBound, BoundHit::kUpper);
    ASSERT_EQ(all[0].status, FitStatus::kOk);
    ASSERT_EQ(all[2].status, FitStatus::kOk);
    // The first start, the exponential's and the harmonic's solutions, the
    // profile's two best starts.
    EXPECT_GE(all[1].starts, 5);
    const FitResult alone = FitModel(Model::kHyperbolic, t, q, FitOptions{});
    EXPECT_EQ(alone.iterations, all[0].iterations + all[1].iterations + all[2].iterations);
    EXPECT_EQ(alone.starts, all[0].starts + all[1].starts + all[2].starts);
    EXPECT_EQ(alone.sse, all[1].sse);
  }
}

// Wells with multiplicative noise: hyperbolic declines with 30 % log-normal
// noise on 120 months.
std::vector<HardWell> MultiplicativeWells(int count, double sigma, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<HardWell> wells;
  for (int i = 0; i < count; ++i) {
    HardWell w;
    w.truth.q0 = 1000;
    w.truth.b = 0.2 + 1.3 * u(rng);
    w.truth.a = w.truth.b / (0.5 + 4.5 * u(rng));
    w.truth.noise = sigma;
    for (int k = 0; k < 120; ++k) {
      w.t.push_back(k / 12.0);
      w.q.push_back(testing::TruthRate(w.truth, w.t.back()) * std::exp(sigma * normal(rng)));
    }
    wells.push_back(w);
  }
  return wells;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// On multiplicative noise, log residuals recover b and the initial decline
// 1 / a better than rate residuals: their median errors are at most 0.8
// times those of rate residuals.
TEST(HardWells, LogResidualsRecoverMultiplicativeNoiseBetter) {
  std::vector<double> errors[2][2];  // [rate, log][b, decline]
  for (const HardWell& w : MultiplicativeWells(40, 0.3, 41)) {
    for (int s = 0; s < 2; ++s) {
      FitOptions options;
      options.residuals = s == 0 ? Residuals::kRate : Residuals::kLog;
      const FitResult r = FitModel(Model::kHyperbolic, w.t, w.q, options);
      ASSERT_EQ(r.status, FitStatus::kOk) << r.reason;
      errors[s][0].push_back(std::fabs(r.b - w.truth.b));
      errors[s][1].push_back(std::fabs(w.truth.a / r.a - 1));
    }
  }
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c == 0 ? "b" : "decline");
    const double rate = Median(errors[0][c]), log = Median(errors[1][c]);
    EXPECT_LE(log, 0.8 * rate) << "rate " << rate << ", log " << log;
  }
}

// The standard errors of log residuals against a parametric bootstrap: new
// rates from the fitted curve with log-normal noise of the fit's own size,
// refitted; the median ratio of the standard error to the bootstrap's
// standard deviation, over the wells and coefficients, lies in [0.8, 1.25].
TEST(HardWells, LogStandardErrorsMatchAParametricBootstrap) {
  constexpr int kDraws = 80;
  std::mt19937_64 rng(77);
  std::normal_distribution<double> normal(0.0, 1.0);
  FitOptions options;
  options.residuals = Residuals::kLog;
  std::vector<double> ratios;
  for (const HardWell& w : MultiplicativeWells(6, 0.15, 43)) {
    const FitResult fit = FitModel(Model::kHyperbolic, w.t, w.q, options);
    ASSERT_EQ(fit.status, FitStatus::kOk) << fit.reason;
    if (fit.bBound != BoundHit::kNone) continue;
    const double n = static_cast<double>(w.t.size());
    const double sigma = std::sqrt(fit.sse / (n - 3));
    std::vector<double> draws[3];
    for (int d = 0; d < kDraws; ++d) {
      std::vector<double> q;
      for (const double t : w.t) q.push_back(fit.q0 * testing::Shape(t, fit.a, fit.b) * std::exp(sigma * normal(rng)));
      const FitResult r = FitModel(Model::kHyperbolic, w.t, q, options);
      if (r.status != FitStatus::kOk) continue;
      draws[0].push_back(r.q0);
      draws[1].push_back(r.a);
      draws[2].push_back(r.b);
    }
    const double se[3] = {fit.seQ0, fit.seA, fit.seB};
    for (int c = 0; c < 3; ++c) {
      double mean = 0, var = 0;
      for (const double v : draws[c]) mean += v;
      mean /= static_cast<double>(draws[c].size());
      for (const double v : draws[c]) var += (v - mean) * (v - mean);
      var /= static_cast<double>(draws[c].size() - 1);
      ratios.push_back(se[c] / std::sqrt(var));
    }
  }
  ASSERT_GE(ratios.size(), 12u);
  const double median = Median(ratios);
  EXPECT_GE(median, 0.8);
  EXPECT_LE(median, 1.25);
}


// A solver stopped by its iteration count is continued, and a stop at a
// stationary point is ok; every ok fit still reaches the reference, however
// small the budget of iterations.
TEST(HardWells, OkFollowsTheOptimumNotTheIterationCount) {
  for (const int budget : {3, 6, 10}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    FitOptions options;
    options.maxIterations = budget;
    int ok = 0;
    for (int i = 0; i < 30; ++i) {
      const HardWell well = testing::MakeHardWell(11, i);
      SCOPED_TRACE(well.name);
      const FitResult r = FitModel(Model::kExponential, well.t, well.q, options);
      if (r.status != FitStatus::kOk) continue;
      ++ok;
      const double reference = ReferenceOf(Model::kExponential, well.t, well.q, 2.0).sse;
      EXPECT_LE(r.sse, reference * (1 + 1e-6)) << "reference " << reference;
    }
    EXPECT_GT(ok, 0);
  }
}

}  // namespace
}  // namespace declfit::robust
