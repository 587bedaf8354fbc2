#include "declfit/report/economics_inputs.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/economics/prices.h"
#include "declfit/report/well_economics.h"
#include "declfit/wells/field_value.h"

namespace declfit::report {
namespace {

// A file holding `text`, removed with the fixture.
class Scratch {
 public:
  explicit Scratch(const std::string& text) {
    char name[] = "/tmp/economics_inputs_test_XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    std::FILE* f = fdopen(fd, "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  ~Scratch() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

ReportSettings Settings(const std::string& terms) {
  ReportSettings o;
  o.tables = true;
  o.layout.well = "well";
  o.economics.termsFile = terms;
  o.economics.oilPrice = 70.0;
  o.economics.gasPrice = 3.0;
  return o;
}

double OilPrice(const EconomicsInputs& inputs, std::string_view well) {
  const economics::ProductPrice& p = inputs.TermsOf(well).terms.oil.price;
  return economics::ApplyDifferentials(p.flat, p.differentials);
}

// The differentials of a product apply in the order of their columns in
// the header, whichever row gives each: $/unit then %, or % then $/unit.
TEST(EconomicsInputs, DifferentialsInTheHeadersOrder) {
  struct Case {
    const char* text;
    double a, b;  // the prices of wells A and B
  } cases[] = {
      {"well,oil_differential,oil_differential_pct\n*,-3,-10\nA,,\nB,-5,\n", (70.0 - 3.0) * 0.9, (70.0 - 5.0) * 0.9},
      {"well,oil_differential_pct,oil_differential\n*,-10,-3\nA,,\nB,,-5\n", 70.0 * 0.9 - 3.0, 70.0 * 0.9 - 5.0},
  };
  for (const Case& c : cases) {
    const Scratch file(c.text);
    EconomicsInputs inputs;
    std::string error;
    ASSERT_TRUE(inputs.Read(Settings(file.path()), error)) << error;
    EXPECT_EQ(OilPrice(inputs, "A"), c.a) << c.text;
    EXPECT_EQ(OilPrice(inputs, "B"), c.b) << c.text;
    // A well without a row takes the defaults.
    EXPECT_EQ(OilPrice(inputs, "C"), c.a) << c.text;
  }
}

// A well's cell goes over the defaults row's cell of its column; the other
// columns keep the defaults.
TEST(EconomicsInputs, CellsOverTheDefaults) {
  const Scratch file("well,wi,nri,opex_fixed,capex,capex_date\n*,0.5,0.4,1000,,\nA,1,,,250000,2025-03-01\n");
  EconomicsInputs inputs;
  std::string error;
  ASSERT_TRUE(inputs.Read(Settings(file.path()), error)) << error;
  const WellTerms& a = inputs.TermsOf("A");
  EXPECT_EQ(a.terms.workingInterest, 1.0);
  EXPECT_EQ(a.terms.netRevenueInterest, 0.4);
  EXPECT_EQ(a.terms.fixedPerMonth.amount, 1000.0);
  EXPECT_EQ(a.capex, 250000.0);
  EXPECT_EQ(a.capexDay, wells::DaysSinceEpoch({2025, 3, 1}));
  EXPECT_FALSE(inputs.TermsOf("B").capexDay.has_value());
  // B was never asked for by the input: A was.
  EXPECT_FALSE(inputs.Unseen([](std::string_view) { return true; }).has_value());
}

// Every number column of the file reaches its own place in the terms.
TEST(EconomicsInputs, EveryNumberColumnReachesTheTerms) {
  const Scratch file(
      "well,wi,nri,oil_escalation,oil_escalation_cap,gas_escalation,gas_escalation_cap,gas_shrink,gas_heat_value,"
      "severance_oil_pct,severance_gas_pct,severance_oil_unit,severance_gas_unit,ad_valorem_pct,opex_fixed,"
      "opex_oil,opex_gas,opex_water,opex_escalation,capex,abandonment\n"
      "A,0.9,0.8,2,90,3,5,0.95,1.05,4.6,7.5,0.1,0.02,2.5,1500,4,0.5,1.2,2.5,1000000,50000\n");
  EconomicsInputs inputs;
  std::string error;
  ASSERT_TRUE(inputs.Read(Settings(file.path()), error)) << error;
  const WellTerms& w = inputs.TermsOf("A");
  const economics::EconomicTerms& t = w.terms;
  EXPECT_EQ(t.workingInterest, 0.9);
  EXPECT_EQ(t.netRevenueInterest, 0.8);
  EXPECT_EQ(t.oil.price.escalation.percentPerYear, 2.0);
  EXPECT_EQ(t.oil.price.escalation.cap, 90.0);
  EXPECT_EQ(t.gas.price.escalation.percentPerYear, 3.0);
  EXPECT_EQ(t.gas.price.escalation.cap, 5.0);
  EXPECT_EQ(t.gas.shrink, 0.95);
  EXPECT_EQ(t.gas.heatValue, 1.05);
  EXPECT_EQ(t.gas.price.unit, economics::PriceUnit::kPerMMBtu);
  EXPECT_EQ(t.oil.severancePercent, 4.6);
  EXPECT_EQ(t.gas.severancePercent, 7.5);
  EXPECT_EQ(t.oil.severancePerUnit, 0.1);
  EXPECT_EQ(t.gas.severancePerUnit, 0.02);
  EXPECT_EQ(t.adValoremPercent, 2.5);
  EXPECT_EQ(t.fixedPerMonth.amount, 1500.0);
  EXPECT_EQ(t.perOilUnit.amount, 4.0);
  EXPECT_EQ(t.perGasUnit.amount, 0.5);
  EXPECT_EQ(t.perWaterUnit.amount, 1.2);
  for (const economics::OperatingCost* cost : {&t.fixedPerMonth, &t.perOilUnit, &t.perGasUnit, &t.perWaterUnit}) {
    EXPECT_EQ(cost->escalation.percentPerYear, 2.5);
  }
  EXPECT_EQ(w.capex, 1000000.0);
  EXPECT_EQ(t.abandonment, 50000.0);
}

// A column the terms have no place for is refused, never read and dropped:
// the operating costs escalate without a cap (one cap could not serve a
// cost per month and costs per unit alike).
TEST(EconomicsInputs, AColumnWithoutAPlaceIsRefused) {
  const Scratch file("well,opex_escalation,opex_escalation_cap\nA,2.5,3000\n");
  EconomicsInputs inputs;
  std::string error;
  EXPECT_FALSE(inputs.Read(Settings(file.path()), error));
  EXPECT_NE(error.find(":1: unknown column \"opex_escalation_cap\""), std::string::npos) << error;
}

// The average prices: the twelve prices' mean held flat, every escalation
// dropped, the differentials kept.
TEST(EconomicsInputs, AveragePricesHeldFlat) {
  std::string deck = "date,oil,gas\n";
  for (int m = 1; m <= 12; ++m) deck += "2023-" + std::string(m < 10 ? "0" : "") + std::to_string(m) + ",60," + std::to_string(m) + "\n";
  const Scratch prices(deck);
  const Scratch terms("well,oil_escalation,opex_fixed,opex_escalation,oil_differential\n*,5,1000,3,-2\n");
  ReportSettings o = Settings(terms.path());
  o.economics.oilPrice.reset();
  o.economics.gasPrice.reset();
  o.economics.secPricesFile = prices.path();
  EconomicsInputs inputs;
  std::string error;
  ASSERT_TRUE(inputs.Read(o, error)) << error;
  const economics::EconomicTerms& t = inputs.TermsOf("A").terms;
  EXPECT_EQ(t.oil.price.flat, 60.0);
  EXPECT_EQ(t.gas.price.flat, 6.5);
  EXPECT_TRUE(t.oil.price.deck.empty());
  EXPECT_EQ(t.oil.price.escalation.percentPerYear, 0.0);
  EXPECT_EQ(t.fixedPerMonth.escalation.percentPerYear, 0.0);
  EXPECT_EQ(OilPrice(inputs, "A"), 58.0);
}

// An exponential well with a flat price and no costs, its forecast from a
// first of the month: each month's volume is the closed-form integral of
// q0 exp(-t / a) over its days, the life ends with the month of the
// forecast's end, and the present value at 10 % effective, end of month,
// is the sum of the months' revenue times 1.1^(-m/12).
TEST(WellEconomist, ExponentialWellInClosedForm) {
  ReportSettings o;
  o.economics.oilPrice = 70.0;
  EconomicsInputs inputs;
  std::string error;
  ASSERT_TRUE(inputs.Read(o, error)) << error;
  const double q0 = 100.0, a = 400.0;  // per day, days
  const auto curve = forecast::MakeForecastCurve({q0, a, 0.0});
  ASSERT_TRUE(curve.ok());
  const double asOf = static_cast<double>(wells::DaysSinceEpoch({2024, 1, 1}));
  const double tStart = 500.0, tEnd = tStart + 3650.0;
  const ProductForecast oil{"oil", curve.value(), std::nullopt, {asOf, tStart, tEnd, 1000.0}, UnitsOf(wells::TimeUnit::kDays)};
  const WellEconomist economist(o, &inputs);
  const WellEconomics e = economist.Evaluate("A", true, "exponential", std::span(&oil, 1));
  ASSERT_TRUE(e.summary.has_value()) << e.note;
  // The days of the months from 2024-01-01 and their closed-form volumes.
  double reserves = 0.0, pv = 0.0, revenue = 0.0;
  std::size_t months = 0;
  for (int m = 1;; ++m) {
    const int y0 = 2024 + (m - 1) / 12, m0 = 1 + (m - 1) % 12;
    const int y1 = 2024 + m / 12, m1 = 1 + m % 12;
    const double d0 = static_cast<double>(wells::DaysSinceEpoch({y0, m0, 1})) - asOf;
    const double d1 = static_cast<double>(wells::DaysSinceEpoch({y1, m1, 1})) - asOf;
    const double t0 = tStart + d0, t1 = std::min(tStart + d1, tEnd);
    if (!(t0 < tEnd)) break;
    const double volume = q0 * a * (std::exp(-t0 / a) - std::exp(-t1 / a));
    reserves += volume;
    revenue += 70.0 * volume;
    pv += 70.0 * volume * std::pow(1.1, -m / 12.0);
    months = static_cast<std::size_t>(m);
  }
  const economics::EconomicSummary& s = *e.summary;
  EXPECT_EQ(s.limitMonth, months);
  EXPECT_NEAR(s.grossOil, reserves, 1e-9 * reserves);
  EXPECT_NEAR(s.revenue, revenue, 1e-9 * revenue);
  ASSERT_EQ(s.pv.size(), 1u);
  EXPECT_NEAR(s.pv[0], pv, 1e-9 * pv);
  // econ_eur: the volume to date, then the economic reserves.
  EXPECT_NEAR(e.eur[0], 1000.0 + reserves, 1e-9 * reserves);
}

}  // namespace
}  // namespace declfit::report
