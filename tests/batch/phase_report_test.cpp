// Rows of a well with phases: one per phase, in the order of the phases,
// each the fit of its own points and named in the last column; a well
// without phases keeps the columns it had.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "declfit/batch/forecast_file.h"
#include "declfit/batch/well_report.h"

namespace declfit::batch {
namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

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
  BatchOptions o;
  o.model = robust::ModelChoice::kExponential;
  o.layout.phases = {{"oil", "O"}, {"gas", "G"}, {"water", "W"}};
  wells::Well well = Exponential("oil", 1000.0, 2.0);
  well.phases = {Exponential("gas", 3000.0, 1.0), Exponential("water", 50.0, 4.0)};
  const WellReporter reporter(o);
  const std::vector<std::string> header = Split(Lines(reporter.Header()).at(0));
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
    const std::vector<std::string> f = Split(rows[i]);
    ASSERT_EQ(f.size(), header.size());
    EXPECT_EQ(f[0], "P-1");
    EXPECT_EQ(f.back(), truth[i].phase);
    EXPECT_EQ(f[2], "ok");
    EXPECT_NEAR(std::stod(f[7]), truth[i].q0, 1e-6 * truth[i].q0);
    EXPECT_NEAR(std::stod(f[8]), truth[i].a, 1e-6 * truth[i].a);
  }
}

TEST(PhaseReport, WithoutPhasesTheColumnsAreAsBefore) {
  const std::vector<std::string> plain = ResultColumns(false);
  EXPECT_EQ(plain.back(), "n_duplicates");
  EXPECT_EQ(ResultColumns(false, true).size(), plain.size() + 1);
  EXPECT_EQ(ForecastFileColumns().back(), "cumulative");
  EXPECT_EQ(ForecastFileColumns(true).back(), "phase");
}

}  // namespace
}  // namespace declfit::batch
