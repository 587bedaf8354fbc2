// Wells as exports give them: the volumes of calendar periods (days, months,
// quarters, years), read, prepared, fitted and booked as the report books
// them. Exact curves integrated over each period are the reference: a
// period's mean rate belongs at its middle, the forecast starts where the
// last period ends, and a day on stream for minutes is not the well's rate.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/forecast/arps.h"
#include "declfit/report/fitted_reserves.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/wells/field_value.h"
#include "declfit/wells/prepare.h"
#include "declfit/wells/table_wells.h"
#include "support/memory_file.h"

namespace declfit::report {
namespace {

using testing::MemoryFile;

double Day(int year, int month, int day = 1) {
  return static_cast<double>(wells::DaysSinceEpoch({year, month, day, true}));
}

// The first day of the month `months` after January `year`.
double MonthDay(int year, int months) { return Day(year + months / 12, months % 12 + 1); }

// The one well of a table `text` read with `layout`.
wells::Well ReadWell(const std::string& text, const wells::TableLayout& layout) {
  wells::TableCollector collector(layout);
  MemoryFile file(text);
  std::string error;
  std::vector<wells::Well> all;
  EXPECT_TRUE(collector.Read(file.file, "export.csv", error) && collector.Finish(all, error)) << error;
  EXPECT_EQ(all.size(), 1u);
  return all.empty() ? wells::Well{} : all.front();
}

wells::TableLayout VolumeLayout(bool onHours = false) {
  wells::TableLayout layout;
  layout.well = "well";
  layout.date = "date";
  layout.volume = "volume";
  if (onHours) layout.onHours = "hours";
  return layout;
}

std::string DateText(double day) { return wells::FormatDate(wells::DateOfDayNumber(day)); }

// A curve in days from `start`: its volume over [d1, d2), in days.
struct DayCurve {
  forecast::ForecastCurve curve;
  double start;
  double VolumeBetween(double d1, double d2) const { return forecast::Volume(curve, d1 - start, d2 - start); }
};

DayCurve Curve(double q0, double aYears, double b, double start) {
  auto made = forecast::MakeForecastCurve({q0, aYears * 365.25, b});
  EXPECT_TRUE(static_cast<bool>(made));
  return {std::move(made).value(), start};
}

// The table of a curve's volumes over `periods` consecutive periods of
// `months` calendar months from January `year`, each dated on its first day.
std::string PeriodTable(const DayCurve& c, int year, int months, int periods) {
  std::string text = "well,date,volume\n";
  for (int k = 0; k < periods; ++k) {
    const double from = MonthDay(year, k * months), to = MonthDay(year, (k + 1) * months);
    char line[96];
    std::snprintf(line, sizeof line, "W,%s,%.17g\n", DateText(from).c_str(), c.VolumeBetween(from, to));
    text += line;
  }
  return text;
}

// Monthly, quarterly and annual exports of an exact exponential and
// hyperbolic well give back its q0 (the rate on the first day of the first
// period) and a: each period's mean rate at the middle of its period.
TEST(PeriodExports, GiveBackTheCurveOfAnExactWell) {
  struct Truth {
    const char* name;
    robust::ModelChoice model;
    double q0, aYears, b;
  };
  // An exponential declining 40 % a year (effective), and a hyperbolic
  // falling by half in its first year.
  const Truth exponential{"exponential", robust::ModelChoice::kExponential, 1000.0, 1.0 / -std::log(0.6), 0.0};
  const Truth hyperbolic{"hyperbolic", robust::ModelChoice::kHyperbolic, 1000.0, 1.0 / 1.2, 0.8};
  struct Case {
    const char* name;
    Truth truth;
    int months;   // of each period
    int periods;
    double tolerance;  // relative, on q0 and on a
  };
  const Case cases[] = {
      {"monthly", exponential, 1, 60, 0.005},
      {"quarterly", exponential, 3, 24, 0.005},
      {"annual", exponential, 12, 8, 0.03},
      {"monthly", hyperbolic, 1, 60, 0.005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.truth.name) + ", " + c.name);
    const DayCurve curve = Curve(c.truth.q0, c.truth.aYears, c.truth.b, Day(2015, 1));
    const wells::Well well = ReadWell(PeriodTable(curve, 2015, c.months, c.periods), VolumeLayout());
    const wells::PreparedWell p = wells::PrepareWell(well, {});
    ASSERT_FALSE(p.skipped);
    EXPECT_EQ(p.firstTime, Day(2015, 1));
    const robust::FitResult fit = robust::FitWell(c.truth.model, p.t, p.q, {}).front();
    ASSERT_EQ(fit.status, robust::FitStatus::kOk) << fit.reason;
    EXPECT_NEAR(fit.q0 / c.truth.q0, 1.0, c.tolerance);
    EXPECT_NEAR(fit.a / c.truth.aYears, 1.0, c.tolerance);
  }
}

// The month of the last volume is counted once: eur is the volumes to date
// plus the curve's volume from the first day of the next month, by hand.
TEST(PeriodExports, TheForecastStartsWhereTheLastMonthEnds) {
  const DayCurve c = Curve(800.0, 2.0, 0.0, Day(2018, 1));
  const std::string text = PeriodTable(c, 2018, 1, 36);
  const wells::Well well = ReadWell(text, VolumeLayout());
  EXPECT_EQ(well.productionEnd, Day(2021, 1));
  const wells::PreparedWell p = wells::PrepareWell(well, {});
  const robust::FitResult fit = robust::FitWell(robust::ModelChoice::kExponential, p.t, p.q, {}).front();
  ASSERT_EQ(fit.status, robust::FitStatus::kOk);

  const ForecastStart start = StartOfForecast(well, p, wells::TimeUnit::kYears);
  EXPECT_EQ(start.startTime, Day(2021, 1));
  ForecastOptions end;
  end.horizon = 10.0;
  const auto reserves = ReservesOfFit({fit.q0, fit.a, fit.b}, p, start, end, UnitsOf(wells::TimeUnit::kYears));
  ASSERT_TRUE(static_cast<bool>(reserves));

  // By hand: every month's volume, then q0 a (e^(-t1/a) - e^(-t2/a)) of the
  // fitted curve from 2021-01-01 for ten years, in days.
  double toDate = 0.0;
  for (int k = 0; k < 36; ++k) toDate += c.VolumeBetween(MonthDay(2018, k), MonthDay(2018, k + 1));
  const double t1 = (Day(2021, 1) - Day(2018, 1)) / 365.25, t2 = t1 + 10.0;
  const double remaining = fit.q0 * fit.a * (std::exp(-t1 / fit.a) - std::exp(-t2 / fit.a)) * 365.25;
  EXPECT_NEAR(reserves.value().span.cumToDate, toDate, 1e-9 * toDate);
  EXPECT_NEAR(reserves.value().remaining, remaining, 1e-9 * remaining);
  EXPECT_NEAR(reserves.value().eur, toDate + remaining, 1e-9 * (toDate + remaining));
  // And the well's own curve to ten years on, since the fit is exact to a
  // fraction of a percent.
  const double truth = toDate + c.VolumeBetween(Day(2021, 1), Day(2021, 1) + 3652.5);
  EXPECT_NEAR(reserves.value().eur / truth, 1.0, 1e-3);
}

// A daily export with start-ups of minutes and a shut-in, and its monthly
// sums, book the same well: the short days are left out of the daily fit
// (their volumes kept), so neither fit starts at a start-up's spike.
TEST(PeriodExports, DailyAndMonthlyExportsOfOneWellAgree) {
  const DayCurve c = Curve(1000.0, 1.5, 0.9, Day(2019, 1));
  struct DayRow {
    double day, volume, hours;
  };
  std::vector<DayRow> days;
  const double first = Day(2019, 1), last = Day(2022, 1);
  for (double d = first; d < last; d += 1.0) {
    const double k = d - first;
    double hours = 24.0;
    if (k >= 400 && k < 410) hours = 0.0;  // shut in for ten days
    if (k == 0 || k == 410) hours = 0.63;  // start-ups: a flush in minutes
    if (static_cast<long long>(k) % 97 == 50) hours = 3.0;  // trips
    double volume = c.VolumeBetween(d, d + 1.0) * hours / 24.0;
    if (hours == 0.63) volume = c.VolumeBetween(d, d + 1.0);
    days.push_back({d, volume, hours});
  }
  std::string daily = "well,date,volume,hours\n";
  std::vector<double> monthVolume(36, 0.0), monthHours(36, 0.0);
  for (const DayRow& r : days) {
    char line[96];
    std::snprintf(line, sizeof line, "W,%s,%.17g,%.17g\n", DateText(r.day).c_str(), r.volume, r.hours);
    daily += line;
    const wells::CalendarDate date = wells::DateOfDayNumber(r.day);
    const int m = (date.year - 2019) * 12 + date.month - 1;
    monthVolume[static_cast<std::size_t>(m)] += r.volume;
    monthHours[static_cast<std::size_t>(m)] += r.hours;
  }
  std::string monthly = "well,date,volume,hours\n";
  for (int m = 0; m < 36; ++m) {
    char line[96];
    std::snprintf(line, sizeof line, "W,%s,%.17g,%.17g\n", DateText(MonthDay(2019, m)).c_str(),
                  monthVolume[static_cast<std::size_t>(m)], monthHours[static_cast<std::size_t>(m)]);
    monthly += line;
  }
  const auto eur = [&](const std::string& text) {
    const wells::Well well = ReadWell(text, VolumeLayout(true));
    const wells::PreparedWell p = wells::PrepareWell(well, {});
    const robust::FitResult fit = robust::FitWell(robust::ModelChoice::kHyperbolic, p.t, p.q, {}).front();
    EXPECT_EQ(fit.status, robust::FitStatus::kOk) << fit.reason;
    ForecastOptions end;
    end.limit = 20.0;
    end.dmin = TerminalDecline{0.06, true};
    const auto r = ReservesOfFit({fit.q0, fit.a, fit.b}, p, StartOfForecast(well, p, wells::TimeUnit::kYears), end,
                                 UnitsOf(wells::TimeUnit::kYears));
    EXPECT_TRUE(static_cast<bool>(r));
    return r ? r.value().eur : std::nan("");
  };
  const double fromDays = eur(daily), fromMonths = eur(monthly);
  EXPECT_NEAR(fromDays / fromMonths, 1.0, 0.10) << fromDays << " from days, " << fromMonths << " from months";
}

}  // namespace
}  // namespace declfit::report
