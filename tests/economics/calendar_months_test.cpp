// The months of a cash flow: calendar boundaries from a first of month and
// from a day inside a month, the two clocks, and monthly volumes from a
// forecast against closed forms (exponential, hyperbolic b = 0.5).
#include "declfit/economics/calendar_months.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "declfit/forecast/arps.h"

namespace declfit::economics {
namespace {

using std::chrono::year;
using std::chrono::year_month_day;

std::vector<EconomicMonth> Months(year_month_day asOf, std::size_t count) {
  Result<std::vector<EconomicMonth>> months = EconomicMonths(asOf, count);
  if (!months) {
    ADD_FAILURE() << ErrorMessage(months.error());
    return {};
  }
  return std::move(months).value();
}

// The days of the months, written out by hand, and the clocks they give.
TEST(EconomicMonths, FollowTheCalendar) {
  struct Case {
    const char* name;
    year_month_day asOf;
    std::vector<int> days;  // of months 1, 2, ...
    double firstLength;     // month 1 in months
    std::vector<year_month_day> starts;
  };
  const Case cases[] = {
      {"first of a common year's month",
       year{2023} / 1 / 1,
       {31, 28, 31, 30, 31},
       1.0,
       {year{2023} / 1 / 1, year{2023} / 2 / 1, year{2023} / 3 / 1, year{2023} / 4 / 1,
        year{2023} / 5 / 1}},
      {"mid-January of a leap year",
       year{2024} / 1 / 15,
       {17, 29, 31, 30},
       17.0 / 31.0,
       {year{2024} / 1 / 15, year{2024} / 2 / 1, year{2024} / 3 / 1, year{2024} / 4 / 1}},
      {"last day of a year",
       year{2023} / 12 / 31,
       {1, 31, 29},
       1.0 / 31.0,
       {year{2023} / 12 / 31, year{2024} / 1 / 1, year{2024} / 2 / 1}},
      {"February 29",
       year{2024} / 2 / 29,
       {1, 31},
       1.0 / 29.0,
       {year{2024} / 2 / 29, year{2024} / 3 / 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<EconomicMonth> months = Months(c.asOf, c.days.size());
    ASSERT_EQ(months.size(), c.days.size());
    double day = 0.0;
    for (std::size_t i = 0; i < months.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(months[i].start, c.starts[i]);
      EXPECT_EQ(months[i].startDay, day);
      day += c.days[i];
      EXPECT_EQ(months[i].endDay, day);
      EXPECT_EQ(months[i].length, i == 0 ? c.firstLength : 1.0);
      EXPECT_EQ(months[i].endTime, c.firstLength + static_cast<double>(i));
    }
  }
}

TEST(EconomicMonths, EndOfMonthsIsTheLimitDate) {
  const year_month_day asOf = year{2024} / 1 / 15;
  EXPECT_EQ(EndOfMonths(asOf, 0), asOf);
  EXPECT_EQ(EndOfMonths(asOf, 1), year{2024} / 2 / 1);
  EXPECT_EQ(EndOfMonths(asOf, 12), year{2025} / 1 / 1);
  EXPECT_EQ(EndOfMonths(year{2024} / 3 / 1, 600), year{2074} / 3 / 1);
}

TEST(EconomicMonths, RefuseAnInvalidAsOfDate) {
  for (year_month_day asOf : {year{2023} / 2 / 29, year{2024} / 13 / 1, year{2024} / 4 / 31,
                              year{0} / 1 / 1, year{10000} / 1 / 1}) {
    const Result<std::vector<EconomicMonth>> months = EconomicMonths(asOf, 3);
    ASSERT_FALSE(months.ok());
    EXPECT_EQ(months.error(), EconomicsError::kInvalidAsOfDate);
  }
  EXPECT_TRUE(EconomicMonths(year{2024} / 2 / 29, 0).ok());
}

double RelativeError(double expected, double actual) {
  return std::fabs(actual - expected) / std::fabs(expected);
}

// q(t) = q0 exp(-t / a): the volume of [t1, t2) is q0 a (exp(-t1 / a) -
// exp(-t2 / a)), from the cumulative and the interval volume alike, from a mid-month as-of date.
TEST(MonthlyVolumes, ExponentialCurveHasClosedFormMonths) {
  const double q0 = 1000.0, a = 400.0;  // per day, days
  const forecast::ForecastCurve curve = forecast::MakeForecastCurve({q0, a, 0.0}).value();
  const std::vector<EconomicMonth> months = Months(year{2024} / 1 / 15, 120);
  const std::vector<double> fromCumulative = MonthlyVolumesFromCumulative(
      months, [&](double t) { return forecast::Cumulative(curve, t); });
  const std::vector<double> fromIntervals = MonthlyVolumesFromIntervals(
      months, [&](double t1, double t2) { return forecast::Volume(curve, t1, t2); });
  ASSERT_EQ(fromCumulative.size(), 120u);
  ASSERT_EQ(fromIntervals.size(), 120u);
  // The boundaries in days, from the month lengths of 2024 and on.
  double t1 = 0.0;
  for (std::size_t i = 0; i < months.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const std::chrono::year_month ym = std::chrono::year_month{year{2024}, std::chrono::January} +
                                       std::chrono::months{static_cast<int>(i)};
    const double days = i == 0 ? 17.0
                               : static_cast<unsigned>(std::chrono::year_month_day_last{
                                     ym.year(),
                                     std::chrono::month_day_last{
                                         ym.month()}}.day());
    const double t2 = t1 + days;
    const double expected = q0 * a * (std::exp(-t1 / a) - std::exp(-t2 / a));
    EXPECT_LE(RelativeError(expected, fromCumulative[i]), 1e-9);
    EXPECT_LE(RelativeError(expected, fromIntervals[i]), 1e-12);
    t1 = t2;
  }
}

// b = 0.5: Np(t) = 2 a q0 t / (2 a + t), so the volume of [t1, t2) is the
// rational 4 a^2 q0 (t2 - t1) / ((2 a + t1) (2 a + t2)), exact here in
// integers below 2^53 before the one division.
TEST(MonthlyVolumes, HyperbolicHalfHasRationalMonths) {
  const double q0 = 500.0, a = 100.0;
  const forecast::ForecastCurve curve = forecast::MakeForecastCurve({q0, a, 0.5}).value();
  const std::vector<EconomicMonth> months = Months(year{2023} / 1 / 1, 600);
  const std::vector<double> volumes = MonthlyVolumesFromIntervals(
      months, [&](double t1, double t2) { return forecast::Volume(curve, t1, t2); });
  const std::vector<double> fromCumulative = MonthlyVolumesFromCumulative(
      months, [&](double t) { return forecast::Cumulative(curve, t); });
  for (std::size_t i = 0; i < months.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const double t1 = months[i].startDay, t2 = months[i].endDay;
    const double numerator = 4.0 * a * a * q0 * (t2 - t1);
    const double expected = numerator / ((2.0 * a + t1) * (2.0 * a + t2));
    EXPECT_LE(RelativeError(expected, volumes[i]), 1e-12);
    EXPECT_LE(RelativeError(expected, fromCumulative[i]), 1e-9);
  }
}

}  // namespace
}  // namespace declfit::economics
