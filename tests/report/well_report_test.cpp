// The reserves of one well: the cumulative to date by hand, the forecast
// from the last production date, eur = cum_to_date + remaining, notes that
// do not depend on whether a forecast file is asked for, and the forecast
// file's rows against the row.
#include "declfit/report/well_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "declfit/report/forecast_file.h"
#include "declfit/wells/field_value.h"
#include "support/csv_text.h"

namespace declfit::report {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The day number of a date.
double Day(int year, int month, int day = 1) {
  return static_cast<double>(wells::DaysSinceEpoch({year, month, day, true}));
}

// A dated monthly well: two ramp-up months, then an exponential decline of
// 3 % a month from 1000 per day; volumes are rate x days of the month.
wells::Well MonthlyWell(bool withVolumes, int months = 24) {
  wells::Well w;
  w.id = "W-1";
  w.hasDates = true;
  for (int k = 0; k < months; ++k) {
    const int month = (k % 12) + 1, year = 2020 + k / 12;
    const double rate = k == 0 ? 300.0 : k == 1 ? 700.0 : 1000.0 * std::exp(-0.03 * (k - 2));
    w.time.push_back(Day(year, month));
    w.rate.push_back(rate);
    if (withVolumes) w.volume.push_back(rate * wells::DaysInMonth(year, month));
  }
  w.counts.rows = months;
  return w;
}

using testing::Fields;
using testing::Lines;

// The one row of a report as column name -> text.
std::map<std::string, std::string> RowOf(const WellReporter& reporter, const WellReport& report) {
  const std::vector<std::string> names = Fields(Lines(reporter.Header()).at(0));
  const std::vector<std::string> lines = Lines(report.rows);
  EXPECT_EQ(1u, lines.size());
  const std::vector<std::string> values = Fields(lines.at(0));
  std::map<std::string, std::string> row;
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) row[names[i]] = values[i];
  return row;
}

double Number(const std::map<std::string, std::string>& row, const std::string& name) {
  const std::string& text = row.at(name);
  return text.empty() ? std::nan("") : std::stod(text);
}

ReportSettings Options(wells::TimeUnit unit = wells::TimeUnit::kYears) {
  ReportSettings o;
  o.model = robust::ModelChoice::kExponential;
  o.prepare.unit = unit;
  return o;
}

// By hand: the sum of the volumes; rate x days to the next point.
TEST(CumulativeToDate, ByHand) {
  const wells::Well volumes = MonthlyWell(true);
  double sum = 0.0;
  for (const double v : volumes.volume) sum += v;
  EXPECT_NEAR(sum, CumulativeToDate(volumes, wells::TimeUnit::kYears), 1e-9 * sum);
  // Before the peak too: the two ramp-up months are in it.
  EXPECT_GT(sum, 300.0 * 31 + 700.0 * 29);

  const wells::Well rates = MonthlyWell(false);
  double byHand = 0.0;
  for (std::size_t i = 0; i + 1 < rates.time.size(); ++i) {
    byHand += rates.rate[i] * (rates.time[i + 1] - rates.time[i]);
  }
  // The last month's rate starts the forecast: every month but the last.
  EXPECT_NEAR(sum - rates.rate.back() * 31, byHand, 1e-9 * sum);
  EXPECT_NEAR(byHand, CumulativeToDate(rates, wells::TimeUnit::kYears), 1e-6);

  // Times without dates are in the unit: months of 30.4375 days.
  wells::Well plain;
  plain.time = {0.0, 1.0, 2.5, 3.0};
  plain.rate = {100.0, 80.0, 60.0, 50.0};
  const double expected = (100.0 * 1.0 + 80.0 * 1.5 + 60.0 * 0.5) * 30.4375;
  EXPECT_NEAR(expected, CumulativeToDate(plain, wells::TimeUnit::kMonths), 1e-9 * expected);
  EXPECT_NEAR(expected / 30.4375, CumulativeToDate(plain, wells::TimeUnit::kDays), 1e-9 * expected);
  // Rows of no production after the last: the rates stop at the last
  // production date, where the forecast starts.
  plain.time.insert(plain.time.end(), {4.0, 5.0});
  plain.rate.insert(plain.rate.end(), {0.0, 0.0});
  EXPECT_NEAR(expected, CumulativeToDate(plain, wells::TimeUnit::kMonths), 1e-9 * expected);
  EXPECT_EQ(3.0, LastProductionTime(plain));
}

// The rows that are no point (a volume with no on-time, or one whose rate is
// beyond the range of a double) were produced: their volume is in
// cum_to_date, and so in the eur.
TEST(CumulativeToDate, HoldsTheVolumeOfRowsThatAreNoPoint) {
  wells::Well well = MonthlyWell(true);
  double byHand = 0.0;
  for (const double v : well.volume) byHand += v;
  well.volumeNotInPoints = 4321.5;
  byHand += 4321.5;
  EXPECT_EQ(byHand, CumulativeToDate(well, wells::TimeUnit::kYears));

  ReportSettings options = Options();
  options.forecast.limit = 50.0;
  const WellReporter reporter(options);
  const std::map<std::string, std::string> row = RowOf(reporter, reporter.Report(well));
  ASSERT_EQ("ok", row.at("status")) << row.at("reason");
  EXPECT_NEAR(byHand, Number(row, "cum_to_date"), 1e-9 * byHand);
  EXPECT_EQ(Number(row, "cum_to_date") + Number(row, "remaining"), Number(row, "eur"));
}

// Volumes that add up beyond the range of a double: a note says which,
// and no column is inf (an empty cell) without it.
TEST(WellReport, VolumesBeyondTheRangeOfADouble) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::size_t, double>> volumes;  // point, its volume
    double volumeNotInPoints;
    std::string note;
    bool reserves;  // cum_to_date, remaining and eur have values
  };
  const std::string toDate = "the well's volume to date is beyond the range of a double";
  const std::string history = "the fitted points' volume (np_history) is beyond";
  const Case cases[] = {
      {"two volumes before the peak", {{0, 1e308}, {1, 1e308}}, 0.0, toDate, false},
      {"a row that is no point", {}, std::numeric_limits<double>::infinity(), toDate, false},
      {"a point and a row that is no point", {{5, 1e308}}, 1e308, toDate, false},
      // A correction before the peak brings the sum to date back into range;
      // the fitted points' own volume stays beyond it.
      {"fitted volumes only", {{0, -1e308}, {4, 1e308}, {5, 1e308}}, 0.0, history, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wells::Well well = MonthlyWell(true);
    for (const auto& [i, v] : c.volumes) well.volume[i] = v;
    well.volumeNotInPoints = c.volumeNotInPoints;
    ReportSettings options = Options();
    options.forecast.limit = 50.0;
    const WellReporter reporter(options);
    const std::map<std::string, std::string> row = RowOf(reporter, reporter.Report(well));
    ASSERT_EQ("ok", row.at("status"));
    EXPECT_NE(std::string::npos, row.at("reason").find(c.note)) << row.at("reason");
    // No other forecast note: the fault is named as it is.
    EXPECT_EQ(std::string::npos, row.at("reason").find("a volume of the forecast")) << row.at("reason");
    for (const char* column : {"cum_to_date", "remaining", "eur", "curve_eur"}) {
      EXPECT_EQ(c.reserves, !row.at(column).empty()) << column;
    }
    EXPECT_TRUE(row.at("np_history").empty());
    if (c.reserves) {
      EXPECT_TRUE(std::isfinite(Number(row, "eur")));
      EXPECT_EQ(Number(row, "cum_to_date") + Number(row, "remaining"), Number(row, "eur"));
    }
    // The decline rates do not depend on volumes.
    EXPECT_FALSE(row.at("di_tangent_effective").empty());
  }
}

TEST(LastProductionTime, LastPositiveRate) {
  wells::Well w;
  w.time = {1.0, 2.0, 3.0, 4.0};
  w.rate = {5.0, 4.0, 0.0, -1.0};
  EXPECT_EQ(2.0, LastProductionTime(w));
  w.rate = {0.0, 0.0, 0.0, 0.0};
  EXPECT_EQ(4.0, LastProductionTime(w));
}

// Each case: a forecast end; the row must hold eur = cum_to_date + remaining
// with remaining >= 0, the same row with and without a forecast file, and a
// forecast file (when it has rows) from the last production date with the
// cumulative carried on to the eur.
TEST(WellReport, ReservesFromTheLastProductionDate) {
  struct Case {
    std::string name;
    bool volumes;
    std::optional<double> limit, horizon;
    std::optional<double> dmin;  // nominal per year
    std::string note;            // a text the reason must hold; empty: none
    bool fileRows;
    robust::ModelChoice model = robust::ModelChoice::kExponential;
    std::optional<double> maxLifeYears = kDefaultMaxLifeYears;
  };
  const Case cases[] = {
      {"limit, volumes", true, 50.0, {}, {}, "", true},
      {"limit, rates", false, 50.0, {}, {}, "", true},
      // A horizon shorter than the fitted span: counted from the last
      // production date, never an eur below the cumulative.
      {"short horizon", true, {}, 0.5, {}, "", true},
      {"limit above the last rate", true, 800.0, {}, {}, "at or below the limit", true},
      // A dmin above the initial decline: at dmin from the start.
      {"dmin above the initial decline", true, 1.0, {}, 3.0, "", true},
      // Past the calendar, the life not bounded: the note, and no rows,
      // file or not.
      {"end after 9999", true, {}, 9000.0, {}, "after 9999-12-31", false, robust::ModelChoice::kExponential,
       std::nullopt},
      {"limit after 9999", true, 1e-10, {}, {}, "after 9999-12-31", false, robust::ModelChoice::kHarmonic,
       std::nullopt},
      // The same ends at the maximum life, which the row tells.
      {"horizon beyond the life", true, {}, 9000.0, {}, "maximum life of 50 years", true},
      {"limit beyond the life", true, 1e-10, {}, {}, "maximum life of 50 years", true,
       robust::ModelChoice::kHarmonic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const wells::Well well = MonthlyWell(c.volumes);
    ReportSettings options = Options();
    options.model = c.model;
    options.forecast.limit = c.limit;
    options.forecast.horizon = c.horizon;
    options.forecast.maxLifeYears = c.maxLifeYears;
    if (c.dmin) options.forecast.dmin = TerminalDecline{*c.dmin, false};
    const WellReporter plain(options);
    const WellReport without = plain.Report(well);
    options.forecast.forecastFile = "forecast.csv";
    const WellReporter withFile(options);
    const WellReport with = withFile.Report(well);
    EXPECT_EQ(without.rows, with.rows);
    EXPECT_TRUE(without.forecastRows.empty());

    const std::map<std::string, std::string> row = RowOf(plain, without);
    ASSERT_EQ("ok", row.at("status")) << row.at("reason");
    if (c.note.empty()) {
      EXPECT_EQ("", row.at("reason"));
    } else {
      EXPECT_NE(std::string::npos, row.at("reason").find(c.note)) << row.at("reason");
    }
    const double cum = Number(row, "cum_to_date"), remaining = Number(row, "remaining"),
                 eur = Number(row, "eur");
    EXPECT_NEAR(CumulativeToDate(well, wells::TimeUnit::kYears), cum, 1e-6);
    EXPECT_GE(remaining, 0.0);
    EXPECT_EQ(cum + remaining, eur);

    const std::vector<std::string> lines = Lines(with.forecastRows);
    if (!c.fileRows) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> first = Fields(lines.front()), last = Fields(lines.back());
    // well,model,date,t,rate,volume,cumulative
    EXPECT_EQ("2021-12-01", first[2]);
    EXPECT_EQ("0", first[5]);
    EXPECT_EQ(cum, std::stod(first[6]));
    EXPECT_NEAR(eur, std::stod(last[6]), 1e-9 * eur);
    double sum = 0.0;
    for (const std::string& line : lines) sum += std::stod(Fields(line)[5]);
    EXPECT_NEAR(remaining, sum, 1e-9 * eur);
    EXPECT_LE(last[2], "9999-12-31");
  }
}

// The fault the start fixes: a horizon counted from the first fitted point
// ended before the last production date, and remaining came out negative.
TEST(WellReport, HorizonCountsFromTheLastProductionDate) {
  const wells::Well well = MonthlyWell(true);
  ReportSettings options = Options(wells::TimeUnit::kMonths);
  options.forecast.horizon = 12.0;
  const WellReporter reporter(options);
  const std::map<std::string, std::string> row = RowOf(reporter, reporter.Report(well));
  // The fit starts at the peak (2020-03-01); the last date is 2021-12-01,
  // 21 months of 30.4375 days later give or take the calendar.
  const double tStart = (Day(2021, 12) - Day(2020, 3)) / 30.4375;
  const double q0 = Number(row, "q0"), a = Number(row, "a");
  // The exponential's volume over [tStart, tStart + 12] in rate x days.
  const double expected = q0 * a * (std::exp(-tStart / a) - std::exp(-(tStart + 12.0) / a)) * 30.4375;
  EXPECT_NEAR(expected, Number(row, "remaining"), 1e-9 * expected);
  EXPECT_GT(Number(row, "remaining"), 0.0);
}

// Reserves need a life: a forecast ends at the earliest of the limit, the
// horizon and the maximum life (50 years from the last production date
// unless told otherwise), and the row says when the life ends it.
TEST(WellReport, ReservesEndAtTheMaximumLife) {
  const wells::Well well = MonthlyWell(true);
  const double tStart = (Day(2021, 12) - Day(2020, 3)) / 30.4375;  // months, as above
  struct Case {
    const char* name;
    std::optional<double> limit, horizon;  // per day; months
    std::optional<double> maxLifeYears;
    double end;  // months after tStart; +infinity: to the limit
    bool note;
  } cases[] = {
      {"a limit reached after 50 years", 1e-20, {}, kDefaultMaxLifeYears, 600.0, true},
      {"a horizon of 100 years", {}, 1200.0, kDefaultMaxLifeYears, 600.0, true},
      {"a life of 10 years", 1e-20, {}, 10.0, 120.0, true},
      {"a limit reached before the life", 200.0, {}, kDefaultMaxLifeYears, kInf, false},
      {"a horizon shorter than the life", 1e-20, 60.0, kDefaultMaxLifeYears, 60.0, false},
      {"no life", 1e-20, {}, std::nullopt, kInf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportSettings options = Options(wells::TimeUnit::kMonths);
    options.forecast.limit = c.limit;
    options.forecast.horizon = c.horizon;
    options.forecast.maxLifeYears = c.maxLifeYears;
    const WellReporter reporter(options);
    const std::map<std::string, std::string> row = RowOf(reporter, reporter.Report(well));
    ASSERT_EQ("ok", row.at("status")) << row.at("reason");
    const double q0 = Number(row, "q0"), a = Number(row, "a");
    // The exponential's end, and its volume from tStart in rate x days.
    const double tEnd = c.end < kInf ? tStart + c.end : a * std::log(q0 / *c.limit);
    const double expected = q0 * a * (std::exp(-tStart / a) - std::exp(-tEnd / a)) * 30.4375;
    EXPECT_NEAR(expected, Number(row, "remaining"), 1e-9 * expected);
    EXPECT_NEAR(q0 * a * -std::expm1(-tEnd / a) * 30.4375, Number(row, "curve_eur"), 1e-9 * expected);
    EXPECT_EQ(c.note, row.at("reason").find("forecast: it ends at its maximum life of ") != std::string::npos)
        << row.at("reason");
  }
}

// A curve that reached the limit before the last production date: its
// forecast ends where it starts (no remaining volume), and curve_eur is the
// curve's volume to its limit time, as for every curve the limit ends.
TEST(WellReport, CurveEurEndsAtTheLimitEvenWhenReachedBeforeTheLastDate) {
  const wells::Well well = MonthlyWell(true);
  ReportSettings options = Options(wells::TimeUnit::kMonths);
  options.forecast.limit = 800.0;
  const WellReporter reporter(options);
  const std::map<std::string, std::string> row = RowOf(reporter, reporter.Report(well));
  ASSERT_NE(std::string::npos, row.at("reason").find("at or below the limit")) << row.at("reason");
  EXPECT_EQ(0.0, Number(row, "remaining"));
  const double q0 = Number(row, "q0"), a = Number(row, "a");
  const double tLimit = a * std::log(q0 / 800.0);
  EXPECT_NEAR(tLimit, Number(row, "t_limit"), 1e-12 * tLimit);
  const double expected = q0 * a * -std::expm1(-tLimit / a) * 30.4375;
  EXPECT_NEAR(expected, Number(row, "curve_eur"), 1e-12 * expected);
}

// A well whose last date is the 31st: each later month of the forecast file
// is its last day, February of a leap year included, never an invalid date.
TEST(WellReport, ForecastFileStepsToTheLastDayOfShorterMonths) {
  wells::Well well;
  well.id = "W";
  well.hasDates = true;
  for (int k = 0; k < 8; ++k) {  // the last days of 2019-06 to 2020-01
    const int months = 5 + k;
    const int year = 2019 + months / 12, month = months % 12 + 1;
    well.time.push_back(Day(year, month, wells::DaysInMonth(year, month)));
    well.rate.push_back(1000.0 * std::exp(-0.1 * k));
  }
  well.counts.rows = 8;
  ASSERT_EQ(wells::FormatDate(wells::DateFromDays(static_cast<std::int64_t>(well.time.back()))),
            "2020-01-31");

  ReportSettings options;
  options.model = robust::ModelChoice::kExponential;
  options.forecast.horizon = 3.0;
  options.forecast.forecastFile = "forecast.csv";
  const WellReport report = WellReporter(options).Report(well);
  ASSERT_TRUE(report.allOk) << report.rows;

  std::vector<std::string> dates;
  for (const std::string& line : Lines(report.forecastRows)) dates.push_back(Fields(line).at(2));
  for (const std::string& date : dates) {
    EXPECT_TRUE(wells::ParseDate(date, nullptr)) << "not a date: " << date;
  }
  for (const char* monthEnd : {"2020-02-29", "2020-03-31", "2020-04-30", "2020-06-30",
                               "2020-09-30", "2020-11-30", "2021-02-28"}) {
    EXPECT_NE(std::find(dates.begin(), dates.end(), monthEnd), dates.end()) << monthEnd;
  }
}

// The forecast file starts on the day of the last production date, the
// day its time of day falls in: before 1970 such a day number is negative
// with a fraction, and truncating it gave the next day.
TEST(WellReport, ForecastFileStartsOnTheDayOfTheLastDate) {
  struct Case {
    const char* name;
    int firstYear;
    double timeOfDay;  // a fraction of a day, the same on every date
    const char* first;  // the forecast file's first two dates
    const char* second;
  };
  const Case cases[] = {
      {"after 1970, 12:00", 2020, 0.5, "2021-08-01", "2021-09-01"},
      {"before 1970, 12:00", 1968, 0.5, "1969-08-01", "1969-09-01"},
      {"before 1970, whole days", 1968, 0.0, "1969-08-01", "1969-09-01"},
      {"before 1970, 23:00", 1968, 23.0 / 24.0, "1969-08-01", "1969-09-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wells::Well well;
    well.id = "W";
    well.hasDates = true;
    for (int k = 0; k < 20; ++k) {  // January of firstYear to August of the next
      well.time.push_back(Day(c.firstYear + k / 12, k % 12 + 1) + c.timeOfDay);
      well.rate.push_back(1000.0 * std::exp(-0.05 * k));
    }
    well.counts.rows = 20;
    ReportSettings options = Options();
    options.forecast.horizon = 1.0;
    options.forecast.forecastFile = "forecast.csv";
    const WellReporter reporter(options);
    const WellReport report = reporter.Report(well);
    ASSERT_TRUE(report.allOk) << report.rows;
    EXPECT_EQ(c.first, RowOf(reporter, report).at("last_date"));
    const std::vector<std::string> lines = Lines(report.forecastRows);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(c.first, Fields(lines[0]).at(2));
    EXPECT_EQ(c.second, Fields(lines[1]).at(2));
  }
}

}  // namespace
}  // namespace declfit::report
