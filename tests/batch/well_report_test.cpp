#include "declfit/batch/well_report.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/wells/field_value.h"

namespace declfit::batch {
namespace {

// The dates of a forecast file (its third column), in order.
std::vector<std::string> ForecastDates(const std::string& rows) {
  std::vector<std::string> dates;
  std::istringstream lines(rows);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 3; ++i) std::getline(fields, field, ',');
    dates.push_back(field);
  }
  return dates;
}

// A well whose last date is the 31st: each later month of the forecast file
// is its last day, February of a leap year included, never an invalid date.
TEST(WellReporter, ForecastFileStepsToTheLastDayOfShorterMonths) {
  wells::Well well;
  well.id = "W";
  well.hasDates = true;
  for (int k = 0; k < 8; ++k) {  // the last days of 2019-06 to 2020-01
    const int months = 5 + k;
    const int year = 2019 + months / 12, month = months % 12 + 1;
    const wells::CalendarDate d{year, month, wells::DaysInMonth(year, month), true};
    well.time.push_back(static_cast<double>(wells::DaysSinceEpoch(d)));
    well.rate.push_back(1000.0 * std::exp(-0.1 * k));
  }
  ASSERT_EQ(wells::FormatDate(wells::DateFromDays(static_cast<std::int64_t>(well.time.back()))),
            "2020-01-31");

  BatchOptions options;
  options.model = robust::ModelChoice::kExponential;
  options.forecast.horizon = 3.0;
  options.forecast.forecastFile = "forecast.csv";
  const WellReport report = WellReporter(options).Report(well);
  ASSERT_TRUE(report.allOk) << report.rows;

  const std::vector<std::string> dates = ForecastDates(report.forecastRows);
  for (const std::string& date : dates) {
    EXPECT_TRUE(wells::ParseDate(date, nullptr)) << "not a date: " << date;
  }
  for (const char* monthEnd : {"2020-02-29", "2020-03-31", "2020-04-30", "2020-06-30",
                               "2020-09-30", "2020-11-30", "2021-02-28"}) {
    EXPECT_NE(std::find(dates.begin(), dates.end(), monthEnd), dates.end()) << monthEnd;
  }
}

}  // namespace
}  // namespace declfit::batch
