// Roll-ups: wells of different lives summed month by month, the group's
// rate of return and payout recomputed on the summed stream, the same bits
// for every order of the wells, each limit rule giving the roll-up's own
// limit on its summed NOI, and the as-of date they must share.
#include "declfit/economics/rollup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "declfit/economics/summary.h"
#include "support/bits.h"

namespace declfit::economics {
namespace {

using std::chrono::year;
using std::chrono::year_month_day;

// The shared as-of date. Every Well puts its capital on it, so that capital lands in
// capitalAtAsOf. WellsShareOneAsOfDate uses the next day instead to force a mismatch.
const year_month_day kAsOf = year{2024} / 3 / 10;

// Builds a 240-month well. The scale sets its volumes, both interests and its abandonment cost;
// decline is the exponential rate per month, and rule is the limit rule that ends the cash flow.
CashFlow Well(double scale, double decline, double capital,
              LimitRule rule = LimitRule::kMaxCumulative) {
  EconomicTerms terms;
  terms.workingInterest = 0.6 + scale / 100.0;
  terms.netRevenueInterest = 0.5 + scale / 150.0;
  terms.oil.price.flat = 71.3;
  terms.gas.price.flat = 2.17;
  terms.oil.severancePercent = 4.6;
  terms.fixedPerMonth.amount = 4100.0;
  terms.perWaterUnit.amount = 0.9;
  terms.capital = {{kAsOf, capital}};
  terms.abandonment = 1000.0 * scale;
  WellVolumes volumes;
  for (int m = 0; m < 240; ++m) {
    // Oil drops to a tenth in every seventh month (m % 7 == 3), so the NOI does not fall smoothly
    // from month to month.
    volumes.oil.push_back(scale * 1000.0 * std::exp(-decline * m) * (m % 7 == 3 ? 0.1 : 1.0));
    volumes.gas.push_back(scale * 3000.0 * std::exp(-decline * m));
    volumes.water.push_back(scale * 500.0);
  }
  return ComputeCashFlow(kAsOf, volumes, terms, {rule, 50}).value();
}

// These are the columns that must add exactly. The prices and cumulativeNcf are left out because
// they are checked separately: the prices as NaN, the cumulative as a running sum.
constexpr double CashFlowMonth::*kColumns[] = {
    &CashFlowMonth::grossOil,   &CashFlowMonth::grossGas,     &CashFlowMonth::grossWater,
    &CashFlowMonth::netOil,     &CashFlowMonth::netGas,       &CashFlowMonth::oilRevenue,
    &CashFlowMonth::gasRevenue, &CashFlowMonth::oilSeverance, &CashFlowMonth::gasSeverance,
    &CashFlowMonth::adValorem,  &CashFlowMonth::opex,         &CashFlowMonth::noi,
    &CashFlowMonth::capital,    &CashFlowMonth::abandonment,  &CashFlowMonth::ncf};

TEST(CashFlowRollup, SumsTheWellsMonthByMonth) {
  const CashFlow a = Well(1.3, 0.05, 2e5), b = Well(2.1, 0.12, 1e5);
  // The wells must end in different months, so the tail of the roll-up has months where only one
  // well contributes and the other counts as 0.
  ASSERT_NE(a.LimitMonth(), b.LimitMonth());
  CashFlowRollup rollup(kAsOf);
  EXPECT_FALSE(rollup.Add(a));
  EXPECT_FALSE(rollup.Add(b));
  EXPECT_EQ(rollup.Wells(), 2u);
  const CashFlow total = rollup.Total();
  // The roll-up runs to the later of the two limits: b's lifetime here, a's there, whichever is
  // longer.
  ASSERT_EQ(total.LimitMonth(), std::max(a.LimitMonth(), b.LimitMonth()));
  EXPECT_FALSE(total.uneconomic);
  EXPECT_EQ(total.capitalAtAsOf, a.capitalAtAsOf + b.capitalAtAsOf);
  double cumulative = 0.0;
  for (std::size_t i = 0; i < total.months.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const CashFlowMonth& m = total.months[i];
    EXPECT_EQ(m.month, i + 1);
    // Both wells start on kAsOf, so the period comes from whichever well still has month i.
    EXPECT_EQ(m.period.start, (i < a.months.size() ? a : b).months[i].period.start);
    for (double CashFlowMonth::*column : kColumns) {
      const double x = i < a.months.size() ? a.months[i].*column : 0.0;
      const double y = i < b.months.size() ? b.months[i].*column : 0.0;
      EXPECT_SAME_BITS(x + y, m.*column);  // the exact sum of two, rounded once
    }
    // A summed month has no single price, so both prices are NaN.
    EXPECT_TRUE(std::isnan(m.oilPrice) && std::isnan(m.gasPrice));
    cumulative += m.ncf;
    // Exact equality holds because the cumulative is summed in month order, just as here.
    EXPECT_EQ(m.cumulativeNcf, cumulative);
  }
  // PVs add up; the rate of return and the payout are the summed stream's.
  const Discounting discounting{{10.0}, Compounding::kEffectiveAnnual, DiscountTiming::kMidMonth};
  const EconomicSummary sa = Summarize(a, discounting).value();
  const EconomicSummary sb = Summarize(b, discounting).value();
  const EconomicSummary group = Summarize(total, discounting).value();
  // PV is linear in the cash flows, so the wells' PVs add up to the group's within rounding.
  EXPECT_NEAR(sa.pv[0] + sb.pv[0], group.pv[0], 1e-9 * std::fabs(group.pv[0]));
  // This rebuilds the summed stream by hand: the capital goes at time 0, and it is added back to
  // month 1 because month 1's NCF already carries the capital charge.
  std::vector<TimedAmount> summed{{0.0, -total.capitalAtAsOf}};
  for (std::size_t i = 0; i < total.months.size(); ++i) {
    // The NCF is taken from the wells, not from total, so this check does not depend on the
    // roll-up's own sums.
    const double ncf = i < a.months.size() && i < b.months.size()
                           ? (a.months[i].ncf + b.months[i].ncf)
                           : (i < a.months.size() ? a.months[i] : b.months[i]).ncf;
    summed.push_back({DiscountTime(total.months[i].period, discounting.timing),
                      i == 0 ? ncf + total.capitalAtAsOf : ncf});
  }
  const RateOfReturn irr = InternalRateOfReturn(summed);
  ASSERT_TRUE(irr.percentPerYear && group.irr.percentPerYear && sa.irr.percentPerYear &&
              sb.irr.percentPerYear);
  EXPECT_NEAR(*irr.percentPerYear, *group.irr.percentPerYear, 1e-9 * *irr.percentPerYear);
  // The group's rate of return lies strictly between the two wells' rates.
  EXPECT_GT(*group.irr.percentPerYear, std::min(*sa.irr.percentPerYear, *sb.irr.percentPerYear));
  EXPECT_LT(*group.irr.percentPerYear, std::max(*sa.irr.percentPerYear, *sb.irr.percentPerYear));
  ASSERT_TRUE(group.payout);
  // Payout is the first month whose cumulative NCF reaches 0; the month before it is still
  // negative.
  EXPECT_GE(total.months[group.payout->month - 1].cumulativeNcf, 0.0);
  EXPECT_LT(total.months[group.payout->month - 2].cumulativeNcf, 0.0);
}

TEST(CashFlowRollup, IsTheSameBitsInAnyOrder) {
  std::vector<CashFlow> wells;
  for (double scale : {0.7, 1.1, 1.9, 3.3, 0.31})
    wells.push_back(Well(scale, 0.02 * scale, 7.7e4 * scale));
  // The order starts sorted, so next_permutation visits all 5! = 120 orders before it returns
  // false.
  std::vector<std::size_t> order{0, 1, 2, 3, 4};
  std::optional<CashFlow> first;
  do {
    CashFlowRollup rollup(kAsOf);
    for (std::size_t i : order) ASSERT_FALSE(rollup.Add(wells[i]));
    const CashFlow total = rollup.Total();
    // The first order's total is the reference; every later order must match it bit for bit.
    if (!first) {
      first = total;
      continue;
    }
    ASSERT_EQ(total.months.size(), first->months.size());
    EXPECT_SAME_BITS(first->capitalAtAsOf, total.capitalAtAsOf);
    for (std::size_t i = 0; i < total.months.size(); ++i) {
      for (double CashFlowMonth::*column : kColumns) {
        ASSERT_SAME_BITS(first->months[i].*column, total.months[i].*column) << "month " << i + 1;
      }
      ASSERT_SAME_BITS(first->months[i].cumulativeNcf, total.months[i].cumulativeNcf);
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

// Every well stops at its own limit, so each rule, applied to the summed
// NOI, ends the roll-up at its last month.
TEST(CashFlowRollup, EachLimitRuleGivesTheRollupsLastMonth) {
  for (LimitRule rule :
       {LimitRule::kMaxCumulative, LimitRule::kFirstNegative, LimitRule::kLastPositive}) {
    SCOPED_TRACE(static_cast<int>(rule));
    CashFlowRollup rollup(kAsOf);
    for (double scale : {0.4, 0.9, 1.6})
      ASSERT_FALSE(rollup.Add(Well(scale, 0.03 / scale, 0.0, rule)));
    const CashFlow total = rollup.Total();
    // More than three months, so each rule has a real series to choose from.
    ASSERT_GT(total.LimitMonth(), 3u);
    std::vector<double> noi;
    for (const CashFlowMonth& m : total.months) noi.push_back(m.noi);
    EXPECT_EQ(EconomicLimitMonth(noi, rule), total.LimitMonth());
  }
}

TEST(CashFlowRollup, WellsShareOneAsOfDate) {
  // This roll-up is dated a day after kAsOf, so Add rejects the Well and the count stays 0.
  CashFlowRollup rollup(year{2024} / 3 / 11);
  EXPECT_EQ(rollup.Add(Well(1.0, 0.05, 0.0)), EconomicsError::kAsOfDatesDiffer);
  EXPECT_EQ(rollup.Wells(), 0u);
  // A group of uneconomic wells (and of none) has no months, and says why.
  CashFlow dry;
  // A CashFlow with only asOf and uneconomic set has no months; Add accepts it and counts it.
  dry.asOf = year{2024} / 3 / 11;
  dry.uneconomic = NoEconomicLife::kCumulativeNeverPositive;
  EXPECT_FALSE(rollup.Add(dry));
  EXPECT_EQ(rollup.Wells(), 1u);
  const CashFlow total = rollup.Total();
  EXPECT_TRUE(total.months.empty());
  // The group reports kNoEconomicWell rather than the well's own reason, and its limit date falls
  // back to the as-of date.
  EXPECT_EQ(total.uneconomic, NoEconomicLife::kNoEconomicWell);
  EXPECT_EQ(total.LimitDate(), year{2024} / 3 / 11);
}

}  // namespace
}  // namespace declfit::economics
