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

}  // namespace
}  // namespace declfit::robust
