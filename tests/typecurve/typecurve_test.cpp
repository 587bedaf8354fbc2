#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/forecast/arps.h"
#include "declfit/typecurve/exact_sum.h"
#include "declfit/typecurve/percentiles.h"
#include "declfit/typecurve/rollup.h"
#include "declfit/typecurve/type_curve.h"

namespace declfit::typecurve {
namespace {

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(Quantile, InterpolatesBetweenOrderStatistics) {
  struct Case {
    const char* name;
    std::vector<double> ascending;
    double fraction;
    double expected;
  };
  const Case cases[] = {
      {"one value is every quantile", {7.5}, 0.1, 7.5},
      {"the ends", {1, 2, 3, 4}, 0.0, 1},
      {"the top", {1, 2, 3, 4}, 1.0, 4},
      {"the median of an even count", {1, 2, 3, 4}, 0.5, 2.5},
      {"h = 0.9: a tenth of the way", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 0.1, 19},
      {"h = 8.1", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 0.9, 91},
      // 0.1 + w (0.3 - 0.1) would not give 0.1 back for every w: equal
      // neighbours return their value itself.
      {"equal neighbours", {0.1, 0.1, 0.1}, 0.3, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Bits(Quantile(c.ascending, c.fraction)), Bits(c.expected))
        << Quantile(c.ascending, c.fraction);
  }
}

TEST(RangeOf, IsTheTenthFiftiethAndNinetiethPercentileLowFirst) {
  std::vector<double> values;
  for (int i = 100; i >= 0; --i) values.push_back(i);  // descending: RangeOf sorts
  const Range r = RangeOf(values);
  EXPECT_EQ(r.p90, 10.0);  // P90, the low value, is exceeded by 90 %
  EXPECT_EQ(r.p50, 50.0);
  EXPECT_EQ(r.p10, 90.0);
  std::vector<double> none;
  const Range empty = RangeOf(none);
  EXPECT_TRUE(std::isnan(empty.p90) && std::isnan(empty.p50) && std::isnan(empty.p10));
}

forecast::ForecastCurve Curve(double q0, double a, double b) {
  return forecast::MakeForecastCurve({q0, a, b}).value();
}

// The alignment rule, period by period: measured where the history has a
// point (the mean of its points), the curve where it has none, the curve
// after the history until the forecast ends, then 0; every value divided by
// the scale.
TEST(PeriodReader, MeasuresThenCarriesOnByTheCurveThenAbandons) {
  const forecast::ForecastCurve curve = Curve(100.0, 10.0, 0.5);
  // Points at 0, 0.9 and 1.2 (period 1 twice), none in period 2, one at 3.
  const std::vector<double> t{0.0, 0.9, 1.2, 3.0};
  const std::vector<double> q{90.0, 80.0, 70.0, 60.0};
  const AlignedWell well{t, q, &curve, 5.5, 2.0};
  PeriodReader reader(well);
  const PeriodValue expected[] = {
      {90.0 / 2.0, false},
      {(80.0 + 70.0) / 2.0 / 2.0, false},
      {forecast::Rate(curve, 2.0) / 2.0, true},  // a gap in the history
      {60.0 / 2.0, false},
      {forecast::Rate(curve, 4.0) / 2.0, true},  // carried on
      {forecast::Rate(curve, 5.0) / 2.0, true},
      {0.0, true},  // the forecast ended at 5.5: abandoned
      {0.0, true},
  };
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(k);
    const PeriodValue v = reader.Next();
    EXPECT_EQ(Bits(v.rate), Bits(expected[k].rate)) << v.rate;
    EXPECT_EQ(v.fromForecast, expected[k].fromForecast);
  }
}

// The periods of a history: round(t) + 1 of its last point, a half rounded
// up; none beyond kMaxPeriods, whatever the time (one beyond the range of an
// integer too).
TEST(ObservedPeriods, AreTheRoundedLastTimeAndBounded) {
  EXPECT_EQ(ObservedPeriods(std::vector<double>{0.0, 1.2, 3.0}, 0.0), 4u);
  EXPECT_EQ(ObservedPeriods(std::vector<double>{0.0, 2.5}, 0.0), 4u);
  EXPECT_EQ(ObservedPeriods(std::vector<double>{}, 0.0), 0u);
  const double last = static_cast<double>(kMaxPeriods) - 1.0;
  EXPECT_EQ(ObservedPeriods(std::vector<double>{0.0, last}, 0.0), kMaxPeriods);
  for (const double beyond : {last + 0.5, 1e9, 3e9, 1e300, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(beyond);
    EXPECT_FALSE(ObservedPeriods(std::vector<double>{0.0, beyond}, 0.0).has_value());
  }
}

// The type curve from one vector per well of its value in every period: the
// literal form, against which the readers are checked.
std::vector<PeriodRates> LiteralTypeCurve(const std::vector<AlignedWell>& wells, std::size_t periods) {
  std::vector<std::vector<PeriodValue>> values;
  for (const AlignedWell& w : wells) {
    std::vector<double> sum(periods, 0.0);
    std::vector<std::size_t> points(periods, 0);
    for (std::size_t i = 0; i < w.t.size(); ++i) {
      const long long k = std::llround(w.t[i]);
      if (k < 0 || static_cast<std::size_t>(k) >= periods) continue;
      sum[static_cast<std::size_t>(k)] += w.q[i];
      ++points[static_cast<std::size_t>(k)];
    }
    std::vector<PeriodValue>& v = values.emplace_back();
    for (std::size_t k = 0; k < periods; ++k) {
      const double tk = static_cast<double>(k);
      v.push_back(points[k] > 0 ? PeriodValue{sum[k] / static_cast<double>(points[k]) / w.scale, false}
                  : tk < w.tEnd ? PeriodValue{forecast::Rate(*w.curve, tk) / w.scale, true}
                                : PeriodValue{0.0, true});
    }
  }
  std::vector<PeriodRates> out(periods);
  for (std::size_t k = 0; k < periods; ++k) {
    std::vector<double> rates;
    double sum = 0.0;
    for (const std::vector<PeriodValue>& v : values) {
      rates.push_back(v[k].rate);
      sum += v[k].rate;
      out[k].forecast += v[k].fromForecast ? 1 : 0;
    }
    out[k].wells = rates.size();
    out[k].mean = rates.empty() ? std::numeric_limits<double>::quiet_NaN() : sum / static_cast<double>(rates.size());
    const Range r = RangeOf(rates);
    out[k].p90 = r.p90;
    out[k].p50 = r.p50;
    out[k].p10 = r.p10;
  }
  return out;
}

// Wells of uneven histories (gaps, two points in a period, points before 0
// and past the last period, forecasts that end early or never): the readers
// give the literal form's type curve, bit for bit.
TEST(TypeCurve, IsTheLiteralFormsBitForBit) {
  std::vector<forecast::ForecastCurve> curves;
  std::vector<std::vector<double>> ts, qs;
  std::vector<AlignedWell> wells;
  for (int w = 0; w < 9; ++w) {
    curves.push_back(Curve(300.0 + 40.0 * w, 3.0 + w, 0.1 * w));
    std::vector<double>& t = ts.emplace_back();
    std::vector<double>& q = qs.emplace_back();
    if (w == 4) t.push_back(-0.7);  // before period 0: in none
    for (int i = 0; i < 5 + 3 * w; ++i) {
      if ((i + w) % 4 == 1) continue;  // a gap
      t.push_back(i * (0.7 + 0.05 * w));
      q.push_back(0.0);
    }
    if (w == 4) q.push_back(0.0);
    for (std::size_t i = 0; i < t.size(); ++i) q[i] = 200.0 + 37.0 * std::sin(1.3 * i + w);
  }
  for (int w = 0; w < 9; ++w) {
    const double tEnd = w % 3 == 0 ? std::numeric_limits<double>::infinity() : 12.0 + 2.5 * w;
    wells.push_back({ts[w], qs[w], &curves[w], tEnd, 1.0 + 0.25 * w});
  }
  const std::size_t periods = 40;
  const std::vector<PeriodRates> got = TypeCurve(wells, periods);
  const std::vector<PeriodRates> literal = LiteralTypeCurve(wells, periods);
  ASSERT_EQ(got.size(), periods);
  for (std::size_t k = 0; k < periods; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k].wells, literal[k].wells);
    EXPECT_EQ(got[k].forecast, literal[k].forecast);
    for (const auto member : {&PeriodRates::p90, &PeriodRates::p50, &PeriodRates::p10, &PeriodRates::mean}) {
      EXPECT_EQ(Bits(got[k].*member), Bits(literal[k].*member)) << got[k].*member;
    }
  }
}

// A type curve of identical wells is the well: its percentiles are the
// well's rate at every period, bit for bit, and so is its mean to the
// rounding of the sum.
TEST(TypeCurve, OfIdenticalWellsIsTheWell) {
  const forecast::ForecastCurve curve = Curve(500.0, 7.0, 0.9);
  std::vector<double> t, q;
  for (int k = 0; k < 20; ++k) {
    t.push_back(k);
    q.push_back(forecast::Rate(curve, k) * (1.0 + 0.01 * (k % 3)));
  }
  const AlignedWell well{t, q, &curve, 1e9, 1.0};
  std::vector<double> rate;
  PeriodReader reader(well);
  for (std::size_t k = 0; k < 36; ++k) rate.push_back(reader.Next().rate);
  for (const std::size_t copies : {1u, 2u, 7u}) {
    SCOPED_TRACE(copies);
    const std::vector<AlignedWell> wells(copies, well);
    const std::vector<PeriodRates> tc = TypeCurve(wells, 36);
    ASSERT_EQ(tc.size(), 36u);
    for (std::size_t k = 0; k < 36; ++k) {
      EXPECT_EQ(Bits(tc[k].p90), Bits(rate[k])) << k;
      EXPECT_EQ(Bits(tc[k].p50), Bits(rate[k])) << k;
      EXPECT_EQ(Bits(tc[k].p10), Bits(rate[k])) << k;
      EXPECT_NEAR(tc[k].mean, rate[k], 4e-16 * rate[k]) << k;
      EXPECT_EQ(tc[k].wells, copies);
      EXPECT_EQ(tc[k].forecast, k < 20 ? 0u : copies);
    }
  }
}

// Without wells, a period has no value and no well.
TEST(TypeCurve, PeriodsWithoutWellsAreEmpty) {
  const std::vector<PeriodRates> tc = TypeCurve(std::vector<AlignedWell>{}, 3);
  ASSERT_EQ(tc.size(), 3u);
  EXPECT_EQ(tc[2].wells, 0u);
  EXPECT_TRUE(std::isnan(tc[2].p50) && std::isnan(tc[2].mean));
}

// The exact sum rounded once: the same bits in every order of the terms,
// and the correctly rounded value where a plain sum is not. Each row's
// expected value is the exact sum worked by hand, rounded to nearest.
TEST(ExactSum, IsTheExactSumRoundedOnceInAnyOrder) {
  struct Case {
    const char* name;
    std::vector<double> terms;
    double expected;
  };
  const Case cases[] = {
      {"none", {}, 0.0},
      {"small terms beside a large one", {1e16, 1.0, 1.0}, 1e16 + 2.0},
      {"ten tenths: the exact sum of the doubles rounds to 1", std::vector<double>(10, 0.1), 1.0},
      {"cancellation to a tiny rest", {1e100, 1.0, -1e100, 1e-100}, 1.0 + 1e-100},
      {"a half-way case resolved by a lower partial", {1.0, 0x1p-53, 0x1p-106}, 1.0 + 0x1p-52},
      {"a half-way case left to even", {1.0, 0x1p-53}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> terms = c.terms;
    std::sort(terms.begin(), terms.end());
    do {
      ExactSum sum;
      for (const double x : terms) sum.Add(x);
      ASSERT_EQ(Bits(sum.Value()), Bits(c.expected)) << sum.Value();
    } while (std::next_permutation(terms.begin(), terms.end()));
  }
}

// The roll-up of a group and period is the sum of its wells' rows, each
// well's rate once (its last row there), the same bits in any order of the
// wells (each well's rows together).
TEST(Rollup, SumsTheRowsOfEachGroupAndPeriodInAnyOrder) {
  struct Add {
    const char* group;
    double start;
    const char* period;
    const char* well;
    double rate, volume;
  };
  const Add rows[] = {
      // Summed in another order, 1e16 + 1 + 1 would round to 1e16.
      {"north", 1.0, "2020-02", "W1", 10.0, 1.0},
      {"north", 1.0, "2020-02", "W1", 9.0, 1.0},  // W1's later row of the month
      {"north", 1.0, "2020-02", "W2", 5.0, 1e16},
      {"north", 0.0, "2020-01", "W2", 6.0, 0.7},
      {"south", 1.0, "2020-02", "W3", 1.0, 1e-17},
  };
  const auto run = [&](bool reversed) {
    Rollup r;
    const std::size_t n = std::size(rows);
    // Reversed by well, each well's rows in their own order.
    const char* order[] = {"W3", "W2", "W1"};
    if (reversed) {
      for (const char* well : order) {
        for (std::size_t i = 0; i < n; ++i) {
          if (std::string(rows[i].well) == well) {
            r.Add(rows[i].group, "", rows[i].start, rows[i].period, rows[i].well, rows[i].rate, rows[i].volume);
          }
        }
      }
    } else {
      for (const Add& a : rows) r.Add(a.group, "", a.start, a.period, a.well, a.rate, a.volume);
    }
    return r.Rows();
  };
  const std::vector<RollupRow> got = run(false);
  ASSERT_EQ(got.size(), 3u);
  // By group, then period start: January before February.
  EXPECT_EQ(got[0].group + " " + got[0].period, "north 2020-01");
  EXPECT_EQ(got[1].group + " " + got[1].period, "north 2020-02");
  EXPECT_EQ(got[2].group + " " + got[2].period, "south 2020-02");
  EXPECT_EQ(got[1].wells, 2u);
  EXPECT_EQ(got[1].rate, 9.0 + 5.0);
  EXPECT_EQ(got[1].volume, 1e16 + 2.0);
  EXPECT_EQ(got[0].volume, 0.7);
  const std::vector<RollupRow> reversed = run(true);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(Bits(got[i].volume), Bits(reversed[i].volume)) << i;
    EXPECT_EQ(Bits(got[i].rate), Bits(reversed[i].rate)) << i;
  }
}

// The phases of a well are rolled up apart: oil barrels and gas volumes are
// never one number, each phase's rate is its own last row's, and the well
// counts once in each phase. Rows order by group, phase, then period.
TEST(Rollup, NeverAddsOnePhaseToAnother) {
  Rollup r;
  // W1's oil, then its gas, in the same month; W2's oil.
  r.Add("pad", "oil", 1.0, "2020-02", "W1", 40.0, 1200.0);
  r.Add("pad", "oil", 1.0, "2020-02", "W1", 39.0, 30.0);
  r.Add("pad", "gas", 0.0, "2020-01", "W1", 160.0, 4900.0);
  r.Add("pad", "gas", 1.0, "2020-02", "W1", 150.0, 4700.0);
  r.Add("pad", "oil", 1.0, "2020-02", "W2", 10.0, 300.0);
  const std::vector<RollupRow> got = r.Rows();
  ASSERT_EQ(got.size(), 3u);
  const struct {
    const char* phase;
    const char* period;
    std::size_t wells;
    double rate, volume;
  } expected[] = {
      {"gas", "2020-01", 1, 160.0, 4900.0},
      {"gas", "2020-02", 1, 150.0, 4700.0},
      {"oil", "2020-02", 2, 39.0 + 10.0, 1200.0 + 30.0 + 300.0},
  };
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].group, "pad");
    EXPECT_EQ(got[i].phase, expected[i].phase);
    EXPECT_EQ(got[i].period, expected[i].period);
    EXPECT_EQ(got[i].wells, expected[i].wells);
    EXPECT_EQ(got[i].rate, expected[i].rate);
    EXPECT_EQ(got[i].volume, expected[i].volume);
  }
}

}  // namespace
}  // namespace declfit::typecurve
