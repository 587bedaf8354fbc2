// declfit-forecast's economics against closed forms: a curve priced from its
// t = 0 on the as-of date, month by calendar month, and type-curve
// summaries priced by their rows of the economics terms.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/programs/forecast/forecast_options.h"
#include "declfit/programs/forecast/forecast_run.h"
#include "support/csv_text.h"

namespace declfit::forecast_program {
namespace {

using declfit::testing::Fields;
using declfit::testing::Lines;

constexpr double kDaysPerMonth = 30.4375;

class ForecastEconomics : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("declfit-forecast-economics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path) << text;
    return path;
  }

  // The command of `words` (after the program's name); it must parse.
  static ForecastCommand Command(std::vector<std::string> words) {
    std::vector<const char*> argv{"declfit-forecast"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    ParsedForecastCommandLine parsed = ParseForecastCommandLine(static_cast<int>(argv.size() - 1), argv.data());
    EXPECT_EQ(parsed.action, cli::CommandAction::kRun) << parsed.error;
    return parsed.command;
  }

  // The rows the command writes, each by its columns' names.
  std::vector<std::map<std::string, std::string>> Run(ForecastCommand c, int wantStatus = kForecastOk) const {
    c.output = (dir_ / "out.csv").string();
    EXPECT_EQ(RunForecast(c), wantStatus);
    std::ifstream in(c.output);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> lines = Lines(text.str());
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty()) return rows;
    const std::vector<std::string> header = Fields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> fields = Fields(lines[i]);
      EXPECT_EQ(fields.size(), header.size()) << lines[i];
      auto& row = rows.emplace_back();
      for (std::size_t k = 0; k < header.size() && k < fields.size(); ++k) row[header[k]] = fields[k];
    }
    return rows;
  }

  std::filesystem::path dir_;
};

double Number(const std::map<std::string, std::string>& row, const std::string& column) {
  const auto it = row.find(column);
  EXPECT_NE(it, row.end()) << column;
  return it == row.end() || it->second.empty() ? std::nan("") : std::stod(it->second);
}

// The days of the calendar months from 2027-01-01: day d of month m (m = 1..)
// ends at DaysTo(m).
double DaysTo(int months) {
  using namespace std::chrono;
  const sys_days start{year{2027} / January / 1};
  const sys_days end{year_month_day{year{2027} / January / 1} + std::chrono::months{months}};
  return static_cast<double>((end - start).count());
}

// An exponential curve of q0 per day and a months to a limit, its monthly
// volume the closed form q0 a (e^(-t1/a) - e^(-t2/a)) days per month, a flat
// price, a fixed monthly cost and a net revenue interest: the economic limit
// (the month of greatest cumulative operating income), the volumes, the
// money and the present value at 10 % a year, end of month, effective.
TEST_F(ForecastEconomics, AnExponentialCurveMatchesItsClosedForm) {
  const double q0 = 100.0, a = 24.0, limit = 5.0, price = 70.0, fixed = 9000.0, nri = 0.8;
  const std::string terms = Write("terms.csv", "well,nri,opex_fixed\n*,0.8,9000\n");
  const std::vector<std::string> common = {"--model", "exp", "--q0", "100", "--a", "24", "--time-unit", "months",
                                           "--limit", "5", "--oil-price", "70", "--as-of", "2027-01-01",
                                           "--economics", terms};
  std::vector<std::string> summaryWords = common;
  summaryWords.push_back("--summary");
  const auto summary = Run(Command(summaryWords));
  const auto table = Run(Command(common));
  ASSERT_EQ(summary.size(), 1u);

  // Month by month, by hand, to the curve's end at the limit.
  const double tEnd = a * std::log(q0 / limit);
  const auto cumulative = [&](double days) {
    const double t = std::min(days / kDaysPerMonth, tEnd);
    return q0 * a * kDaysPerMonth * -std::expm1(-t / a);
  };
  std::vector<double> volume, noi;
  double cum = 0.0, best = -1e300;
  int life = 0;
  for (int m = 1; DaysTo(m - 1) / kDaysPerMonth < tEnd; ++m) {
    volume.push_back(cumulative(DaysTo(m)) - cumulative(DaysTo(m - 1)));
    noi.push_back(nri * price * volume.back() - fixed);
    cum += noi.back();
    if (cum > best) {
      best = cum;
      life = m;
    }
  }
  ASSERT_LT(life, static_cast<int>(volume.size())) << "the fixed cost must end the life before the limit";
  double gross = 0.0, ncf = 0.0, pv10 = 0.0;
  for (int m = 1; m <= life; ++m) {
    gross += volume[m - 1];
    ncf += noi[m - 1];
    pv10 += noi[m - 1] * std::pow(1.1, -m / 12.0);
  }

  const auto& s = summary[0];
  EXPECT_EQ(s.at("econ_as_of"), "2027-01-01");
  EXPECT_EQ(Number(s, "econ_life_months"), life);
  EXPECT_NEAR(Number(s, "econ_gross_oil"), gross, 1e-9 * gross);
  EXPECT_NEAR(Number(s, "econ_eur"), gross, 1e-9 * gross);  // nothing produced before t = 0
  EXPECT_NEAR(Number(s, "econ_net_oil"), nri * gross, 1e-9 * gross);
  EXPECT_NEAR(Number(s, "revenue"), nri * price * gross, 1e-9 * price * gross);
  EXPECT_NEAR(Number(s, "opex"), fixed * life, 1e-9 * fixed * life);
  EXPECT_NEAR(Number(s, "ncf"), ncf, 1e-9 * ncf);
  EXPECT_NEAR(Number(s, "pv10"), pv10, 1e-9 * pv10);
  // The curve's own columns are those of a run without economics.
  EXPECT_EQ(Number(s, "eur"), Number(Run(Command({"--model", "exp", "--q0", "100", "--a", "24", "--time-unit",
                                                   "months", "--limit", "5", "--summary"}))[0],
                                      "eur"));

  // The table is the cash flow of those months, each the closed form's.
  ASSERT_EQ(table.size(), static_cast<std::size_t>(life));
  for (int m = 1; m <= life; ++m) {
    const auto& row = table[m - 1];
    EXPECT_EQ(row.at("well"), "");
    EXPECT_EQ(row.at("model"), "exponential");
    EXPECT_EQ(Number(row, "month"), m);
    EXPECT_NEAR(Number(row, "gross_oil"), volume[m - 1], 1e-11 * volume[m - 1]) << "month " << m;
    EXPECT_NEAR(Number(row, "noi"), noi[m - 1], 1e-9 * std::abs(noi[m - 1]) + 1e-6) << "month " << m;
  }
  EXPECT_EQ(table.back().at("cum_ncf"), s.at("ncf"));
}

// A type curve's summary, fed as declfit-typecurve writes it: each fitted
// curve priced under its own row of the terms (a location not yet drilled,
// with its capital on the as-of date), the row of the wells' EURs passed
// over, and a curve without a row of its own under the defaults.
TEST_F(ForecastEconomics, TypeCurveSummariesArePricedByTheirItems) {
  const std::string type = Write("type.csv",
                                 "item,model,status,reason,q0,a,b,eur,eur_p90,eur_p50,eur_p10,wells\n"
                                 "p50_curve,exponential,ok,,100,24,0,,,,,\n"
                                 "mean_curve,exponential,ok,,100,24,0,,,,,\n"
                                 "wells,,ok,,,,,1,1,1,1,3\n");
  const std::string terms = Write("terms.csv", "well,capex\n*,0\np50_curve,250000\n");
  const auto rows = Run(Command({"--from", type, "--time-unit", "months", "--limit", "5", "--oil-price", "70",
                                 "--as-of", "2027-01-01", "--economics", terms, "--summary"}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("well"), "p50_curve");
  EXPECT_EQ(rows[1].at("well"), "mean_curve");
  EXPECT_EQ(Number(rows[0], "capex"), 250000.0);
  EXPECT_EQ(Number(rows[1], "capex"), 0.0);
  // The same curve: the capital, undiscounted on the as-of date, is all
  // that differs.
  EXPECT_NEAR(Number(rows[1], "ncf") - Number(rows[0], "ncf"), 250000.0, 1e-6);
  EXPECT_NEAR(Number(rows[1], "pv10") - Number(rows[0], "pv10"), 250000.0, 1e-6);
  EXPECT_GT(Number(rows[0], "irr"), 0.0);
  EXPECT_GT(Number(rows[0], "payout_months"), 0.0);
  EXPECT_TRUE(std::isnan(Number(rows[1], "irr")));  // no capital: no sign change
}

}  // namespace
}  // namespace declfit::forecast_program
