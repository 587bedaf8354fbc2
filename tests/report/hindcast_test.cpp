// Hindcasts: the history to a cut and the volume after it, and the example
// table's hindcasts checked by hand: the cut's dates from the table, the
// volume produced after it summed from the table's rows, the forecast
// integrated numerically from the fitted curve, and the fit the same as
// the batch's fit of the table cut at the same date.
#include "declfit/report/hindcast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "declfit/report/fitted_reserves.h"
#include "declfit/report/hindcast_run.h"
#include "declfit/report/report_inputs.h"
#include "declfit/report/report_options.h"
#include "support/csv_text.h"

namespace declfit::report {
namespace {

using testing::Fields;
using testing::Lines;

// A monthly well of plain volumes, months 0..n-1 as day numbers 30 days
// apart, with a volume that is no point (a month of too few days on) in
// month `notAPoint`.
wells::Well MonthsWell(int n, int notAPoint) {
  wells::Well w;
  w.id = "W";
  w.hasDates = true;
  for (int k = 0; k < n; ++k) {
    const double start = 30.0 * k, volume = 1000.0 - 10.0 * k;
    if (k == notAPoint) {
      w.volumeNotInPoints += volume;
      w.volumesNotInPoints.push_back({start + 30.0, volume});
      w.productionEnd = start + 30.0;
      continue;
    }
    w.time.push_back(start);
    w.rate.push_back(volume / 30.0);
    w.volume.push_back(volume);
    w.periodStart.push_back(start);
    w.periodEnd.push_back(start + 30.0);
    w.productionEnd = start + 30.0;
  }
  return w;
}

// The history holds the rows that end by the cut, the volume after it the
// rest: together they are the well's cumulative to date (whole volumes, so
// exactly), the volume that is no point on its side of the cut.
TEST(HistoryTo, SplitsTheVolumeToDateAtTheCut) {
  struct Case {
    const char* name;
    int months, notAPoint;
    double cut;
    std::size_t points;      // in the history
    double historyEnd;       // where its production ends
  };
  const Case cases[] = {
      {"cut inside a month", 12, 3, 95.0, 3, 90.0},     // months 0-2 end by day 90
      {"cut at a month's end", 12, 3, 120.0, 3, 120.0}, // month 3 (no point) ends the history's production
      {"no-point volume after", 12, 9, 200.0, 6, 180.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const wells::Well w = MonthsWell(c.months, c.notAPoint);
    double after = -1.0;
    const wells::Well h = HistoryTo(w, c.cut, wells::TimeUnit::kMonths, after);
    EXPECT_EQ(h.time.size(), c.points);
    EXPECT_EQ(ProductionEndTime(h), c.historyEnd);
    EXPECT_EQ(CumulativeToDate(h, wells::TimeUnit::kMonths) + after, CumulativeToDate(w, wells::TimeUnit::kMonths));
    double byHand = 0.0;
    for (int k = 0; k < c.months; ++k) {
      if (30.0 * (k + 1) > c.cut) byHand += 1000.0 - 10.0 * k;
    }
    EXPECT_EQ(after, byHand);
  }
}

// Rates without periods hold to the next point: the volume after the cut
// runs from the history's last production date to the well's.
TEST(HistoryTo, RatesHoldToTheNextPoint) {
  wells::Well w;
  w.id = "R";
  for (const auto& [t, q] : std::vector<std::pair<double, double>>{{0, 100}, {1, 90}, {2, 0}, {3, 70}, {4, 60}, {5, 0}}) {
    w.time.push_back(t);
    w.rate.push_back(q);
  }
  double after = 0.0;
  const wells::Well h = HistoryTo(w, 2.5, wells::TimeUnit::kDays, after);
  ASSERT_EQ(h.time.size(), 3u);
  EXPECT_EQ(LastProductionTime(h), 1.0);
  // From t = 1 (the history's last production) to t = 4 (the well's).
  EXPECT_EQ(after, 90.0 + 0.0 + 70.0);
  EXPECT_EQ(CumulativeToDate(h, wells::TimeUnit::kDays) + after, CumulativeToDate(w, wells::TimeUnit::kDays));
}

// A cut that leaves too few points is skipped, and says why.
TEST(Hindcasts, TooShortAHistoryIsSkippedWithItsReason) {
  const wells::Well w = MonthsWell(24, -1);
  ReportSettings o;
  o.model = robust::ModelChoice::kExponential;
  o.prepare.unit = wells::TimeUnit::kMonths;
  const std::vector<Hindcast> h = HindcastsOf(w, w.id, SettingsOf(o, nullptr), o, {0.1, 0.5}, false);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].status, "skipped");
  EXPECT_EQ(h[0].reason, "the history to 1970-03-02: 2 points to fit, fewer than 5");
  EXPECT_EQ(h[1].status, "ok") << h[1].reason;
  EXPECT_EQ(h[1].points, 12);
}

// --- The example table by hand ---------------------------------------------

// Days from 1970-01-01 of a civil date (the proleptic Gregorian calendar).
long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Month {
  int year, month;
  double volume;
  long start() const { return DaysFromCivil(year, month, 1); }
  long end() const { return month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, month + 1, 1); }
};

std::string DateText(long day) {
  // Only first days of months are asked for: find it by its month.
  for (int y = 1990; y < 2100; ++y) {
    for (int m = 1; m <= 12; ++m) {
      if (DaysFromCivil(y, m, 1) == day) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-01", y, m);
        return text;
      }
    }
  }
  return "?";
}

std::string SourceDir() {
  const char* root = std::getenv("DECLFIT_SOURCE_DIR");
  return root != nullptr ? root : ".";
}

// The example table read by hand: per well, its months in order.
std::map<std::string, std::vector<Month>> ReadExample(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // header: well,date,oil_bbl,days_on
  std::map<std::string, std::vector<Month>> wells;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = Fields(line);
    std::string digits;
    for (const char c : f[2]) {
      if (c != ',') digits += c;
    }
    wells[f[0]].push_back({std::stoi(f[1].substr(0, 4)), std::stoi(f[1].substr(5, 2)), std::stod(digits)});
  }
  return wells;
}

// The volume of an Arps curve from t0 to t1 (years; rates per day), in
// barrels: composite Simpson over 4000 intervals.
double CurveVolume(double q0, double a, double b, double t0, double t1) {
  const auto q = [&](double t) { return b == 0.0 ? q0 * std::exp(-t / a) : q0 * std::pow(1.0 + b * t / a, -1.0 / b); };
  constexpr int n = 4000;
  const double h = (t1 - t0) / n;
  double sum = q(t0) + q(t1);
  for (int i = 1; i < n; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * q(t0 + i * h);
  return sum * h / 3.0 * 365.25;
}

FieldOptions ExampleOptions(const std::string& input) {
  const std::vector<std::string> words{"declfit-batch", "--well", "well", "--date", "date", "--volume", "oil_bbl",
                                       "--on-days", "days_on", "--limit", "5", "-j", "1", input};
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  const ParsedFieldCommandLine parsed = ParseFieldCommandLine(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(parsed.action, ParsedFieldCommandLine::Action::kRun) << parsed.error;
  return parsed.options;
}

TEST(Hindcasts, TheExampleTableByHand) {
  const std::string path = SourceDir() + "/examples/production.csv";
  const std::map<std::string, std::vector<Month>> table = ReadExample(path);
  ASSERT_EQ(table.size(), 6u);
  const FieldOptions o = ExampleOptions(path);
  HindcastRequest request;
  request.cuts = {0.5, 0.7};
  HindcastRun run;
  std::string error;
  ASSERT_TRUE(RunHindcasts(o, nullptr, request, 1, run, error)) << error;

  const std::vector<std::string> lines = Lines(run.rows);
  const std::vector<std::string> names = Fields(lines.at(0));
  ASSERT_EQ(lines.size(), 1u + 6u * 2u);
  std::map<double, std::vector<double>> errors;  // per cut, for the summary
  int ok = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::map<std::string, std::string> row;
    const std::vector<std::string> values = Fields(lines[i]);
    for (std::size_t k = 0; k < names.size(); ++k) row[names[k]] = values.at(k);
    const std::string& id = row["well"];
    const double fraction = std::stod(row["cut"]);
    SCOPED_TRACE(id + " at " + row["cut"]);
    const std::vector<Month>& months = table.at(id);
    if (id == "NS-06") {
      // Three months in all: no history to fit.
      EXPECT_EQ(row["status"], "skipped");
      EXPECT_NE(row["reason"].find("fewer than 5"), std::string::npos) << row["reason"];
      continue;
    }
    ASSERT_EQ(row["status"], "ok") << row["reason"];
    ++ok;
    // The cut: F of the way from the first producing month's start to the
    // last producing month's end.
    long first = -1, last = -1;
    for (const Month& m : months) {
      if (m.volume > 0.0) {
        if (first < 0) first = m.start();
        last = m.end();
      }
    }
    const double cut = first + fraction * static_cast<double>(last - first);
    // The history: the months that end by the cut; its production ends with
    // the last of them that produced. The actual volume: every later month.
    long historyEnd = -1;
    double actual = 0.0;
    for (const Month& m : months) {
      if (m.end() <= cut) {
        if (m.volume > 0.0) historyEnd = m.end();
      } else {
        actual += m.volume;
      }
    }
    EXPECT_EQ(row["history_end"], DateText(historyEnd));
    EXPECT_EQ(row["production_end"], DateText(last));
    EXPECT_EQ(std::stod(row["actual"]), actual);

    // The forecast: the fitted curve integrated from the history's end to
    // the last producing month's end, in years from the first fitted month.
    const long firstFitted = DaysFromCivil(std::stoi(row["first_date"].substr(0, 4)),
                                           std::stoi(row["first_date"].substr(5, 2)), 1);
    const double t0 = static_cast<double>(historyEnd - firstFitted) / 365.25;
    const double t1 = static_cast<double>(last - firstFitted) / 365.25;
    EXPECT_NEAR(std::stod(row["history"]), t0, 1e-12);
    EXPECT_NEAR(std::stod(row["horizon"]), t1 - t0, 1e-12);
    const double q0 = std::stod(row["q0"]), a = std::stod(row["a"]), b = std::stod(row["b"]);
    // The limit of 5 bbl/day is not reached in any of these spans.
    ASSERT_GT(b == 0.0 ? q0 * std::exp(-t1 / a) : q0 * std::pow(1.0 + b * t1 / a, -1.0 / b), 5.0);
    const double forecast = CurveVolume(q0, a, b, t0, t1);
    EXPECT_NEAR(std::stod(row["forecast"]), forecast, 1e-9 * forecast);
    EXPECT_NEAR(std::stod(row["ln_actual_forecast"]), std::log(actual / forecast), 1e-8);
    errors[fraction].push_back(std::log(actual / std::stod(row["forecast"])));

    // The fit is the batch's fit of the table cut at the same date: the
    // rows of months that end by the cut.
    const std::string cutPath = ::testing::TempDir() + "/hindcast-cut-" + id + "-" + row["cut"] + ".csv";
    {
      std::ifstream in(path);
      std::ofstream out(cutPath);
      std::string line;
      std::getline(in, line);
      out << line << "\n";
      std::size_t k = 0;
      while (std::getline(in, line)) {
        if (Fields(line)[0] != id) continue;
        if (months[k++].end() <= cut) out << line << "\n";
      }
    }
    const FieldOptions cutOptions = ExampleOptions(cutPath);
    const WellReporter reporter(cutOptions);
    std::string rows, notes;
    ASSERT_TRUE(ReportInputs(cutOptions, reporter, rows, notes, error)) << error;
    const std::vector<std::string> header = Fields(Lines(reporter.Header()).at(0));
    const std::vector<std::string> fit = Fields(Lines(rows).at(0));
    for (const char* column : {"model", "q0", "a", "b", "first_date"}) {
      const std::size_t at = std::find(header.begin(), header.end(), column) - header.begin();
      EXPECT_EQ(row[column], fit.at(at)) << column;
    }
    std::remove(cutPath.c_str());
  }
  EXPECT_EQ(ok, 10);

  // The summary: per cut, the median |ln| and the median ln.
  const std::vector<std::string> summary = run.summary.Lines();
  ASSERT_EQ(summary.size(), 2u);
  std::size_t k = 0;
  for (auto& [fraction, e] : errors) {
    std::sort(e.begin(), e.end());
    const double bias = e.size() % 2 == 1 ? e[e.size() / 2] : 0.5 * (e[e.size() / 2 - 1] + e[e.size() / 2]);
    std::vector<double> magnitude;
    for (const double v : e) magnitude.push_back(std::fabs(v));
    std::sort(magnitude.begin(), magnitude.end());
    const double spread = magnitude[magnitude.size() / 2];  // five wells: the middle one
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "hindcasts at %g of each well's life: 5 made, 1 skipped or failed; median "
                  "|ln(actual/forecast)| %.3g, bias (median ln) %+.3g",
                  fraction, spread, bias);
    EXPECT_EQ(summary[k++], expected);
  }
}

}  // namespace
}  // namespace declfit::report
