// Rows of a well with phases: one per phase, in the order of the phases,
// each the fit of its own points and named in the last column; a well
// without phases keeps the columns it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "declfit/report/forecast_file.h"
#include "declfit/report/well_report.h"
#include "support/csv_text.h"

namespace declfit::report {
namespace {

using testing::Lines;
using testing::Fields;

// An exponential decline q0 exp(-t / a), t in years at monthly steps
// (without dates, so that the truth is exact in the fit's time).
wells::Well Exponential(const std::string& phase, double q0, double a) {
  wells::Well w;
  w.id = "P-1";
  w.phase = phase;
  for (int k = 0; k < 36; ++k) {
    const double t = k / 12.0;
    w.time.push_back(t);
    w.rate.push_back(q0 * std::exp(-t / a));
  }
  w.counts.rows = 36;
  return w;
}

TEST(PhaseReport, OneRowPerPhaseInOrderWithItsOwnFit) {
  ReportSettings o;
  o.model = robust::ModelChoice::kExponential;
  o.layout.phases = {{"oil", "O"}, {"gas", "G"}, {"water", "W"}};
  wells::Well well = Exponential("oil", 1000.0, 2.0);
  well.phases = {Exponential("gas", 3000.0, 1.0), Exponential("water", 50.0, 4.0)};
  const WellReporter reporter(o);
  const std::vector<std::string> header = Fields(Lines(reporter.Header()).at(0));
  EXPECT_EQ(header.back(), "phase");
  EXPECT_EQ(header.at(header.size() - 2), "n_duplicates");
  const std::vector<std::string> rows = Lines(reporter.Report(well).rows);
  ASSERT_EQ(rows.size(), 3u);
  const struct {
    const char* phase;
    double q0, a;
  } truth[] = {{"oil", 1000.0, 2.0}, {"gas", 3000.0, 1.0}, {"water", 50.0, 4.0}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(truth[i].phase);
    const std::vector<std::string> f = Fields(rows[i]);
    ASSERT_EQ(f.size(), header.size());
    EXPECT_EQ(f[0], "P-1");
    EXPECT_EQ(f.back(), truth[i].phase);
    EXPECT_EQ(f[2], "ok");
    EXPECT_NEAR(std::stod(f[7]), truth[i].q0, 1e-6 * truth[i].q0);
    EXPECT_NEAR(std::stod(f[8]), truth[i].a, 1e-6 * truth[i].a);
  }
}

// Oil q0 exp(-t / a); gas the oil times 0.5 exp(0.3 t), water the oil times
// 2, rates at monthly times in years (no dates): the ratio rows give the
// trends, and the remaining gas is the closed form of the trend times the
// oil's curve.
TEST(PhaseReport, RatioPhasesGiveTheirTrendAndTheirForecast) {
  ReportSettings o;
  o.model = robust::ModelChoice::kExponential;
  o.layout.phases = {{"oil", "O"}, {"gas", "G"}, {"water", "W"}};
  o.ratios = {{"gas", "oil"}, {"water", "oil"}};
  o.ratioModel = forecast::RatioModel::kLogLinear;
  o.forecast.limit = 20.0;
  wells::Well well = Exponential("oil", 1000.0, 2.0);
  well.phases = {Exponential("gas", 500.0, 2.0), Exponential("water", 2000.0, 2.0)};
  for (std::size_t i = 0; i < well.time.size(); ++i) well.phases[0].rate[i] *= std::exp(0.3 * well.time[i]);
  const WellReporter reporter(o);
  const std::vector<std::string> header = Fields(Lines(reporter.Header()).at(0));
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  EXPECT_EQ(header.back(), "ratio_growth_at_bound");
  const std::vector<std::string> rows = Lines(reporter.Report(well).rows);
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::string> oil = Fields(rows[0]), gas = Fields(rows[1]), water = Fields(rows[2]);
  EXPECT_EQ(gas[column("phase")], "gas");
  EXPECT_EQ(gas[column("ratio_of")], "oil");
  EXPECT_EQ(gas[column("ratio_model")], "log-linear");
  EXPECT_EQ(gas[column("status")], "ok");
  EXPECT_EQ(gas[column("n_points")], "36");
  EXPECT_NEAR(std::stod(gas[column("ratio_0")]), 0.5, 1e-12);
  EXPECT_NEAR(std::stod(gas[column("ratio_growth")]), 0.3, 1e-12);
  EXPECT_NEAR(std::stod(water[column("ratio_0")]), 2.0, 1e-12);
  EXPECT_NEAR(std::stod(water[column("ratio_growth")]), 0.0, 1e-12);
  EXPECT_EQ(oil[column("ratio_of")], "");

  // The oil ends at its limit, 20 = 1000 exp(-t / 2); the forecast starts
  // at the last point, t = 35/12. Without dates, volumes are the curve's
  // (per day x years) times 365.25.
  const double tStart = 35.0 / 12.0, tEnd = 2.0 * std::log(1000.0 / 20.0);
  const double g = 0.3 - 0.5;
  const double gasClosed = 365.25 * 1000.0 * 0.5 * (std::exp(g * tEnd) - std::exp(g * tStart)) / g;
  EXPECT_NEAR(std::stod(gas[column("remaining")]), gasClosed, 1e-6 * gasClosed);
  // A constant ratio: the oil's remaining times the ratio.
  const double waterClosed = 2.0 * std::stod(oil[column("remaining")]);
  EXPECT_NEAR(std::stod(water[column("remaining")]), waterClosed, 1e-12 * waterClosed);
  EXPECT_DOUBLE_EQ(std::stod(gas[column("eur")]),
                   std::stod(gas[column("cum_to_date")]) + std::stod(gas[column("remaining")]));
}

// The same gas, the oil forecast to a low limit (41 years): the ratio,
// 0.5 exp(0.3 t), is held at ten times its value at the last point from
// the time it reaches it, and the row says so; without the cap it grows on.
TEST(PhaseReport, ALogLinearRatioIsHeldAtItsCap) {
  ReportSettings o;
  o.model = robust::ModelChoice::kExponential;
  o.layout.phases = {{"oil", "O"}, {"gas", "G"}};
  o.ratios = {{"gas", "oil"}};
  o.ratioModel = forecast::RatioModel::kLogLinear;
  o.forecast.limit = 1e-6;
  wells::Well well = Exponential("oil", 1000.0, 2.0);
  well.phases = {Exponential("gas", 500.0, 2.0)};
  for (std::size_t i = 0; i < well.time.size(); ++i) well.phases[0].rate[i] *= std::exp(0.3 * well.time[i]);
  const double tStart = 35.0 / 12.0, tEnd = 2.0 * std::log(1000.0 / 1e-6);
  const double cap = 10.0 * 0.5 * std::exp(0.3 * tStart);
  const double tCap = tStart + std::log(10.0) / 0.3;
  const double g = 0.3 - 0.5;
  const double growing = 1000.0 * 0.5 * (std::exp(g * tCap) - std::exp(g * tStart)) / g;
  const double held = cap * 1000.0 * 2.0 * (std::exp(-tCap / 2.0) - std::exp(-tEnd / 2.0));
  for (const bool capped : {true, false}) {
    SCOPED_TRACE(capped ? "capped" : "no cap");
    if (!capped) o.ratioCap.reset();
    const WellReporter reporter(o);
    const std::vector<std::string> header = Fields(Lines(reporter.Header()).at(0));
    const auto column = [&](const std::string& name) {
      return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const std::vector<std::string> gas = Fields(Lines(reporter.Report(well).rows).at(1));
    const double expected =
        365.25 * (capped ? growing + held : 1000.0 * 0.5 * (std::exp(g * tEnd) - std::exp(g * tStart)) / g);
    EXPECT_NEAR(std::stod(gas[column("remaining")]), expected, 1e-9 * expected);
    const std::string& reason = gas[column("reason")];
    EXPECT_EQ(capped, reason.find("forecast: the ratio is held at 10 times its last fitted value from 10.59") !=
                          std::string::npos)
        << reason;
  }
}

TEST(PhaseReport, ARatioPhaseOfAPrimaryThatIsNotFittedSaysSo) {
  ReportSettings o;
  o.model = robust::ModelChoice::kExponential;
  o.layout.phases = {{"oil", "O"}, {"gas", "G"}};
  o.ratios = {{"gas", "oil"}};
  wells::Well well = Exponential("oil", 1000.0, 2.0);
  well.time.resize(3);
  well.rate.resize(3);
  well.phases = {Exponential("gas", 500.0, 2.0)};
  const std::vector<std::string> rows = Lines(WellReporter(o).Report(well).rows);
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<std::string> gas = Fields(rows[1]);
  EXPECT_EQ(gas[2], "skipped");
  EXPECT_NE(rows[1].find(",\"its primary phase oil is skipped: 3 points to fit, fewer than 5\","), std::string::npos)
      << rows[1];
}

TEST(PhaseReport, WithoutPhasesTheColumnsAreAsBefore) {
  const std::vector<std::string> plain = ResultColumns(false);
  EXPECT_EQ(plain.back(), "n_duplicates");
  EXPECT_EQ(ResultColumns(false, false, {.phases = true}).size(), plain.size() + 1);
  EXPECT_EQ(ForecastFileColumns().back(), "cumulative");
  EXPECT_EQ(ForecastFileColumns(true).back(), "phase");
}

}  // namespace
}  // namespace declfit::report

namespace declfit::report {
namespace {

// The phases of one well draw their refits apart: two phases of the very
// same rates get other ranges, as two wells would (each phase is seeded
// from the well's identifier and its phase), never the same draws.
TEST(PhaseReport, ThePhasesOfAWellDrawTheirOwnRefits) {
  // Noise that changes sign nearly every month: its residuals are not so
  // correlated that the ranges are refused.
  const auto noisy = [](const std::string& phase) {
    wells::Well w = Exponential(phase, 1000.0, 2.0);
    for (std::size_t k = 0; k < w.rate.size(); ++k) w.rate[k] *= 1.0 + 0.05 * std::sin(2.0 * static_cast<double>(k));
    return w;
  };
  ReportSettings o;
  o.model = robust::ModelChoice::kExponential;
  o.layout.phases = {{"oil", "O"}, {"gas", "G"}};
  o.forecast.limit = 1.0;
  o.uncertainty.refits = 30;
  wells::Well well = noisy("oil");
  well.phases = {noisy("gas")};
  const WellReporter reporter(o);
  const std::vector<std::string> header = Fields(Lines(reporter.Header()).at(0));
  const std::size_t first = static_cast<std::size_t>(
      std::find(header.begin(), header.end(), "eur_p90") - header.begin());
  ASSERT_LT(first + 6, header.size());
  const std::vector<std::string> rows = Lines(reporter.Report(well).rows);
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<std::string> oil = Fields(rows[0]), gas = Fields(rows[1]);
  // The fits are one fit; the ranges are not.
  EXPECT_EQ(oil.at(7), gas.at(7));  // q0
  EXPECT_EQ(oil.at(30), gas.at(30));  // eur
  const std::vector<std::string> oilRanges(oil.begin() + first, oil.begin() + first + 6);
  const std::vector<std::string> gasRanges(gas.begin() + first, gas.begin() + first + 6);
  EXPECT_NE(oilRanges.at(0), "");
  EXPECT_NE(oilRanges, gasRanges);
}

}  // namespace
}  // namespace declfit::report
