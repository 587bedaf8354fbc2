// One well's economics over a life of 50 years (600 calendar months), as a
// report runs it for each well: the monthly volumes of oil, gas and water
// from their forecast curves (forecast::Volume over each month's days), the
// cash flow with every term in use (a price deck carried on and escalated
// with a cap, differentials, severance of both kinds, ad valorem, four
// escalated costs, capital, abandonment), and its summary at three rates with
// the rate of return; each step alone and the three together.
//
// Beside them, the fit that a batch run spends most of a well's time on
// without economics: of 120 monthly rates with 8 % noise (the wells of
// bench/batch-benchmark), hyperbolic alone (--model hyperbolic) and the best
// of the three models (the default), so that the share economics adds per
// well can be read off: WellEconomics over the fit is an upper bound of it,
// the rest of a batch run (reading, reserves, writing) adding to the fit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "declfit/economics/calendar_months.h"
#include "declfit/economics/cash_flow.h"
#include "declfit/economics/summary.h"
#include "declfit/forecast/arps.h"
#include "declfit/robust/decline_fit.h"

namespace declfit::bench {
namespace {

using std::chrono::year;
namespace econ = economics;

constexpr std::size_t kMonths = 600;
const std::chrono::year_month_day kAsOf = year{2025} / 7 / 16;

// Curves in days: oil 300 bbl/day, gas 900 Mcf/day, water 150 bbl/day, b
// 0.9 to 1.2 with a terminal decline of 6 % a year.
struct Curves {
  forecast::ForecastCurve oil, gas, water;
};

const Curves& TheCurves() {
  static const Curves curves{
      forecast::MakeForecastCurve({300.0, 120.0, 0.9}, 0.06 / 365.25).value(),
      forecast::MakeForecastCurve({900.0, 150.0, 1.2}, 0.06 / 365.25).value(),
      forecast::MakeForecastCurve({150.0, 400.0, 0.5}, 0.06 / 365.25).value()};
  return curves;
}

econ::WellVolumes Volumes(const std::vector<econ::EconomicMonth>& months) {
  const Curves& c = TheCurves();
  const auto volumes = [&](const forecast::ForecastCurve& curve) {
    return econ::MonthlyVolumesFromIntervals(
        months, [&](double t1, double t2) { return forecast::Volume(curve, t1, t2); });
  };
  return {volumes(c.oil), volumes(c.gas), volumes(c.water)};
}

econ::EconomicTerms Terms() {
  econ::EconomicTerms t;
  t.workingInterest = 0.875;
  t.netRevenueInterest = 0.7;
  t.oil.price.deck = {
      {year{2025} / 1 / 1, 68.0}, {year{2026} / 1 / 1, 71.0}, {year{2027} / 1 / 1, 73.5}};
  t.oil.price.escalation = {2.0, 95.0};
  t.oil.price.differentials = {{econ::DifferentialKind::kPerUnit, -3.5},
                               {econ::DifferentialKind::kPercent, -1.0}};
  t.oil.severancePercent = 4.6;
  t.oil.severancePerUnit = 0.05;
  t.gas.price.flat = 2.9;
  t.gas.price.unit = econ::PriceUnit::kPerMMBtu;
  t.gas.price.escalation = {2.0, std::nullopt};
  t.gas.shrink = 0.92;
  t.gas.heatValue = 1.08;
  t.gas.severancePercent = 7.5;
  t.adValoremPercent = 2.5;
  t.fixedPerMonth = {250.0, {3.0, std::nullopt}};
  t.perOilUnit = {1.5, {2.0, std::nullopt}};
  t.perGasUnit = {0.25, {3.0, std::nullopt}};
  t.perWaterUnit = {0.1, {3.0, std::nullopt}};
  t.capital = {{kAsOf, 7.5e6}, {year{2026} / 3 / 1, 4e5}};
  t.abandonment = 60000.0;
  return t;
}

const econ::Discounting kDiscounting{
    {10.0, 15.0, 20.0}, econ::Compounding::kEffectiveAnnual, econ::DiscountTiming::kMidMonth};

void BM_MonthlyVolumes(benchmark::State& state) {
  const std::vector<econ::EconomicMonth> months = econ::EconomicMonths(kAsOf, kMonths).value();
  for (auto _ : state) {
    econ::WellVolumes v = Volumes(months);
    benchmark::DoNotOptimize(v.oil.data());
  }
}

void BM_MonthlyVolumesFromCumulative(benchmark::State& state) {
  const std::vector<econ::EconomicMonth> months = econ::EconomicMonths(kAsOf, kMonths).value();
  const Curves& c = TheCurves();
  for (auto _ : state) {
    for (const forecast::ForecastCurve* curve : {&c.oil, &c.gas, &c.water}) {
      std::vector<double> v = econ::MonthlyVolumesFromCumulative(
          months, [&](double t) { return forecast::Cumulative(*curve, t); });
      benchmark::DoNotOptimize(v.data());
    }
  }
}

void BM_CashFlow(benchmark::State& state) {
  const econ::WellVolumes volumes = Volumes(econ::EconomicMonths(kAsOf, kMonths).value());
  const econ::EconomicTerms terms = Terms();
  for (auto _ : state) {
    econ::Result<econ::CashFlow> flow = econ::ComputeCashFlow(kAsOf, volumes, terms);
    benchmark::DoNotOptimize(flow.value().months.data());
  }
}

void BM_Summary(benchmark::State& state) {
  const econ::CashFlow flow =
      econ::ComputeCashFlow(kAsOf, Volumes(econ::EconomicMonths(kAsOf, kMonths).value()), Terms())
          .value();
  if (flow.LimitMonth() != kMonths) {
    state.SkipWithError(
        ("a life of " + std::to_string(flow.LimitMonth()) + " months, not 600").c_str());
  }
  for (auto _ : state) {
    econ::Result<econ::EconomicSummary> s = econ::Summarize(flow, kDiscounting);
    benchmark::DoNotOptimize(s.value().pv.data());
  }
}

// The whole of one well: its volumes, cash flow and summary (the months are
// the run's, one list for every well of an as-of date). With reuse:0 each
// well's table is freshly allocated, as by a caller that keeps nothing from
// well to well; with reuse:1 the last well's table is passed back in
// (ComputeCashFlow's storage). Without it, glibc may give the freed table
// back to the system at every well (the freed top of its heap beyond
// M_TRIM_THRESHOLD) and fault its pages in again at the next: the difference
// between the two lines, which depends on what else the process has freed.
void BM_WellEconomics(benchmark::State& state) {
  const econ::EconomicTerms terms = Terms();
  const std::vector<econ::EconomicMonth> months = econ::EconomicMonths(kAsOf, kMonths).value();
  const bool reuse = state.range(0) != 0;
  econ::CashFlow last;
  for (auto _ : state) {
    econ::CashFlow flow = econ::ComputeCashFlow(kAsOf, Volumes(months), terms, {},
                                                reuse ? std::move(last) : econ::CashFlow{})
                              .value();
    econ::Result<econ::EconomicSummary> s = econ::Summarize(flow, kDiscounting);
    benchmark::DoNotOptimize(s.value().irr.percentPerYear);
    if (reuse) last = std::move(flow);
  }
}

// 120 monthly rates of a hyperbolic well with 8 % noise, time in years.
struct Rates {
  std::vector<double> t, q;
};

const Rates& TheRates() {
  static const Rates rates = [] {
    Rates r{std::vector<double>(120), std::vector<double>(120)};
    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, 0.08);
    for (std::size_t i = 0; i < r.t.size(); ++i) {
      r.t[i] = static_cast<double>(i) / 12.0;
      r.q[i] = 1000.0 * std::pow(1.0 + 0.8 * r.t[i] / 0.5, -1.0 / 0.8) * (1.0 + noise(random));
    }
    return r;
  }();
  return rates;
}

void BM_HyperbolicFitOf120Months(benchmark::State& state) {
  const Rates& r = TheRates();
  for (auto _ : state) {
    robust::FitResult fit = robust::FitModel(robust::Model::kHyperbolic, r.t, r.q, {});
    benchmark::DoNotOptimize(&fit);
  }
}

// The default of declfit-batch: the three models, the best kept.
void BM_BestFitOf120Months(benchmark::State& state) {
  const Rates& r = TheRates();
  for (auto _ : state) {
    std::vector<robust::FitResult> fits = robust::FitWell(robust::ModelChoice::kBest, r.t, r.q, {});
    benchmark::DoNotOptimize(fits.data());
  }
}

BENCHMARK(BM_MonthlyVolumes)->Name("MonthlyVolumes")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonthlyVolumesFromCumulative)
    ->Name("MonthlyVolumesFromCumulative")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CashFlow)->Name("CashFlow")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Summary)->Name("Summary")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WellEconomics)
    ->Name("WellEconomics")
    ->ArgName("reuse")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HyperbolicFitOf120Months)
    ->Name("HyperbolicFitOf120Months")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BestFitOf120Months)->Name("BestFitOf120Months")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace declfit::bench
