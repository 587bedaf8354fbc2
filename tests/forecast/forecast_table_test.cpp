// Forecast tables: the time grid and its last row, the rows against the
// curve, the volumes against the cumulatives and against quadrature, and the
// errors.
#include "declfit/forecast/forecast_table.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "forecast/reference_curve.h"
#include "support/bits.h"

namespace declfit::forecast {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TableCase {
  std::string name;
  ArpsDecline arps;
  std::optional<double> dmin;
  ForecastEnd end;
  TableStep step;
  std::vector<double> times;  // expected t of every row
};

// q0 = 1000, a = 8: the limit 5 is reached at 42.39 (b = 0), 210.27
// (b = 0.5) and 1592 (b = 1).
const TableCase kTableCases[] = {
    {"horizon on the grid", {1000.0, 8.0, 0.5}, {}, {{}, 3.0}, {1.0}, {0, 1, 2, 3}},
    {"horizon off the grid", {1000.0, 8.0, 0.5}, {}, {{}, 2.5}, {1.0}, {0, 1, 2, 2.5}},
    {"limit ends it", {1000.0, 8.0, 0.0}, {}, {5.0, 100.0}, {10.0},
     {0, 10, 20, 30, 40, 42.38653893238429}},
    {"horizon before the limit", {1000.0, 8.0, 0.0}, {}, {5.0, 25.0}, {10.0}, {0, 10, 20, 25}},
    {"harmonic to its limit in years", {1000.0, 8.0, 1.0}, {}, {5.0, {}}, {400.0},
     {0, 400, 800, 1200, 1592}},
    {"step larger than the end", {1000.0, 8.0, 0.5}, {}, {{}, 0.5}, {1.0}, {0, 0.5}},
    {"end 0: one row", {1000.0, 8.0, 0.5}, {}, {1000.0, {}}, {1.0}, {0}},
    {"horizon 0: one row", {1000.0, 8.0, 0.5}, {}, {{}, 0.0}, {1.0}, {0}},
    // 3 * 0.1 rounds above 0.3: the grid has 0.1, 0.2, and the end 0.3.
    {"decimal step, product above the end", {1000.0, 8.0, 0.5}, {}, {{}, 0.3}, {0.1},
     {0, 0.1, 0.2, 0.3}},
    // 3 * (0.9 / 3) rounds below 0.9: that grid time is a sliver before the
    // end, and the end row replaces it.
    {"grid time one ulp below the end", {1000.0, 8.0, 0.5}, {}, {{}, 0.9}, {0.9 / 3.0},
     {0, 0.9 / 3.0, 2 * (0.9 / 3.0), 0.9}},
    // A grid time a few billionths of a step below the end is a row of its
    // own: only rounding of the grid merges a grid time into the end.
    {"grid time 5e-10 steps below the end", {1000.0, 8.0, 0.5}, {}, {{}, 3.0 + 5e-10}, {1.0},
     {0, 1, 2, 3, 3.0 + 5e-10}},
    // A twelfth as a ratio: row 360 is 30 exactly, the end.
    {"step 1/12 to 30", {1000.0, 8.0, 0.5}, {}, {{}, 30.0}, {1.0, 12.0}, {}},
    {"modified hyperbolic across the switch at 20", {1000.0, 8.0, 0.5}, 1.0 / 18.0,
     {{}, 50.0}, {12.0}, {0, 12, 24, 36, 48, 50}},
};

TEST(ForecastTable, Rows) {
  for (const TableCase& c : kTableCases) {
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = MakeForecastCurve(c.arps, c.dmin).value();
    const Result<std::vector<ForecastRow>> table = ForecastTable(curve, c.end, c.step);
    ASSERT_TRUE(table.ok()) << ErrorMessage(table.error());
    const std::vector<ForecastRow>& rows = table.value();
    std::vector<double> times = c.times;
    if (times.empty()) {
      for (int k = 0; k <= 360; ++k) times.push_back(k / 12.0);
    }
    ASSERT_EQ(times.size(), rows.size());
    const ReserveEstimate reserves = Reserves(curve, c.end).value();
    double previous = 0.0, sum = 0.0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      SCOPED_TRACE("row " + std::to_string(k));
      const ForecastRow& row = rows[k];
      // Grid rows at (k * numerator) / denominator exactly, the last at the
      // end exactly.
      const double t = k + 1 == rows.size() ? reserves.tEnd : GridTime(c.step, k);
      EXPECT_SAME_BITS(t, row.t);
      EXPECT_NEAR(times[k], row.t, 1e-12 * row.t);
      EXPECT_SAME_BITS(Rate(curve, t), row.rate);
      EXPECT_SAME_BITS(Cumulative(curve, t), row.cumulative);
      EXPECT_SAME_BITS(Volume(curve, previous, t), row.volume);
      previous = t;
      sum += row.volume;
    }
    EXPECT_SAME_BITS(1000.0, rows.front().rate);
    EXPECT_SAME_BITS(0.0, rows.front().volume);
    EXPECT_SAME_BITS(0.0, rows.front().cumulative);
    // The volumes add up to the last cumulative to rounding; the last
    // cumulative is the EUR.
    EXPECT_NEAR(rows.back().cumulative, sum, 1e-15 * rows.size() * rows.back().cumulative);
    EXPECT_SAME_BITS(reserves.eur, rows.back().cumulative);
  }
}

// The grid products that the cases above rely on.
TEST(ForecastTable, RoundingOfTheGridCases) {
  EXPECT_GT(3 * 0.1, 0.3);
  EXPECT_LT(3 * (0.9 / 3.0), 0.9);
  EXPECT_TRUE(GridTimeIsEnd(3 * (0.9 / 3.0), 0.9));
  EXPECT_FALSE(GridTimeIsEnd(3.0, 3.0 + 5e-10));
  // 1/12 as one double: some multiples fall below k / 12, and are still the
  // end when the end is k / 12.
  EXPECT_LT(7 * (1.0 / 12.0), 7.0 / 12.0);
  EXPECT_TRUE(GridTimeIsEnd(7 * (1.0 / 12.0), 7.0 / 12.0));
}

// The volume of a step late in a table, where the cumulatives agree in all
// but their last digits: each volume against quadrature of the rate over its
// own step, to a few ulps of the volume itself. The exponential's and the
// terminal decline's rates are exact to the rounding of their exponent, to
// 4 ulps even where the rate has fallen by 1e-109 (a step of 1e-106); the
// hyperbolic's carry the rounding of ln(q0 / q) / b, to 64 ulps here.
TEST(ForecastTable, LateVolumesKeepTheirDigits) {
  struct Case {
    std::string name;
    ArpsDecline arps;
    std::optional<double> dmin;
    ForecastEnd end;
    TableStep step;
    double ulps;
  };
  const Case cases[] = {
      {"exponential", {1000.0, 1.0, 0.0}, {}, {{}, 40.0}, {}, 4.0},
      {"exponential to 1e-106", {1000.0, 3.0, 0.0}, {}, {1e-106, {}}, {}, 4.0},
      {"exponential of a in months", {1000.0, 7.3, 0.0}, {}, {1e-106, {}}, {}, 4.0},
      {"hyperbolic", {1000.0, 1.0, 0.5}, {}, {{}, 4000.0}, {}, 64.0},
      {"terminal decline", {1000.0, 1.0, 0.5}, 0.5, {{}, 70.0}, {}, 4.0},
      {"terminal decline to 1e-106", {1000.0, 1.0, 0.5}, 0.37, {1e-106, {}}, {}, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = MakeForecastCurve(c.arps, c.dmin).value();
    const std::vector<ForecastRow> rows = ForecastTable(curve, c.end, c.step).value();
    ASSERT_GE(rows.size(), 4u);
    const testing::ReferenceCurve reference{c.arps.q0, c.arps.a, c.arps.b, c.dmin.value_or(0.0)};
    const auto rate = [&reference](long double s) { return reference.Rate(s); };
    for (std::size_t k = rows.size() - 3; k < rows.size(); ++k) {
      SCOPED_TRACE("row " + std::to_string(k));
      // Where the rate is an exponential decay (the exponential, or the
      // terminal decline past its switch), the step's closed form
      // q(t1) / d (1 - exp(-d (t2 - t1))) in long double; quadrature (whose
      // tolerance is not relative to a volume of 1e-106) elsewhere.
      const long double t1 = rows[k - 1].t, t2 = rows[k].t;
      const long double d = c.arps.b == 0.0 ? 1.0L / c.arps.a : reference.Switches(t1) ? reference.dmin : 0.0L;
      const long double expected = d > 0.0L ? reference.Rate(t1) / d * -std::expm1(-d * (t2 - t1))
                                            : testing::Simpson(rate, t1, t2);
      EXPECT_LT(testing::UlpsFrom(expected, rows[k].volume), c.ulps)
          << rows[k].volume << " against " << static_cast<double>(expected);
      // The difference of the cumulatives would have lost these digits.
      EXPECT_LT(rows[k].volume, 1e-6 * rows[k].cumulative);
    }
  }
}

TEST(ForecastTable, DefaultStepIsOne) {
  const ForecastCurve curve = MakeForecastCurve({1000.0, 8.0, 0.5}).value();
  const std::vector<ForecastRow> rows = ForecastTable(curve, {{}, 120.0}).value();
  ASSERT_EQ(121u, rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_SAME_BITS(static_cast<double>(k), rows[k].t);
}

// A long table: the volumes still add up to the last cumulative, to rounding.
TEST(ForecastTable, VolumesAddUpOverManyRows) {
  for (const double b : {0.0, 0.5, 1.0, 1.6}) {
    SCOPED_TRACE(b);
    const ForecastCurve curve = MakeForecastCurve({1234.5, 2.7, b}, 0.02).value();
    const std::vector<ForecastRow> rows = ForecastTable(curve, {{}, 3650.0}, {0.3}).value();
    double sum = 0.0;
    for (const ForecastRow& row : rows) sum += row.volume;
    EXPECT_NEAR(rows.back().cumulative, sum, 1e-12 * rows.back().cumulative);
  }
}

TEST(ForecastTable, RowLimit) {
  const ForecastCurve curve = MakeForecastCurve({1000.0, 8.0, 0.5}).value();
  const double most = static_cast<double>(kMaxForecastRows);
  // ceil(end / step) + 1 rows: exactly the limit passes, one more fails.
  const auto table = ForecastTable(curve, {{}, most - 1.0});
  ASSERT_TRUE(table.ok());
  EXPECT_EQ(kMaxForecastRows, table.value().size());
  EXPECT_EQ(ForecastError::kTooManyRows, ForecastTable(curve, {{}, most - 0.5}).error());
  // A tiny step against the end: no attempt to allocate 1e18 rows.
  EXPECT_EQ(ForecastError::kTooManyRows, ForecastTable(curve, {{}, 100.0}, {1e-16}).error());
  EXPECT_EQ(ForecastError::kTooManyRows, ForecastTable(curve, {{}, 1e300}, {1.0}).error());
}

TEST(ForecastTable, Errors) {
  struct Case {
    std::string name;
    ArpsDecline arps;
    ForecastEnd end;
    TableStep step;
    ForecastError expected;
  };
  const Case cases[] = {
      {"no limit, no horizon", {1000.0, 8.0, 0.5}, {}, {1.0}, ForecastError::kTableWithoutEnd},
      {"limit reached beyond the double range", {1e300, 8.0, 2.0}, {1e-300, {}}, {1.0},
       ForecastError::kTableWithoutEnd},
      {"step 0", {1000.0, 8.0, 0.5}, {{}, 10.0}, {0.0}, ForecastError::kInvalidStep},
      {"negative step", {1000.0, 8.0, 0.5}, {{}, 10.0}, {-1.0}, ForecastError::kInvalidStep},
      {"infinite step", {1000.0, 8.0, 0.5}, {{}, 10.0}, {kInf}, ForecastError::kInvalidStep},
      {"NaN step", {1000.0, 8.0, 0.5}, {{}, 10.0}, {kNaN}, ForecastError::kInvalidStep},
      {"denominator 0", {1000.0, 8.0, 0.5}, {{}, 10.0}, {1.0, 0.0}, ForecastError::kInvalidStep},
      {"step underflows", {1000.0, 8.0, 0.5}, {{}, 10.0}, {1e-300, 1e300},
       ForecastError::kInvalidStep},
      // q0 a is beyond the doubles: the table says so rather than print
      // empty volumes.
      {"volumes beyond the double range", {1e308, 10.0, 0.0}, {{}, 2.0}, {1.0},
       ForecastError::kEurOverflow},
      {"b = 2 volumes beyond the double range", {1e308, 1.0, 2.0}, {{}, 1e10}, {1e9},
       ForecastError::kEurOverflow},
      {"limit above q0", {1000.0, 8.0, 0.5}, {2000.0, {}}, {1.0}, ForecastError::kLimitAboveQ0},
      {"invalid limit", {1000.0, 8.0, 0.5}, {0.0, 10.0}, {1.0}, ForecastError::kInvalidLimit},
      {"invalid horizon", {1000.0, 8.0, 0.5}, {{}, -1.0}, {1.0}, ForecastError::kInvalidHorizon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ForecastCurve curve = MakeForecastCurve(c.arps).value();
    const Result<std::vector<ForecastRow>> table = ForecastTable(curve, c.end, c.step);
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(c.expected, table.error()) << ErrorMessage(table.error());
  }
}

}  // namespace
}  // namespace declfit::forecast
