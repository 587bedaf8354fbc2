// The economic ranges of a row: the percentiles of the PVs and net reserves
// of the refits, refit j of each product priced with refit j of the others.
#include "declfit/report/economic_ranges.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/report/economics_inputs.h"
#include "declfit/report/fitted_reserves.h"
#include "declfit/report/forecast_units.h"
#include "declfit/report/well_economics.h"
#include "declfit/report/well_ranges.h"
#include "declfit/report/well_report.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/typecurve/percentiles.h"
#include "declfit/wells/prepare.h"
#include "report/synthetic_field.h"
#include "support/csv_text.h"

namespace declfit::report {
namespace {

using testing::Fields;
using testing::Lines;

// A phase of a dated well: 36 monthly rates from 2020-01-01 of the
// hyperbolic q0 / (1 + b t / a)^(1 / b), t in months, times exp(0.08 N)
// noise drawn from `seed`.
wells::Well Phase(const std::string& phase, double q0, double a, double b, unsigned seed) {
  std::mt19937_64 engine(seed);
  wells::Well w;
  w.id = "E-1";
  w.phase = phase;
  w.hasDates = true;
  const std::chrono::year_month first = std::chrono::year{2020} / std::chrono::January;
  for (int k = 0; k < 36; ++k) {
    const std::chrono::year_month month = first + std::chrono::months{k};
    w.time.push_back(static_cast<double>(std::chrono::sys_days(month / 1).time_since_epoch().count()));
    w.rate.push_back(q0 * std::exp(-std::log1p(b * k / a) / b) * std::exp(0.08 * synthetic::Normal(engine)));
  }
  w.counts.rows = 36;
  return w;
}

// Oil and gas, each with its own curve and noise.
wells::Well OilAndGas() {
  wells::Well well = Phase("oil", 800.0, 10.0, 0.8, 1);
  well.phases = {Phase("gas", 2500.0, 7.0, 1.1, 2)};
  return well;
}

ReportSettings Options(int refits, double oilPrice, double gasPrice = 3.0) {
  ReportSettings o;
  o.layout.phases = {{"oil", "O"}, {"gas", "G"}};
  o.prepare.unit = wells::TimeUnit::kMonths;
  o.forecast.limit = 5.0;
  o.uncertainty.refits = refits;
  o.economics.oilPrice = oilPrice;
  o.economics.gasPrice = gasPrice;
  return o;
}

struct Rows {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  const std::string& At(std::size_t row, const std::string& column) const {
    for (std::size_t c = 0; c < header.size(); ++c) {
      if (header[c] == column) return rows.at(row).at(c);
    }
    ADD_FAILURE() << "no column " << column;
    return header.front();
  }
  double Number(std::size_t row, const std::string& column) const { return std::stod(At(row, column)); }
};

Rows Report(const ReportSettings& o, const EconomicsInputs& inputs, const wells::Well& well) {
  const WellReporter reporter(o, nullptr, nullptr, &inputs);
  Rows r;
  r.header = Fields(Lines(reporter.Header()).at(0));
  for (const std::string& line : Lines(reporter.Report(well).rows)) r.rows.push_back(Fields(line));
  return r;
}

// What each draw is worth, priced the long way: refit j of oil and of gas
// (drawn as the reporter draws them, each phase with its own seed) given to
// the economist's full evaluation as if they were the row's own forecasts.
struct Priced {
  std::vector<double> pv, netOil, netGas;
};

Priced PriceRefitsOneByOne(const ReportSettings& o, const EconomicsInputs& inputs, const wells::Well& well) {
  std::vector<std::vector<std::optional<RefitForecast>>> refits;
  std::vector<ForecastUnits> units;
  for (const wells::Well* phase : {&well, &well.phases[0]}) {
    const wells::PreparedWell p = wells::PrepareWell(*phase, o.prepare);
    const robust::FitResult fit = robust::FitWell(o.model, p.t, p.q, o.fit).front();
    EXPECT_EQ(fit.status, robust::FitStatus::kOk);
    refits.push_back(ResampledRanges(phase->id + "/" + phase->phase, p, StartOfForecast(*phase, p, o.prepare.unit),
                                     fit, o, true)
                         .forecasts);
    units.push_back(UnitsOf(o.prepare.unit));
  }
  const WellEconomist economist(o, &inputs);
  Priced priced;
  for (std::size_t j = 0; j < refits[0].size(); ++j) {
    if (!refits[0][j] || !refits[1][j]) continue;
    const ProductForecast products[] = {
        {"oil", refits[0][j]->curve, std::nullopt, refits[0][j]->span, units[0]},
        {"gas", refits[1][j]->curve, std::nullopt, refits[1][j]->span, units[1]}};
    const WellEconomics e = economist.Evaluate(well.id, true, "hyperbolic", products);
    if (!e.summary) {
      ADD_FAILURE() << "draw " << j << ": " << e.note;
      continue;
    }
    priced.pv.push_back(e.summary->pv.front());
    priced.netOil.push_back(e.summary->netOil);
    priced.netGas.push_back(e.summary->netGas);
  }
  return priced;
}

// Each percentile is, to the bit, that of the draws priced one by one by
// the full economics; P90 <= P50 <= P10; the row's own PV lies inside.
// At $70 and $3 every draw pays; at negative prices none does, and each
// counts at its PV (0 without capital) with no reserves: a range of zeros,
// never none (leaving the draws that do not pay out would move a range up).
TEST(EconomicRanges, ArePercentilesOfTheRefitsPricedOneByOne) {
  for (const double price : {70.0, -1.0}) {
    SCOPED_TRACE(price);
    const bool pays = price > 0.0;
    const ReportSettings o = Options(40, price, pays ? 3.0 : price);
    EconomicsInputs inputs;
    std::string error;
    ASSERT_TRUE(inputs.Read(o, error)) << error;
    const wells::Well well = OilAndGas();
    const Rows r = Report(o, inputs, well);
    ASSERT_EQ(r.rows.size(), 2u);
    Priced priced = PriceRefitsOneByOne(o, inputs, well);
    ASSERT_GE(priced.pv.size(), 36u);
    const typecurve::Range pv = typecurve::RangeOf(priced.pv);
    const typecurve::Range oil = typecurve::RangeOf(priced.netOil);
    const typecurve::Range gas = typecurve::RangeOf(priced.netGas);
    EXPECT_EQ(r.Number(0, "pv10_p90"), pv.p90);
    EXPECT_EQ(r.Number(0, "pv10_p50"), pv.p50);
    EXPECT_EQ(r.Number(0, "pv10_p10"), pv.p10);
    EXPECT_EQ(r.Number(0, "econ_net_p90"), oil.p90);
    EXPECT_EQ(r.Number(0, "econ_net_p50"), oil.p50);
    EXPECT_EQ(r.Number(0, "econ_net_p10"), oil.p10);
    EXPECT_EQ(r.Number(1, "econ_net_p90"), gas.p90);
    EXPECT_EQ(r.Number(1, "econ_net_p50"), gas.p50);
    EXPECT_EQ(r.Number(1, "econ_net_p10"), gas.p10);
    // The money ranges sit on the well's first row only.
    EXPECT_EQ(r.At(1, "pv10_p50"), "");
    if (pays) {
      EXPECT_LT(pv.p90, pv.p50);
      EXPECT_LT(pv.p50, pv.p10);
    } else {
      EXPECT_EQ(pv.p90, 0.0);
      EXPECT_EQ(pv.p10, 0.0);
      EXPECT_EQ(gas.p10, 0.0);
    }
    EXPECT_LE(pv.p90, r.Number(0, "pv10"));
    EXPECT_LE(r.Number(0, "pv10"), pv.p10);
  }
}

// No range, and a note, where one cannot be given: too few refits, or a
// product forecast from its ratio to another (which has no refits).
TEST(EconomicRanges, NoneWithANoteWhereTheyCannotBeGiven) {
  struct Case {
    const char* name;
    int refits;
    bool ratio;
    const char* note;
  };
  const Case cases[] = {
      {"five refits", 5, false, "no economic range: 5 of 5 draws priced (a range needs 20 draws or more"},
      {"gas from its ratio", 40, true,
       "no economic range: the gas forecast is from its ratio to another phase, which has no refits of its own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportSettings o = Options(c.refits, 70.0);
    if (c.ratio) o.ratios = {{"gas", "oil"}};
    EconomicsInputs inputs;
    std::string error;
    ASSERT_TRUE(inputs.Read(o, error)) << error;
    const Rows r = Report(o, inputs, OilAndGas());
    ASSERT_EQ(r.rows.size(), 2u);
    for (std::size_t row = 0; row < 2; ++row) {
      EXPECT_NE(r.At(row, "reason").find(c.note), std::string::npos) << r.At(row, "reason");
      EXPECT_NE(r.At(row, "econ_eur"), "");  // the row itself is priced
      for (const char* column : {"pv10_p90", "pv10_p50", "pv10_p10", "econ_net_p90", "econ_net_p50", "econ_net_p10"}) {
        EXPECT_EQ(r.At(row, column), "") << column;
      }
    }
  }
}

// The columns come with --uncertainty and economics both, after all the
// others, named after the first rate.
TEST(EconomicRanges, ColumnsOnlyWithBothOptions) {
  economics::Discounting discounting;
  discounting.ratesPercent = {12.5, 10.0};
  const std::vector<std::string> both = ResultColumns(true, true, {}, &discounting);
  const std::vector<std::string> tail(both.end() - 6, both.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"pv12.5_p90", "pv12.5_p50", "pv12.5_p10", "econ_net_p90", "econ_net_p50",
                                            "econ_net_p10"}));
  EXPECT_EQ(both.size(), ResultColumns(true, true).size() + EconomicsColumns(discounting).size() + 6);
  EXPECT_EQ(both.end()[-7], "profitability_index");
  for (const std::vector<std::string>& columns :
       {ResultColumns(true, false, {}, &discounting), ResultColumns(true, true)}) {
    for (const std::string& c : columns) {
      EXPECT_FALSE(c.starts_with("pv") && c.find("_p") != std::string::npos) << c;
      EXPECT_FALSE(c.starts_with("econ_net_p")) << c;
    }
  }
}

}  // namespace
}  // namespace declfit::report
