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
TEST(AlignWell, MeasuresThenCarriesOnByTheCurveThenAbandons) {
  const forecast::ForecastCurve curve = Curve(100.0, 10.0, 0.5);
  // Points at 0, 0.9 and 1.2 (period 1 twice), none in period 2, one at 3.
  const std::vector<double> t{0.0, 0.9, 1.2, 3.0};
  const std::vector<double> q{90.0, 80.0, 70.0, 60.0};
  const AlignedWell w = AlignWell(t, q, curve, 5.5, 8, 2.0, 0.0);
  ASSERT_EQ(w.rate.size(), 8u);
  struct Row {
    double rate;
    bool forecast;
  };
  const Row expected[] = {
      {90.0 / 2.0, false},
      {(80.0 + 70.0) / 2.0 / 2.0, false},
      {forecast::Rate(curve, 2.0) / 2.0, true},  // a gap in the history
      {60.0 / 2.0, false},
      {forecast::Rate(curve, 4.0) / 2.0, true},  // carried on
      {forecast::Rate(curve, 5.0) / 2.0, true},
      {0.0, true},  // the forecast ended at 5.5: abandoned
      {0.0, true},
  };
  for (std::size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Bits(w.rate[k]), Bits(expected[k].rate)) << w.rate[k];
    EXPECT_EQ(w.fromForecast[k], expected[k].forecast);
  }
  EXPECT_EQ(ObservedPeriods(t, 0.0), 4u);
  EXPECT_EQ(ObservedPeriods(std::vector<double>{}, 0.0), 0u);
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
  const AlignedWell well = AlignWell(t, q, curve, 1e9, 36, 1.0, 0.0);
  for (const std::size_t copies : {1u, 2u, 7u}) {
    SCOPED_TRACE(copies);
    const std::vector<AlignedWell> wells(copies, well);
    const std::vector<PeriodRates> tc = TypeCurve(wells, 36);
    ASSERT_EQ(tc.size(), 36u);
    for (std::size_t k = 0; k < 36; ++k) {
      EXPECT_EQ(Bits(tc[k].p90), Bits(well.rate[k])) << k;
      EXPECT_EQ(Bits(tc[k].p50), Bits(well.rate[k])) << k;
      EXPECT_EQ(Bits(tc[k].p10), Bits(well.rate[k])) << k;
      EXPECT_NEAR(tc[k].mean, well.rate[k], 4e-16 * well.rate[k]) << k;
      EXPECT_EQ(tc[k].wells, copies);
      EXPECT_EQ(tc[k].forecast, k < 20 ? 0u : copies);
    }
  }
}

// A period past every well's rates has no value and no well.
TEST(TypeCurve, PeriodsNoWellReachesAreEmpty) {
  AlignedWell w;
  w.rate = {3.0, 2.0};
  w.fromForecast = {false, false};
  const std::vector<PeriodRates> tc = TypeCurve(std::vector<AlignedWell>{w}, 3);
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
            r.Add(rows[i].group, rows[i].start, rows[i].period, rows[i].well, rows[i].rate, rows[i].volume);
          }
        }
      }
    } else {
      for (const Add& a : rows) r.Add(a.group, a.start, a.period, a.well, a.rate, a.volume);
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

}  // namespace
}  // namespace declfit::typecurve
