// The closed-form curves: reference reserves, quadrature of the rate, the
// switch to the terminal decline, derivatives, the b -> 0 and b -> 1 limits,
// the fitted curves' own values, and every error.
#include "declfit/forecast/arps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "forecast/reference_curve.h"
#include "declfit/models/decline.h"
#include "support/bits.h"

namespace declfit::forecast {
namespace {

using testing::NearHarmonicReference;
using testing::QuadratureCumulative;
using testing::ReferenceCurve;
using testing::SmallBReference;
using testing::UlpsFrom;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ForecastCurve MakeCurve(double q0, double a, double b, std::optional<double> dmin = {}) {
  Result<ForecastCurve> curve = MakeForecastCurve({q0, a, b}, dmin);
  if (!curve) {
    ADD_FAILURE() << "no curve: " << ErrorMessage(curve.error());
    return MakeForecastCurve({1.0, 1.0, 0.0}).value();
  }
  return std::move(curve).value();
}

// A few ulps per unit of |ln(q / q0)|, the condition of the curve's
// exponential in its arguments, and at least a few.
double UlpBudget(long double logDrop) { return 4.0 * (1.0 + static_cast<double>(std::fabs(logDrop))); }

// The reference values of the three named curves: q0 = 1000 per month,
// a = 8 months, limit 5 per month.
TEST(ArpsCurve, ReferenceReserves) {
  struct Case {
    std::string name;
    double b;
    double tLimit;
    double eur;
    double np37;
  };
  const Case cases[] = {
      {"exponential", 0.0, 42.38653893238429, 7960.0, 7921.570759713425},
      {"hyperbolic b=0.5", 0.5, 210.27416997969522, 14868.629150101524, 11169.811320754718},
      {"harmonic", 1.0, 1592.0, 42386.53893238429, 13817.767584723872},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = MakeCurve(1000.0, 8.0, c.b);
    EXPECT_LE(UlpsFrom(c.tLimit, TimeToRate(curve, 5.0)), 2.0);
    EXPECT_LE(UlpsFrom(c.np37, Cumulative(curve, 37.0)), 2.0);
    const Result<ReserveEstimate> reserves = Reserves(curve, {.qLimit = 5.0, .horizon = {}});
    ASSERT_TRUE(reserves.ok());
    EXPECT_LE(UlpsFrom(c.tLimit, reserves.value().tEnd), 2.0);
    EXPECT_LE(UlpsFrom(c.eur, reserves.value().eur), 2.0);
    EXPECT_LE(UlpsFrom(5.0, Rate(curve, reserves.value().tEnd)), 4.0);
  }
}

// Other exponents, and terminal declines reached before, between and after
// the times checked: the closed forms against quadrature of the textbook rate.
struct CurveCase {
  std::string name;
  double q0, a, b;
  std::optional<double> dmin;
};

const CurveCase kCurveCases[] = {
    {"exponential", 1000.0, 8.0, 0.0, {}},
    {"b=0.1", 1000.0, 8.0, 0.1, {}},
    {"b=0.3, a in days", 250.0, 200.0, 0.3, {}},
    {"b=0.8", 1000.0, 8.0, 0.8, {}},
    {"harmonic", 1000.0, 8.0, 1.0, {}},
    {"b=1.2", 40.0, 3.0, 1.2, {}},
    {"b=2", 1000.0, 8.0, 2.0, {}},
    // t* = (1/dmin - a) / b: 30.9, 20, 106.7 and 792 months. The first has
    // a dmin = 0.9657, where 1 - a dmin cancels: the rounding of the product
    // 8.7 * 0.111, divided by b = 0.01, would cost q* some 40 ulps.
    {"modified b=0.01, switch at 30.9", 1000.0, 8.7, 0.01, 0.111},
    {"modified b=0.5, switch at 20", 1000.0, 8.0, 0.5, 1.0 / 18.0},
    {"modified b=0.9, switch at 106.7", 1000.0, 8.0, 0.9, 0.01},
    {"modified b=1.5, switch at 792", 1000.0, 8.0, 1.5, 0.0008},
    {"exponential with dmin never switches", 1000.0, 8.0, 0.0, 0.01},
};

ReferenceCurve Reference(const CurveCase& c) {
  return {c.q0, c.a, c.b, c.dmin.value_or(0.0)};
}

TEST(ArpsCurve, AgainstQuadratureAndTextbookForms) {
  for (const CurveCase& c : kCurveCases) {
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = MakeCurve(c.q0, c.a, c.b, c.dmin);
    const ReferenceCurve reference = Reference(c);
    for (const double t : {1e-9, 0.25, 5.0, 37.0, 150.0, 1200.0}) {
      SCOPED_TRACE("t = " + std::to_string(t));
      const long double q = reference.Rate(t);
      EXPECT_LE(UlpsFrom(q, Rate(curve, t)), UlpBudget(std::log(q / c.q0)));
      const long double np = QuadratureCumulative(reference, t);
      EXPECT_NEAR(static_cast<double>(np), Cumulative(curve, t), 1e-13 * static_cast<double>(np));
      // The time back to that rate, against the textbook inverse.
      const long double tBack =
          reference.Switches(t)
              ? reference.SwitchTime() + std::log(reference.SwitchRate() / q) / reference.dmin
          : c.b == 0.0 ? c.a * std::log(c.q0 / q)
                       : c.a / c.b * (std::pow(c.q0 / q, static_cast<long double>(c.b)) - 1);
      // The rounding of q alone moves the time by about ulp(q) / (q D).
      EXPECT_NEAR(static_cast<double>(tBack), TimeToRate(curve, static_cast<double>(q)),
                  1e-13 * t + 4e-16 / NominalDecline(curve, t));
    }
  }
}

TEST(ArpsCurve, TotalVolumeWithoutEnd) {
  for (const CurveCase& c : kCurveCases) {
    if (c.b >= 1.0 && !c.dmin) continue;
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = MakeCurve(c.q0, c.a, c.b, c.dmin);
    const ReferenceCurve r = Reference(c);
    // q0 a / (1 - b), or the volume to the switch and q* / dmin after it.
    const long double total =
        curve.switchPoint()
            ? QuadratureCumulative(r, r.SwitchTime()) + r.SwitchRate() / r.dmin
            : r.q0 * r.a / (1 - r.b);
    EXPECT_NEAR(static_cast<double>(total), Cumulative(curve, kInf),
                1e-13 * static_cast<double>(total));
    const Result<ReserveEstimate> reserves = Reserves(curve, {});
    ASSERT_TRUE(reserves.ok());
    EXPECT_EQ(kInf, reserves.value().tEnd);
    EXPECT_SAME_BITS(Cumulative(curve, kInf), reserves.value().eur);
    EXPECT_SAME_BITS(0.0, Rate(curve, kInf));
  }
}

TEST(ArpsCurve, SwitchToTerminalDecline) {
  for (const CurveCase& c : kCurveCases) {
    if (!c.dmin || c.b == 0.0) continue;
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = MakeCurve(c.q0, c.a, c.b, c.dmin);
    const ReferenceCurve r = Reference(c);
    const double dmin = *c.dmin;
    ASSERT_TRUE(curve.switchPoint());
    const SwitchPoint s = *curve.switchPoint();
    EXPECT_LE(UlpsFrom(r.SwitchTime(), s.t), 4.0);
    EXPECT_LE(UlpsFrom(r.SwitchRate(), s.q), UlpBudget(std::log(r.SwitchRate() / r.q0)));
    EXPECT_NEAR(static_cast<double>(QuadratureCumulative(r, r.SwitchTime())), s.np, 1e-13 * s.np);

    // At the switch, the terminal branch starts from the switch point itself;
    // one ulp before it, the hyperbolic branch meets it within rounding.
    const double before = std::nextafter(s.t, 0.0);
    EXPECT_SAME_BITS(s.q, Rate(curve, s.t));
    EXPECT_SAME_BITS(s.np, Cumulative(curve, s.t));
    EXPECT_SAME_BITS(dmin, NominalDecline(curve, s.t));
    EXPECT_LE(UlpsFrom(s.q, Rate(curve, before)), UlpBudget(std::log(s.q / c.q0)));
    EXPECT_LE(UlpsFrom(s.np, Cumulative(curve, before)), 4.0);
    EXPECT_LE(UlpsFrom(dmin, NominalDecline(curve, before)), 4.0);
    EXPECT_GT(NominalDecline(curve, 0.5 * s.t), dmin);
    // The rounding of q alone moves the time by about ulp(q) / (q dmin).
    EXPECT_NEAR(s.t, TimeToRate(curve, s.q), 1e-15 * s.t + 4e-16 / dmin);

    // After it: exponential at dmin from the switch point.
    const double later = s.t + 30.0;
    EXPECT_SAME_BITS(dmin, NominalDecline(curve, later));
    EXPECT_LE(UlpsFrom(s.q * std::exp(-30.0L * dmin), Rate(curve, later)), 8.0);
    EXPECT_LE(UlpsFrom(s.np + s.q * -std::expm1(-30.0L * dmin) / dmin, Cumulative(curve, later)),
              4.0);
    EXPECT_NEAR(later, TimeToRate(curve, Rate(curve, later)), 1e-15 * later + 4e-16 / dmin);
  }
}

// dNp/dt = q and -d ln q / dt = D, by central differences, on both sides of
// every switch and across b = 0 ... 2.
TEST(ArpsCurve, DerivativesByCentralDifferences) {
  std::vector<CurveCase> cases(std::begin(kCurveCases), std::end(kCurveCases));
  for (const double b : {1e-8, 0.5, 1.0 - 1e-9, 1.0 + 1e-9, 1.5}) {
    cases.push_back({"b=" + std::to_string(b), 500.0, 4.0, b, {}});
  }
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = MakeCurve(c.q0, c.a, c.b, c.dmin);
    for (const double t : {1.0, 10.0, 19.0, 21.0, 100.0, 110.0, 700.0, 900.0}) {
      SCOPED_TRACE("t = " + std::to_string(t));
      const double h = 1e-4 * c.a;
      const double slope = (Cumulative(curve, t + h) - Cumulative(curve, t - h)) / (2 * h);
      // Truncation error, and the rounding of Np magnified by 1 / h.
      const double tolerance = 1e-7 * Rate(curve, t) + 1e-15 * Cumulative(curve, t) / h;
      EXPECT_NEAR(Rate(curve, t), slope, tolerance);
      const double logSlope =
          (std::log(Rate(curve, t + h)) - std::log(Rate(curve, t - h))) / (2 * h);
      EXPECT_NEAR(NominalDecline(curve, t), -logSlope, 1e-6 * NominalDecline(curve, t));
    }
  }
}

// As b -> 0 the hyperbolic forms meet the series of their limit to a few
// ulps; once b (t/a)^2 is below the rounding, they meet the exponential.
TEST(ArpsCurve, ExponentialLimit) {
  const double q0 = 1000.0, a = 8.0;
  const ForecastCurve exponential = MakeCurve(q0, a, 0.0);
  for (const double b : {1e-6, 1e-10, 1e-13, 1e-16, 1e-20, 1e-29, 1e-31, 1e-100, 1e-300, 5e-324}) {
    SCOPED_TRACE("b = " + std::to_string(b) + " (" + declfit::testing::HexFloat(b) + ")");
    const ForecastCurve curve = MakeCurve(q0, a, b);
    const SmallBReference reference{q0, a, b};
    for (const double t : {1e-6, 0.5, 8.0, 40.0, 300.0}) {
      SCOPED_TRACE("t = " + std::to_string(t));
      const long double q = reference.Rate(t);
      const double budget = UlpBudget(std::log(q / q0));
      EXPECT_LE(UlpsFrom(q, Rate(curve, t)), budget);
      EXPECT_LE(UlpsFrom(reference.Cumulative(t), Cumulative(curve, t)), 4.0);
      if (b <= 1e-20) {
        EXPECT_LE(UlpsFrom(Rate(exponential, t), Rate(curve, t)), budget);
        EXPECT_LE(UlpsFrom(Cumulative(exponential, t), Cumulative(curve, t)), 4.0);
      }
    }
    for (const double qLimit : {999.0, 5.0, 1e-3}) {
      SCOPED_TRACE("qLimit = " + std::to_string(qLimit));
      EXPECT_LE(UlpsFrom(reference.TimeToRate(qLimit), TimeToRate(curve, qLimit)), 4.0);
      if (b <= 1e-20) {
        EXPECT_LE(UlpsFrom(TimeToRate(exponential, qLimit), TimeToRate(curve, qLimit)), 4.0);
      }
    }
  }
}

// As b -> 1, from both sides: the series of the limit to a few ulps, and the
// harmonic curve itself for b one ulp from 1.
TEST(ArpsCurve, HarmonicLimit) {
  const double q0 = 1000.0, a = 8.0;
  const ForecastCurve harmonic = MakeCurve(q0, a, 1.0);
  for (const double gap : {1e-3, 1e-6, 1e-9, 1e-12, 1e-15, 0x1p-52}) {
    for (const double b : {1.0 - gap, 1.0 + gap}) {
      SCOPED_TRACE("b = 1 " + std::string(b < 1.0 ? "- " : "+ ") + declfit::testing::HexFloat(gap));
      const ForecastCurve curve = MakeCurve(q0, a, b);
      const NearHarmonicReference reference{q0, a, b};
      for (const double t : {1e-6, 0.5, 8.0, 40.0, 1600.0, 1e6}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        const long double q = reference.Rate(t);
        const double budget = UlpBudget(std::log(q / q0));
        EXPECT_LE(UlpsFrom(q, Rate(curve, t)), budget);
        EXPECT_LE(UlpsFrom(reference.Cumulative(t), Cumulative(curve, t)), budget);
        if (gap <= 0x1p-52) {
          EXPECT_LE(UlpsFrom(Rate(harmonic, t), Rate(curve, t)), budget);
          EXPECT_LE(UlpsFrom(Cumulative(harmonic, t), Cumulative(curve, t)), budget);
        }
      }
      for (const double qLimit : {999.0, 5.0, 1e-3}) {
        SCOPED_TRACE("qLimit = " + std::to_string(qLimit));
        const double budget = UlpBudget(std::log(q0 / qLimit));
        EXPECT_LE(UlpsFrom(reference.TimeToRate(qLimit), TimeToRate(curve, qLimit)), budget);
        if (gap <= 0x1p-52) {
          EXPECT_LE(UlpsFrom(TimeToRate(harmonic, qLimit), TimeToRate(curve, qLimit)), budget);
        }
      }
    }
  }
}

// b = 0 and b = 1 are the fitted exponential and harmonic curves to the bit.
TEST(ArpsCurve, ExponentialAndHarmonicRatesAreTheFittedCurves) {
  for (const double q0 : {1216.2225496306910, 0.37, 3.5e6}) {
    for (const double a : {0.78426344310735900, 8.0, 365.25}) {
      const std::array<double, kCoeffSize> coeff{q0, a, 0.0, 0.0};
      const ForecastCurve exponential = MakeCurve(q0, a, 0.0);
      const ForecastCurve harmonic = MakeCurve(q0, a, 1.0);
      for (const double t : {0.0, 0.0833, 1.0 / 3.0, 9.9167, 123.456}) {
        EXPECT_SAME_BITS(ExponentialDecline(coeff, t), Rate(exponential, t));
        EXPECT_SAME_BITS(HarmonicDecline(coeff, t), Rate(harmonic, t));
      }
    }
  }
}

TEST(ArpsCurve, TimeToRateOutsideTheCurve) {
  const ForecastCurve curve = MakeCurve(1000.0, 8.0, 0.5, 0.01);
  EXPECT_SAME_BITS(0.0, TimeToRate(curve, 1000.0));
  EXPECT_SAME_BITS(0.0, TimeToRate(curve, 2000.0));
  EXPECT_SAME_BITS(kInf, TimeToRate(curve, 0.0));
  EXPECT_SAME_BITS(kInf, TimeToRate(curve, -1.0));
  EXPECT_TRUE(std::isnan(TimeToRate(curve, kNaN)));
  // A limit reached beyond the range of a double: q = 1e-300 of q0 = 1e300
  // at b = 2 needs (1e600)^2 times a.
  EXPECT_SAME_BITS(kInf, TimeToRate(MakeCurve(1e300, 8.0, 2.0), 1e-300));
  // Ratios below the normal range still give a finite exponential time.
  EXPECT_LE(UlpsFrom(8.0L * std::log(1e300L / 1e-300L),
                     TimeToRate(MakeCurve(1e300, 8.0, 0.0), 1e-300)),
            4.0);
}

TEST(ArpsCurve, ReservesEndAtTheEarlierOfLimitAndHorizon) {
  const ForecastCurve curve = MakeCurve(1000.0, 8.0, 0.5);
  const double tLimit = TimeToRate(curve, 5.0);  // 210.27
  struct Case {
    std::string name;
    ForecastEnd end;
    double tEnd;
  };
  const Case cases[] = {
      {"limit alone", {5.0, {}}, tLimit},
      {"horizon alone", {{}, 37.0}, 37.0},
      {"horizon before the limit", {5.0, 37.0}, 37.0},
      {"limit before the horizon", {5.0, 600.0}, tLimit},
      {"limit at q0", {1000.0, {}}, 0.0},
      {"horizon 0", {5.0, 0.0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ReserveEstimate> reserves = Reserves(curve, c.end);
    ASSERT_TRUE(reserves.ok()) << ErrorMessage(reserves.error());
    EXPECT_SAME_BITS(c.tEnd, reserves.value().tEnd);
    EXPECT_SAME_BITS(Cumulative(curve, c.tEnd), reserves.value().eur);
  }
  // b >= 1: finite with a limit, a horizon or a terminal decline.
  for (const double b : {1.0, 1.7}) {
    SCOPED_TRACE("b = " + std::to_string(b));
    const ForecastCurve steep = MakeCurve(1000.0, 8.0, b);
    EXPECT_TRUE(Reserves(steep, {5.0, {}}).ok());
    EXPECT_TRUE(Reserves(steep, {{}, 1000.0}).ok());
    const ForecastCurve modified = MakeCurve(1000.0, 8.0, b, 0.005);
    const Result<ReserveEstimate> total = Reserves(modified, {});
    ASSERT_TRUE(total.ok());
    const SwitchPoint s = *modified.switchPoint();
    EXPECT_NEAR(s.np + s.q / 0.005, total.value().eur, 1e-15 * total.value().eur);
  }
}

// Every error: its condition, and a message of one line.
// D(t) = max(D_arps(t), dmin): a curve whose initial decline 1 / a is at or
// below dmin is the exponential at dmin from t = 0, q0 exp(-dmin t), for
// every b, the exponential included.
TEST(ArpsCurve, TerminalDeclineFromTheStart) {
  struct Case {
    std::string name;
    ArpsDecline arps;
    double dmin;
  };
  const Case cases[] = {
      {"hyperbolic, dmin = 1/a", {1000.0, 8.0, 0.5}, 0.125},
      {"hyperbolic, dmin > 1/a", {1000.0, 8.0, 0.5}, 0.2},
      {"exponential, dmin > 1/a", {1000.0, 8.0, 0.0}, 0.2},
      {"harmonic, dmin > 1/a", {1000.0, 8.0, 1.0}, 0.3},
      {"b = 2, dmin > 1/a", {1000.0, 8.0, 2.0}, 0.2},
      {"a dmin overflows", {1000.0, 1e300, 0.5}, 1e300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = MakeCurve(c.arps.q0, c.arps.a, c.arps.b, c.dmin);
    ASSERT_TRUE(curve.switchPoint());
    EXPECT_SAME_BITS(0.0, curve.switchPoint()->t);
    EXPECT_SAME_BITS(c.arps.q0, curve.switchPoint()->q);
    for (const double t : {0.0, 0.5, 3.0, 40.0}) {
      SCOPED_TRACE(t);
      const long double q = c.arps.q0 * std::exp(-static_cast<long double>(c.dmin) * t);
      const long double np = c.arps.q0 * -std::expm1(-static_cast<long double>(c.dmin) * t) / c.dmin;
      EXPECT_SAME_BITS(c.dmin, NominalDecline(curve, t));
      EXPECT_LE(UlpsFrom(q, Rate(curve, t)), 8.0);
      if (t > 0.0) {
        EXPECT_LE(UlpsFrom(np, Cumulative(curve, t)), 8.0);
      }
    }
    const Result<ReserveEstimate> reserves = Reserves(curve, {5.0, {}});
    ASSERT_TRUE(reserves.ok());
    const long double tLimit = std::log(c.arps.q0 / 5.0L) / c.dmin;
    EXPECT_LE(UlpsFrom(tLimit, reserves.value().tEnd), 8.0);
    EXPECT_LE(UlpsFrom((c.arps.q0 - 5.0L) / c.dmin, reserves.value().eur), 8.0);
  }
}

// The volume of [t1, t2] computed directly, against quadrature of the rate
// over that interval, on both sides of and across a switch; from 0 it is the
// cumulative to the bit.
TEST(ArpsCurve, VolumeOfAnInterval) {
  for (const CurveCase& c : kCurveCases) {
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = MakeCurve(c.q0, c.a, c.b, c.dmin);
    const ReferenceCurve r = Reference(c);
    const auto rate = [&r](long double s) { return r.Rate(s); };
    const std::optional<SwitchPoint> s = curve.switchPoint();
    const double tSwitch = s ? s->t : 50.0;
    const std::array<std::array<double, 2>, 5> intervals{{
        {0.0, 0.5 * tSwitch},
        {0.25 * tSwitch, 0.75 * tSwitch},
        {0.5 * tSwitch, 1.5 * tSwitch},
        {1.5 * tSwitch, 1.5 * tSwitch + 1e-6},
        {3.0 * tSwitch, 3.0 * tSwitch + 7.0},
    }};
    for (const auto& [t1, t2] : intervals) {
      SCOPED_TRACE(std::to_string(t1) + " to " + std::to_string(t2));
      long double expected;
      if (s && t1 < s->t && t2 > s->t) {
        expected = testing::Simpson(rate, t1, r.SwitchTime()) + testing::Simpson(rate, r.SwitchTime(), t2);
      } else {
        expected = testing::Simpson(rate, t1, t2);
      }
      EXPECT_LE(UlpsFrom(expected, Volume(curve, t1, t2)), 64.0);
    }
    EXPECT_SAME_BITS(Cumulative(curve, 0.7 * tSwitch), Volume(curve, 0.0, 0.7 * tSwitch));
    EXPECT_SAME_BITS(0.0, Volume(curve, 2.0, 2.0));
  }
}

// The reserves from a start: the horizon counts from it, the volume is that
// of [tStart, tEnd], never negative, and a rate already at the limit ends
// the forecast where it starts.
TEST(ArpsCurve, RemainingReservesFromAStart) {
  const ForecastCurve curve = MakeCurve(1000.0, 8.0, 0.5);
  // q(t) = 1000 / (1 + t / 16)^2: q(16) = 250, the limit 5 at 16 (sqrt(200) - 1).
  const double tLimit = TimeToRate(curve, 5.0);
  struct Case {
    std::string name;
    double tStart;
    ForecastEnd end;
    double tEnd;
    bool belowLimit;
  };
  const Case cases[] = {
      {"limit", 16.0, {5.0, {}}, tLimit, false},
      {"horizon from the start", 16.0, {{}, 10.0}, 26.0, false},
      {"horizon first", 16.0, {5.0, 10.0}, 26.0, false},
      {"limit first", 16.0, {5.0, 1e6}, tLimit, false},
      {"limit above the rate at the start", 16.0, {300.0, {}}, 16.0, true},
      {"limit above q0", 16.0, {2000.0, 10.0}, 16.0, true},
      {"start after the limit", 2.0 * tLimit, {5.0, {}}, 2.0 * tLimit, true},
      {"horizon 0", 16.0, {{}, 0.0}, 16.0, false},
      {"start at 0", 0.0, {5.0, {}}, tLimit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<RemainingEstimate> r = RemainingReserves(curve, c.tStart, c.end);
    ASSERT_TRUE(r.ok()) << ErrorMessage(r.error());
    EXPECT_SAME_BITS(c.tEnd, r.value().tEnd);
    EXPECT_EQ(c.belowLimit, r.value().belowLimitAtStart);
    EXPECT_SAME_BITS(Volume(curve, c.tStart, c.tEnd), r.value().volume);
    EXPECT_GE(r.value().volume, 0.0);
    EXPECT_NEAR(Cumulative(curve, c.tEnd) - Cumulative(curve, c.tStart), r.value().volume,
                1e-13 * Cumulative(curve, c.tEnd));
  }
  struct ErrorCase {
    std::string name;
    ArpsDecline arps;
    double tStart;
    ForecastEnd end;
    ForecastError expected;
  };
  const ErrorCase errors[] = {
      {"negative start", {1000.0, 8.0, 0.5}, -1.0, {5.0, {}}, ForecastError::kInvalidStart},
      {"NaN start", {1000.0, 8.0, 0.5}, kNaN, {5.0, {}}, ForecastError::kInvalidStart},
      {"infinite start", {1000.0, 8.0, 0.5}, kInf, {5.0, {}}, ForecastError::kInvalidStart},
      {"limit 0", {1000.0, 8.0, 0.5}, 1.0, {0.0, {}}, ForecastError::kInvalidLimit},
      {"horizon NaN", {1000.0, 8.0, 0.5}, 1.0, {{}, kNaN}, ForecastError::kInvalidHorizon},
      {"harmonic without end", {1000.0, 8.0, 1.0}, 1.0, {}, ForecastError::kInfiniteEur},
      {"volume beyond the doubles", {1e308, 10.0, 0.0}, 0.0, {{}, 2.0}, ForecastError::kEurOverflow},
  };
  for (const ErrorCase& c : errors) {
    SCOPED_TRACE(c.name);
    const Result<RemainingEstimate> r = RemainingReserves(MakeCurve(c.arps.q0, c.arps.a, c.arps.b),
                                                          c.tStart, c.end);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(c.expected, r.error()) << ErrorMessage(r.error());
  }
}

TEST(ArpsCurve, Errors) {
  struct Case {
    std::string name;
    ArpsDecline arps;
    std::optional<double> dmin;
    ForecastEnd end;
    std::optional<ForecastError> expected;  // nothing: the reserves exist
  };
  const Case cases[] = {
      {"q0 = 0", {0.0, 8.0, 0.5}, {}, {}, ForecastError::kInvalidQ0},
      {"q0 < 0", {-1.0, 8.0, 0.5}, {}, {}, ForecastError::kInvalidQ0},
      {"q0 infinite", {kInf, 8.0, 0.5}, {}, {}, ForecastError::kInvalidQ0},
      {"q0 NaN", {kNaN, 8.0, 0.5}, {}, {}, ForecastError::kInvalidQ0},
      {"a = 0", {1000.0, 0.0, 0.5}, {}, {}, ForecastError::kInvalidA},
      {"a < 0", {1000.0, -8.0, 0.5}, {}, {}, ForecastError::kInvalidA},
      {"a infinite", {1000.0, kInf, 0.5}, {}, {}, ForecastError::kInvalidA},
      {"a NaN", {1000.0, kNaN, 0.5}, {}, {}, ForecastError::kInvalidA},
      {"b < 0", {1000.0, 8.0, -0.1}, {}, {}, ForecastError::kInvalidB},
      {"b = -0 is 0", {1000.0, 8.0, -0.0}, {}, {5.0, {}}, std::nullopt},
      {"b infinite", {1000.0, 8.0, kInf}, {}, {}, ForecastError::kInvalidB},
      {"b NaN", {1000.0, 8.0, kNaN}, {}, {}, ForecastError::kInvalidB},
      {"dmin = 0", {1000.0, 8.0, 0.5}, 0.0, {}, ForecastError::kInvalidDmin},
      {"dmin < 0", {1000.0, 8.0, 0.5}, -0.01, {}, ForecastError::kInvalidDmin},
      {"dmin infinite", {1000.0, 8.0, 0.5}, kInf, {}, ForecastError::kInvalidDmin},
      {"dmin NaN", {1000.0, 8.0, 0.5}, kNaN, {}, ForecastError::kInvalidDmin},
      // The decline never falls below dmin: a curve that starts at or below
      // it declines at dmin from t = 0 (TerminalDeclineFromTheStart).
      {"dmin = 1/a", {1000.0, 8.0, 0.5}, 0.125, {}, std::nullopt},
      {"dmin > 1/a", {1000.0, 8.0, 0.5}, 0.2, {}, std::nullopt},
      {"dmin > 1/a, exponential", {1000.0, 8.0, 0.0}, 0.2, {}, std::nullopt},
      {"dmin > 1/a, b = 2", {1000.0, 8.0, 2.0}, 0.2, {}, std::nullopt},
      // A switch beyond the doubles is an error, never the curve without its
      // dmin (whose EUR would be infinite for b >= 1).
      {"dmin 1e-320, b = 2", {1000.0, 8.0, 2.0}, 1e-320, {}, ForecastError::kSwitchBeyondRange},
      {"dmin 1e-300, b = 1e-10", {1000.0, 8.0, 1e-10}, 1e-300, {},
       ForecastError::kSwitchBeyondRange},
      // 1 / 3 rounds below one third, so 3 * (1/3) rounds to 1: only the
      // exact product shows that the switch comes after t = 0.
      {"a dmin one ulp below 1", {1000.0, 3.0, 0.5}, 1.0 / 3.0, {}, std::nullopt},
      {"a dmin overflows", {1000.0, 1e300, 0.5}, 1e300, {}, std::nullopt},
      {"limit 0", {1000.0, 8.0, 0.5}, {}, {0.0, {}}, ForecastError::kInvalidLimit},
      {"limit < 0", {1000.0, 8.0, 0.5}, {}, {-5.0, {}}, ForecastError::kInvalidLimit},
      {"limit infinite", {1000.0, 8.0, 0.5}, {}, {kInf, {}}, ForecastError::kInvalidLimit},
      {"limit NaN", {1000.0, 8.0, 0.5}, {}, {kNaN, {}}, ForecastError::kInvalidLimit},
      {"limit above q0", {1000.0, 8.0, 0.5}, {}, {1000.5, {}}, ForecastError::kLimitAboveQ0},
      {"horizon < 0", {1000.0, 8.0, 0.5}, {}, {{}, -1.0}, ForecastError::kInvalidHorizon},
      {"horizon infinite", {1000.0, 8.0, 0.5}, {}, {{}, kInf}, ForecastError::kInvalidHorizon},
      {"horizon NaN", {1000.0, 8.0, 0.5}, {}, {5.0, kNaN}, ForecastError::kInvalidHorizon},
      {"harmonic without end", {1000.0, 8.0, 1.0}, {}, {}, ForecastError::kInfiniteEur},
      {"b > 1 without end", {1000.0, 8.0, 1.5}, {}, {}, ForecastError::kInfiniteEur},
      {"q0 a beyond the double range", {1e300, 1e10, 0.5}, {}, {}, ForecastError::kEurOverflow},
      {"b = 2 limit beyond the double range", {1e300, 8.0, 2.0}, {}, {1e-300, {}},
       ForecastError::kEurOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ForecastCurve> curve = MakeForecastCurve(c.arps, c.dmin);
    if (!curve) {
      EXPECT_EQ(c.expected, curve.error()) << ErrorMessage(curve.error());
      continue;
    }
    const Result<ReserveEstimate> reserves = Reserves(curve.value(), c.end);
    if (!c.expected) {
      EXPECT_TRUE(reserves.ok()) << ErrorMessage(reserves.error());
    } else {
      ASSERT_FALSE(reserves.ok());
      EXPECT_EQ(c.expected, reserves.error()) << ErrorMessage(reserves.error());
    }
  }
}

TEST(ArpsCurve, ErrorMessagesAreDistinctLines) {
  EXPECT_STREQ("the EUR is infinite: b >= 1 with no limit, horizon or dmin",
               ErrorMessage(ForecastError::kInfiniteEur));
  std::set<std::string> seen;
  for (int e = 0; e <= static_cast<int>(ForecastError::kTooManyRows); ++e) {
    const std::string message = ErrorMessage(static_cast<ForecastError>(e));
    SCOPED_TRACE(message);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(std::string::npos, message.find('\n'));
    EXPECT_TRUE(seen.insert(message).second);
  }
}

}  // namespace
}  // namespace declfit::forecast
