// One well's monthly cash flow: every column of a month worked by hand, ad
// valorem on both bases, negative prices, the three limit rules on a cash
// flow that dips and recovers, wells never economic, the partial first
// month, escalated and capped costs, capital and abandonment, the life cap,
// half the interests, and every error.
#include "declfit/economics/cash_flow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "support/bits.h"

namespace declfit::economics {
namespace {

using std::chrono::year;
using std::chrono::year_month_day;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double RelativeError(double expected, double actual) {
  return expected == 0.0 ? std::fabs(actual) : std::fabs(actual - expected) / std::fabs(expected);
}

#define EXPECT_CLOSE(expected, actual) EXPECT_LE(RelativeError(expected, actual), 1e-12) << (actual)

CashFlow Compute(year_month_day asOf, const WellVolumes& volumes, const EconomicTerms& terms,
                 const LimitSettings& limit = {}) {
  Result<CashFlow> flow = ComputeCashFlow(asOf, volumes, terms, limit);
  if (!flow) {
    ADD_FAILURE() << ErrorMessage(flow.error());
    return {};
  }
  return std::move(flow).value();
}

// Oil with two differentials, gas per MMBtu with shrink and heat value,
// severance of both kinds, every operating cost.
EconomicTerms HandTerms() {
  EconomicTerms t;
  t.workingInterest = 0.8;
  t.netRevenueInterest = 0.7;
  t.oil.price.flat = 70.0;
  t.oil.price.differentials = {{DifferentialKind::kPerUnit, -3.0},
                               {DifferentialKind::kPercent, -2.0}};
  t.oil.severancePercent = 4.6;
  t.oil.severancePerUnit = 0.05;
  t.gas.price.flat = 3.0;
  t.gas.price.unit = PriceUnit::kPerMMBtu;
  t.gas.price.differentials = {{DifferentialKind::kPerUnit, 0.25}};
  t.gas.shrink = 0.9;
  t.gas.heatValue = 1.1;
  t.gas.severancePercent = 7.5;
  t.gas.severancePerUnit = 0.02;
  t.adValoremPercent = 2.5;
  t.fixedPerMonth.amount = 1500.0;
  t.perOilUnit.amount = 2.0;
  t.perGasUnit.amount = 0.3;
  t.perWaterUnit.amount = 0.75;
  return t;
}

// 1000 bbl of oil, 5000 Mcf of gas, 2000 bbl of water in one whole month:
//   oil: net 700, price (70 - 3) * 0.98 = 65.66, revenue 45962,
//        severance 45962 * 4.6 % + 700 * 0.05 = 2149.252
//   gas: net 3500, sold 3150 Mcf = 3465 MMBtu at 3.25: 11261.25,
//        severance 11261.25 * 7.5 % + 3150 * 0.02 = 907.59375
//   ad valorem 2.5 % of 57223.25 - 3056.84575 = 1354.16010625,
//        or of 57223.25 = 1430.58125
//   opex 0.8 * (1500 + 1000 * 2 + 5000 * 0.3 + 2000 * 0.75) = 5200
TEST(CashFlow, OneMonthWorkedByHandOnEitherAdValoremBase) {
  struct Case {
    AdValoremBase base;
    double adValorem;
    double noi;
  };
  for (const Case& c : {Case{AdValoremBase::kRevenueAfterSeverance, 1354.16010625, 47612.24414375},
                        Case{AdValoremBase::kRevenue, 1430.58125, 47535.823}}) {
    SCOPED_TRACE(c.base == AdValoremBase::kRevenue ? "on revenue" : "on revenue after severance");
    EconomicTerms terms = HandTerms();
    terms.adValoremBase = c.base;
    const CashFlow flow = Compute(year{2025} / 3 / 1, {{1000.0}, {5000.0}, {2000.0}}, terms);
    ASSERT_EQ(flow.LimitMonth(), 1u);
    const CashFlowMonth& m = flow.months[0];
    EXPECT_EQ(m.month, 1u);
    EXPECT_EQ(m.grossOil, 1000.0);
    EXPECT_EQ(m.grossGas, 5000.0);
    EXPECT_EQ(m.grossWater, 2000.0);
    EXPECT_CLOSE(700.0, m.netOil);
    EXPECT_CLOSE(3500.0, m.netGas);
    EXPECT_CLOSE(65.66, m.oilPrice);
    EXPECT_CLOSE(3.25, m.gasPrice);
    EXPECT_CLOSE(45962.0, m.oilRevenue);
    EXPECT_CLOSE(11261.25, m.gasRevenue);
    EXPECT_CLOSE(2149.252, m.oilSeverance);
    EXPECT_CLOSE(907.59375, m.gasSeverance);
    EXPECT_CLOSE(c.adValorem, m.adValorem);
    EXPECT_CLOSE(5200.0, m.opex);
    EXPECT_CLOSE(c.noi, m.noi);
    EXPECT_EQ(m.capital, 0.0);
    EXPECT_EQ(m.abandonment, 0.0);
    EXPECT_EQ(m.ncf, m.noi);
    EXPECT_EQ(m.cumulativeNcf, m.noi);
    EXPECT_EQ(flow.LimitDate(), year{2025} / 4 / 1);
  }
}

// Negative prices happen: the revenue goes negative, the percentage taxes
// do not (no severance on a negative revenue, no ad valorem on a negative
// base); the tax per unit stays.
TEST(CashFlow, NegativePricesPayNoPercentageTax) {
  EconomicTerms terms;
  terms.gas.price.flat = -2.0;
  terms.gas.severancePercent = 7.5;
  terms.gas.severancePerUnit = 0.1;
  terms.oil.price.flat = 10.0;
  terms.oil.severancePercent = 5.0;
  terms.adValoremPercent = 3.0;
  // Month 1: oil 100 * 10 = 1000 against gas 1000 * -2: revenue -1000.
  // Month 2: oil 500 * 10 = 5000 against gas -2000: revenue 3000.
  const CashFlow flow = Compute(year{2025} / 1 / 1, {{100.0, 500.0}, {1000.0, 1000.0}, {}}, terms,
                                {LimitRule::kLastPositive, 50});
  ASSERT_EQ(flow.LimitMonth(), 2u);
  const CashFlowMonth& m1 = flow.months[0];
  EXPECT_CLOSE(-2000.0, m1.gasRevenue);
  EXPECT_CLOSE(100.0, m1.gasSeverance);  // 1000 * 0.1, no percentage
  EXPECT_CLOSE(50.0, m1.oilSeverance);
  EXPECT_EQ(m1.adValorem, 0.0);  // the base -1150 is negative
  EXPECT_CLOSE(-1150.0, m1.noi);
  const CashFlowMonth& m2 = flow.months[1];
  EXPECT_CLOSE(3000.0 - 350.0, m2.Revenue() - m2.Severance());
  EXPECT_CLOSE(0.03 * 2650.0, m2.adValorem);
}

// NOI 10, 10, -5, -5, 8, 8, -1, -1, 1, -3 (price 1, fixed cost 5): the
// cumulative is greatest at month 6 (26), the first loss is month 3, the
// last profit month 9.
TEST(CashFlow, TheThreeLimitRulesGiveThreeLives) {
  EconomicTerms terms;
  terms.oil.price.flat = 1.0;
  terms.fixedPerMonth.amount = 5.0;
  const WellVolumes volumes{{15, 15, 0, 0, 13, 13, 4, 4, 6, 2}, {}, {}};
  struct Case {
    LimitRule rule;
    std::size_t life;
    year_month_day limitDate;
    double ncf;
  };
  const Case cases[] = {{LimitRule::kMaxCumulative, 6, year{2024} / 7 / 1, 26.0},
                        {LimitRule::kFirstNegative, 2, year{2024} / 3 / 1, 20.0},
                        {LimitRule::kLastPositive, 9, year{2024} / 10 / 1, 25.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.life);
    const CashFlow flow = Compute(year{2024} / 1 / 1, volumes, terms, {c.rule, 50});
    EXPECT_EQ(flow.LimitMonth(), c.life);
    EXPECT_EQ(flow.LimitDate(), c.limitDate);
    EXPECT_FALSE(flow.uneconomic);
    ASSERT_FALSE(flow.months.empty());
    EXPECT_EQ(flow.months.back().cumulativeNcf, c.ncf);
  }
  // The rule alone, on the NOI.
  const double noi[] = {10, 10, -5, -5, 8, 8, -1, -1, 1, -3};
  EXPECT_EQ(EconomicLimitMonth(noi, LimitRule::kMaxCumulative), 6u);
  EXPECT_EQ(EconomicLimitMonth(noi, LimitRule::kFirstNegative), 2u);
  EXPECT_EQ(EconomicLimitMonth(noi, LimitRule::kLastPositive), 9u);
  // Ties and zeros: the first month of the greatest cumulative; a zero NOI
  // is no loss and no profit.
  const double flat[] = {5, 0, 0, -1};
  EXPECT_EQ(EconomicLimitMonth(flat, LimitRule::kMaxCumulative), 1u);
  EXPECT_EQ(EconomicLimitMonth(flat, LimitRule::kFirstNegative), 3u);
  EXPECT_EQ(EconomicLimitMonth(flat, LimitRule::kLastPositive), 1u);
}

TEST(CashFlow, NeverEconomicHasNoMonthsAndSaysWhy) {
  EconomicTerms terms;
  terms.oil.price.flat = 1.0;
  terms.fixedPerMonth.amount = 5.0;
  terms.capital = {{year{2024} / 1 / 1, 1e6}};
  terms.abandonment = 5e4;
  // NOI -3, 2, -4: the cumulative never above 0, a first loss in month 1,
  // but a profit in month 2.
  const WellVolumes volumes{{2, 7, 1}, {}, {}};
  const CashFlow maxCum =
      Compute(year{2024} / 1 / 1, volumes, terms, {LimitRule::kMaxCumulative, 50});
  EXPECT_EQ(maxCum.uneconomic, NoEconomicLife::kCumulativeNeverPositive);
  const CashFlow firstNegative =
      Compute(year{2024} / 1 / 1, volumes, terms, {LimitRule::kFirstNegative, 50});
  EXPECT_EQ(firstNegative.uneconomic, NoEconomicLife::kFirstMonthNegative);
  const CashFlow lastPositive =
      Compute(year{2024} / 1 / 1, volumes, terms, {LimitRule::kLastPositive, 50});
  EXPECT_EQ(lastPositive.LimitMonth(), 2u);  // the loss of month 1 is carried
  const CashFlow dry =
      Compute(year{2024} / 1 / 1, {{0, 0, 0}, {}, {}}, terms, {LimitRule::kLastPositive, 50});
  EXPECT_EQ(dry.uneconomic, NoEconomicLife::kNoPositiveMonth);
  const CashFlow none = Compute(year{2024} / 1 / 1, {}, terms);
  EXPECT_EQ(none.uneconomic, NoEconomicLife::kNoMonths);
  for (const CashFlow* flow : {&maxCum, &firstNegative, &dry, &none}) {
    EXPECT_EQ(flow->LimitMonth(), 0u);
    EXPECT_TRUE(flow->months.empty());
    EXPECT_EQ(flow->capitalAtAsOf, 0.0);  // no capital, no abandonment
    EXPECT_EQ(flow->LimitDate(), year{2024} / 1 / 1);
  }
  EXPECT_STREQ(ReasonMessage(NoEconomicLife::kCumulativeNeverPositive),
               "not economic: the cumulative operating income is never positive");
}

// From May 11 month 1 is 21 of May's 31 days: it pays 21/31 of the fixed
// cost; every cost escalates by its own rate from month 1, the capped one
// stops at its cap.
TEST(CashFlow, CostsOfAPartialMonthAndEscalatedCosts) {
  EconomicTerms terms;
  terms.oil.price.flat = 100.0;
  terms.workingInterest = 0.5;
  terms.fixedPerMonth = {3100.0, {6.0, std::nullopt}};
  terms.perOilUnit = {2.0, {12.0, 2.1}};
  terms.perWaterUnit = {1.0, {-12.0, std::nullopt}};
  const CashFlow flow =
      Compute(year{2025} / 5 / 11,
              {std::vector<double>(14, 100.0), {}, std::vector<double>(14, 40.0)}, terms);
  ASSERT_EQ(flow.LimitMonth(), 14u);
  EXPECT_CLOSE(0.5 * 3100.0 * 21.0 / 31.0 + 0.5 * 100.0 * 2.0 + 0.5 * 40.0, flow.months[0].opex);
  for (std::size_t m = 2; m <= 14; ++m) {
    SCOPED_TRACE(m);
    const double k = static_cast<double>(m - 1);
    const double perOil = std::min(2.0 * std::pow(1.12, k / 12.0), 2.1);
    const double expected = 0.5 * 3100.0 * std::pow(1.06, k / 12.0) + 0.5 * 100.0 * perOil +
                            0.5 * 40.0 * std::pow(0.88, k / 12.0);
    EXPECT_CLOSE(expected, flow.months[m - 1].opex);
  }
}

// Capital lands in the month that holds its date, times WI; the part dated
// on the as-of date is kept apart (undiscounted); capital after the limit
// is dropped; abandonment times WI is in the last month.
TEST(CashFlow, CapitalAndAbandonment) {
  EconomicTerms terms;
  terms.oil.price.flat = 10.0;
  terms.workingInterest = 0.25;
  terms.fixedPerMonth.amount = 100.0;
  terms.capital = {{year{2024} / 6 / 15, 1000.0},
                   {year{2024} / 6 / 20, 200.0},
                   {year{2024} / 7 / 31, 400.0},
                   {year{2024} / 8 / 1, 800.0},
                   {year{2025} / 6 / 1, 1e6}};
  terms.abandonment = 2000.0;
  // Income for four months (to October 1), then none.
  const WellVolumes volumes{{50, 50, 50, 50, 0, 0}, {}, {}};
  const CashFlow flow = Compute(year{2024} / 6 / 15, volumes, terms);
  ASSERT_EQ(flow.LimitMonth(), 4u);
  EXPECT_EQ(flow.capitalAtAsOf, 250.0);
  EXPECT_EQ(flow.months[0].capital, 300.0);
  EXPECT_EQ(flow.months[1].capital, 100.0);
  EXPECT_EQ(flow.months[2].capital, 200.0);
  EXPECT_EQ(flow.months[3].capital, 0.0);
  EXPECT_EQ(flow.months[3].abandonment, 500.0);
  double cumulative = 0.0;
  for (const CashFlowMonth& m : flow.months) {
    EXPECT_EQ(m.ncf, m.noi - m.capital - m.abandonment);
    cumulative += m.ncf;
    EXPECT_EQ(m.cumulativeNcf, cumulative);
  }
  terms.capital.push_back({year{2024} / 6 / 14, 1.0});
  EXPECT_EQ(ComputeCashFlow(year{2024} / 6 / 15, volumes, terms).error(),
            EconomicsError::kCapitalBeforeAsOf);
}

TEST(CashFlow, LifeIsCapped) {
  EconomicTerms terms;
  terms.oil.price.flat = 10.0;
  const WellVolumes volumes{std::vector<double>(30, 1.0), {}, {}};
  EXPECT_EQ(
      Compute(year{2024} / 1 / 1, volumes, terms, {LimitRule::kMaxCumulative, 2}).LimitMonth(),
      24u);
  EXPECT_EQ(
      Compute(year{2024} / 1 / 1, volumes, terms, {LimitRule::kLastPositive, 50}).LimitMonth(),
      30u);
  // The cap counts months, a partial first month among them.
  EXPECT_EQ(
      Compute(year{2024} / 1 / 20, volumes, terms, {LimitRule::kFirstNegative, 1}).LimitDate(),
      year{2025} / 1 / 1);
  EXPECT_EQ(MaxLifeMonths({}), 600u);
}

// Half the working interest and half the net revenue interest: every money
// column and net volume exactly half (halving is exact in binary), the
// gross volumes, prices and the limit the same.
TEST(CashFlow, HalfTheInterestsHalveEveryMoneyColumn) {
  EconomicTerms full = HandTerms();
  full.workingInterest = 0.9;
  full.netRevenueInterest = 0.78125;
  full.fixedPerMonth.escalation = {3.0, std::nullopt};
  full.oil.price.escalation = {2.0, 80.0};
  full.capital = {{year{2024} / 3 / 17, 2.5e6}, {year{2024} / 9 / 2, 3e5}};
  full.abandonment = 75000.0;
  EconomicTerms half = full;
  half.workingInterest /= 2.0;
  half.netRevenueInterest /= 2.0;
  WellVolumes volumes;
  for (int m = 0; m < 600; ++m) {
    volumes.oil.push_back(9000.0 * std::exp(-m / 40.0));
    volumes.gas.push_back(30000.0 * std::exp(-m / 55.0));
    volumes.water.push_back(4000.0 + 10.0 * m);
  }
  const CashFlow a = Compute(year{2024} / 3 / 17, volumes, full);
  const CashFlow b = Compute(year{2024} / 3 / 17, volumes, half);
  ASSERT_GT(a.LimitMonth(), 12u);
  ASSERT_EQ(a.LimitMonth(), b.LimitMonth());
  EXPECT_SAME_BITS(a.capitalAtAsOf / 2.0, b.capitalAtAsOf);
  for (std::size_t i = 0; i < a.months.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const CashFlowMonth& x = a.months[i];
    const CashFlowMonth& y = b.months[i];
    EXPECT_SAME_BITS(x.grossOil, y.grossOil);
    EXPECT_SAME_BITS(x.oilPrice, y.oilPrice);
    EXPECT_SAME_BITS(x.gasPrice, y.gasPrice);
    for (double CashFlowMonth::*column :
         {&CashFlowMonth::netOil, &CashFlowMonth::netGas, &CashFlowMonth::oilRevenue,
          &CashFlowMonth::gasRevenue, &CashFlowMonth::oilSeverance, &CashFlowMonth::gasSeverance,
          &CashFlowMonth::adValorem, &CashFlowMonth::opex, &CashFlowMonth::noi,
          &CashFlowMonth::capital, &CashFlowMonth::abandonment, &CashFlowMonth::ncf,
          &CashFlowMonth::cumulativeNcf}) {
      EXPECT_SAME_BITS(x.*column / 2.0, y.*column);
    }
  }
}

// A cash flow passed back in as storage leaves nothing of itself in the
// next: the same bits as a fresh computation, whether the next is longer,
// shorter or never economic.
TEST(CashFlow, ReusedStorageKeepsNothingOfTheLastWell) {
  EconomicTerms rich = HandTerms();
  rich.capital = {{year{2024} / 5 / 1, 1e6}, {year{2024} / 9 / 9, 2e5}};
  rich.abandonment = 3e4;
  EconomicTerms plain;
  plain.oil.price.flat = 50.0;
  plain.fixedPerMonth.amount = 100.0;
  WellVolumes longWell{std::vector<double>(300, 900.0), std::vector<double>(300, 2000.0), {}};
  WellVolumes shortWell{{50, 40, 30, 1, 0}, {}, {}};
  const year_month_day asOf = year{2024} / 5 / 1;
  const auto same = [](const CashFlow& a, const CashFlow& b) {
    ASSERT_EQ(a.months.size(), b.months.size());
    EXPECT_EQ(a.uneconomic, b.uneconomic);
    EXPECT_SAME_BITS(a.capitalAtAsOf, b.capitalAtAsOf);
    for (std::size_t i = 0; i < a.months.size(); ++i) {
      EXPECT_EQ(a.months[i].month, b.months[i].month);
      EXPECT_EQ(a.months[i].period.start, b.months[i].period.start);
      for (double CashFlowMonth::*column :
           {&CashFlowMonth::grossOil, &CashFlowMonth::netGas, &CashFlowMonth::oilPrice,
            &CashFlowMonth::noi, &CashFlowMonth::capital, &CashFlowMonth::abandonment,
            &CashFlowMonth::ncf, &CashFlowMonth::cumulativeNcf}) {
        EXPECT_SAME_BITS(a.months[i].*column, b.months[i].*column);
      }
    }
  };
  CashFlow last = Compute(asOf, longWell, rich);
  ASSERT_GT(last.LimitMonth(), 12u);
  CashFlow next = ComputeCashFlow(asOf, shortWell, plain, {}, std::move(last)).value();
  same(Compute(asOf, shortWell, plain), next);
  CashFlow dry = ComputeCashFlow(asOf, {{0, 0}, {}, {}}, plain, {}, std::move(next)).value();
  same(Compute(asOf, {{0, 0}, {}, {}}, plain), dry);
  CashFlow again = ComputeCashFlow(asOf, longWell, rich, {}, std::move(dry)).value();
  same(Compute(asOf, longWell, rich), again);
}

TEST(CashFlow, RefusesEachInvalidInput) {
  const year_month_day asOf = year{2024} / 1 / 1;
  const WellVolumes volumes{{1.0, 2.0}, {3.0, 4.0}, {}};
  struct Case {
    const char* name;
    EconomicTerms terms;
    WellVolumes volumes;
    LimitSettings limit;
    EconomicsError error;
  };
  const auto with = [](auto change) {
    EconomicTerms t;
    change(t);
    return t;
  };
  const Case cases[] = {
      {"WI above 1",
       with([](EconomicTerms& t) { t.workingInterest = 1.0000001; }),
       volumes,
       {},
       EconomicsError::kInvalidWorkingInterest},
      {"WI NaN",
       with([](EconomicTerms& t) { t.workingInterest = kNaN; }),
       volumes,
       {},
       EconomicsError::kInvalidWorkingInterest},
      {"NRI negative",
       with([](EconomicTerms& t) { t.netRevenueInterest = -0.1; }),
       volumes,
       {},
       EconomicsError::kInvalidRevenueInterest},
      {"gas price NaN",
       with([](EconomicTerms& t) { t.gas.price.flat = kNaN; }),
       volumes,
       {},
       EconomicsError::kInvalidPrice},
      {"shrink negative",
       with([](EconomicTerms& t) { t.gas.shrink = -0.5; }),
       volumes,
       {},
       EconomicsError::kInvalidShrink},
      {"heat value 0",
       with([](EconomicTerms& t) { t.gas.heatValue = 0.0; }),
       volumes,
       {},
       EconomicsError::kInvalidHeatValue},
      {"severance above 100 %",
       with([](EconomicTerms& t) { t.oil.severancePercent = 101.0; }),
       volumes,
       {},
       EconomicsError::kInvalidTaxPercent},
      {"ad valorem negative",
       with([](EconomicTerms& t) { t.adValoremPercent = -1.0; }),
       volumes,
       {},
       EconomicsError::kInvalidTaxPercent},
      {"severance per unit negative",
       with([](EconomicTerms& t) { t.gas.severancePerUnit = -0.01; }),
       volumes,
       {},
       EconomicsError::kInvalidTaxPerUnit},
      {"water cost negative",
       with([](EconomicTerms& t) { t.perWaterUnit.amount = -1.0; }),
       volumes,
       {},
       EconomicsError::kInvalidOperatingCost},
      {"cost escalation -100 %",
       with([](EconomicTerms& t) { t.fixedPerMonth.escalation.percentPerYear = -100.0; }),
       volumes,
       {},
       EconomicsError::kInvalidEscalation},
      {"capital NaN",
       with([](EconomicTerms& t) {
         t.capital = {{year{2024} / 2 / 1, kNaN}};
       }),
       volumes,
       {},
       EconomicsError::kInvalidCapital},
      {"capital dated February 30",
       with([](EconomicTerms& t) {
         t.capital = {{year{2024} / 2 / 30, 1.0}};
       }),
       volumes,
       {},
       EconomicsError::kInvalidCapital},
      {"abandonment negative",
       with([](EconomicTerms& t) { t.abandonment = -1.0; }),
       volumes,
       {},
       EconomicsError::kInvalidAbandonment},
      {"deck after the as-of date",
       with([](EconomicTerms& t) {
         t.oil.price.deck = {{year{2024} / 1 / 2, 70.0}};
       }),
       volumes,
       {},
       EconomicsError::kMissingPriceMonth},
      {"volume negative", {}, {{1.0, -2.0}, {}, {}}, {}, EconomicsError::kInvalidVolume},
      {"volume infinite",
       {},
       {{}, {std::numeric_limits<double>::infinity()}, {}},
       {},
       EconomicsError::kInvalidVolume},
      {"lengths differ", {}, {{1.0, 2.0}, {}, {1.0}}, {}, EconomicsError::kVolumeLengthsDiffer},
      {"life cap 0", {}, volumes, {LimitRule::kMaxCumulative, 0}, EconomicsError::kInvalidLifeCap},
      {"life cap 1001",
       {},
       volumes,
       {LimitRule::kMaxCumulative, 1001},
       EconomicsError::kInvalidLifeCap},
      {"price near the largest double",
       with([](EconomicTerms& t) { t.oil.price.flat = 1e308; }),
       {{1e10}, {}, {}},
       {},
       EconomicsError::kMoneyOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CashFlow> flow = ComputeCashFlow(asOf, c.volumes, c.terms, c.limit);
    ASSERT_FALSE(flow.ok());
    EXPECT_EQ(flow.error(), c.error) << ErrorMessage(flow.error());
  }
  EXPECT_EQ(ComputeCashFlow(year{2023} / 2 / 29, volumes, {}).error(),
            EconomicsError::kInvalidAsOfDate);
}

}  // namespace
}  // namespace declfit::economics
