/*
 * Turns a monthly cash flow into totals, present values, payout times and a rate of return. The
 * capital dated on the as-of date is split off month 1 and placed at time 0, undiscounted, both in
 * the discounted walk and in the stream given to InternalRateOfReturn. WalkDiscounted drives every
 * discounted result: MonthFactors yields one factor per month in order, and each month's
 * discounted NCF joins a running cumulative that callers read through a visitor.
 */
#include "declfit/economics/summary.h"

#include <cmath>

#include "declfit/economics/monthly_growth.h"

namespace declfit::economics {
namespace {

// Month i + 1's capital without the part dated on the as-of date (which is
// at time 0).
double CapitalAfterAsOf(const CashFlow& flow, std::size_t i) {
  const CashFlowMonth& row = flow.months[i];
  // Month 1's capital column includes the as-of capital; subtracting it leaves the part discounted
  // with the month.
  return i == 0 ? row.capital - flow.capitalAtAsOf : row.capital;
}

// Month i + 1's NCF without the capital dated on the as-of date.
double NcfAfterAsOf(const CashFlow& flow, std::size_t i) {
  const CashFlowMonth& row = flow.months[i];
  // Month 1's NCF is rebuilt from its NOI, the capital after the as-of date and the abandonment;
  // later months use the stored NCF as is.
  return i == 0 ? (row.noi - CapitalAfterAsOf(flow, 0)) - row.abandonment : row.ncf;
}

// The discount factor of each month in turn: month 1's at its own time,
// then month 2's times exp(-(k c)), k = 0, 1, ... (discounting.h).
class MonthFactors {
 public:
  MonthFactors(const CashFlow& flow, double ratePercent, Compounding compounding,
               DiscountTiming timing)
      : flow_(flow),
        timing_(timing),
        c_(MonthlyDiscountLog(ratePercent, compounding)),
        growth_(-c_) {}

  double Next() {
    const std::size_t i = i_++;
    // Months 1 and 2 are each discounted at their own DiscountTime; from month 2 on the factor
    // steps by one month per call, so Next must be called once per month, in order, and only for
    // months the flow has.
    if (i == 0) return std::exp(-(DiscountTime(flow_.months[0].period, timing_) * c_));
    if (i == 1) second_ = std::exp(-(DiscountTime(flow_.months[1].period, timing_) * c_));
    return second_ * growth_.Next();
  }

 private:
  const CashFlow& flow_;
  DiscountTiming timing_;
  double c_;
  MonthlyGrowth growth_;
  double second_ = 1.0;
  std::size_t i_ = 0;
};

// The first month whose cumulative is >= 0, and its interpolated time,
// from the cumulatives at the months' ends given in month order.
class PayoutFinder {
 public:
  explicit PayoutFinder(double atAsOf) : before_(atAsOf) {}

  void Add(const CashFlowMonth& row, double cumulative) {
    if (found_) return;
    if (cumulative >= 0.0) {
      const double start = row.period.endTime - row.period.length;
      // A month that starts with the cumulative already at or above zero pays out at its start;
      // otherwise the crossing is interpolated linearly: before -30, after 10 and a one-month
      // period give the month's start plus 30/40 = 0.75.
      found_ =
          !(before_ < 0.0)
              ? Payout{row.month, start}
              : Payout{row.month, start + row.period.length * (-before_ / (cumulative - before_))};
    }
    before_ = cumulative;
  }
  const std::optional<Payout>& Found() const { return found_; }

 private:
  double before_;
  std::optional<Payout> found_;
};

// Calls visit(i, discounted month) for every month at one rate.
template <typename Visit>
void WalkDiscounted(const CashFlow& flow, double ratePercent, Compounding compounding,
                    DiscountTiming timing, Visit&& visit) {
  MonthFactors factors(flow, ratePercent, compounding, timing);
  double cumulative = 0.0;
  for (std::size_t i = 0; i < flow.months.size(); ++i) {
    DiscountedMonth d;
    d.factor = factors.Next();
    d.ncf = d.factor * NcfAfterAsOf(flow, i);
    // The as-of capital is charged undiscounted, at time 0, inside month 1's cumulative.
    if (i == 0) d.ncf -= flow.capitalAtAsOf;
    cumulative += d.ncf;
    d.cumulative = cumulative;
    visit(i, d);
  }
}

// PV(NCF) at a valid rate: the discounted cumulative after the last month,
// -capitalAtAsOf without months.
double PresentValueAt(const CashFlow& flow, double ratePercent, Compounding compounding, DiscountTiming timing) {
  // With no months the walk never runs and the present value is the negated as-of capital alone.
  double pv = -flow.capitalAtAsOf;
  WalkDiscounted(flow, ratePercent, compounding, timing, [&](std::size_t, const DiscountedMonth& d) { pv = d.cumulative; });
  return pv;
}

}  // namespace

Result<double> PresentValue(const CashFlow& flow, double ratePercent, Compounding compounding,
                            DiscountTiming timing) {
  if (!IsValidDiscountRate(ratePercent)) return EconomicsError::kInvalidDiscountRate;
  return PresentValueAt(flow, ratePercent, compounding, timing);
}

Result<std::vector<DiscountedMonth>> DiscountCashFlow(const CashFlow& flow, double ratePercent,
                                                      Compounding compounding,
                                                      DiscountTiming timing) {
  if (!IsValidDiscountRate(ratePercent)) return EconomicsError::kInvalidDiscountRate;
  std::vector<DiscountedMonth> discounted(flow.months.size());
  WalkDiscounted(flow, ratePercent, compounding, timing,
                 [&](std::size_t i, const DiscountedMonth& d) { discounted[i] = d; });
  return discounted;
}

Result<EconomicSummary> Summarize(const CashFlow& flow, const Discounting& discounting) {
  // Every rate is checked before any work, so one bad rate yields only the error.
  for (double rate : discounting.ratesPercent) {
    if (!IsValidDiscountRate(rate)) return EconomicsError::kInvalidDiscountRate;
  }
  EconomicSummary s;
  s.limitMonth = flow.LimitMonth();
  s.limitDate = flow.LimitDate();
  s.uneconomic = flow.uneconomic;
  PayoutFinder payout(-flow.capitalAtAsOf);
  for (const CashFlowMonth& row : flow.months) {
    s.grossOil += row.grossOil;
    s.grossGas += row.grossGas;
    s.grossWater += row.grossWater;
    s.netOil += row.netOil;
    s.netGas += row.netGas;
    s.oilRevenue += row.oilRevenue;
    s.gasRevenue += row.gasRevenue;
    s.oilSeverance += row.oilSeverance;
    s.gasSeverance += row.gasSeverance;
    s.adValorem += row.adValorem;
    s.opex += row.opex;
    s.noi += row.noi;
    s.capital += row.capital;
    s.abandonment += row.abandonment;
    s.ncf += row.ncf;
    payout.Add(row, row.cumulativeNcf);
  }
  s.revenue = s.oilRevenue + s.gasRevenue;
  s.severance = s.oilSeverance + s.gasSeverance;
  s.payout = payout.Found();

  for (std::size_t r = 0; r < discounting.ratesPercent.size(); ++r) {
    if (r > 0) {
      s.pv.push_back(PresentValueAt(flow, discounting.ratesPercent[r], discounting.compounding, discounting.timing));
      continue;
    }
    double pv = -flow.capitalAtAsOf;
    // The first rate: also the discounted payout, PV(NOI) and PV(capital),
    // the capital on the as-of date undiscounted.
    PayoutFinder discountedPayout(-flow.capitalAtAsOf);
    // PV(capital) starts from the as-of capital at factor 1; the profitability index stays unset
    // when it sums to exactly zero.
    double pvNoi = 0.0, pvCapital = flow.capitalAtAsOf;
    WalkDiscounted(flow, discounting.ratesPercent[0], discounting.compounding, discounting.timing,
                   [&](std::size_t i, const DiscountedMonth& d) {
                     pv = d.cumulative;
                     discountedPayout.Add(flow.months[i], d.cumulative);
                     pvNoi += d.factor * flow.months[i].noi;
                     pvCapital += d.factor * CapitalAfterAsOf(flow, i);
                   });
    s.pv.push_back(pv);
    s.discountedPayout = discountedPayout.Found();
    if (pvCapital != 0.0) s.profitabilityIndex = pvNoi / pvCapital;
  }

  std::vector<TimedAmount> amounts;
  amounts.reserve(flow.months.size() + 1);
  // The as-of capital enters at time 0 and is dropped there when zero; the months follow at the
  // same discount times as the present values.
  amounts.push_back({0.0, -flow.capitalAtAsOf});
  for (std::size_t i = 0; i < flow.months.size(); ++i) {
    amounts.push_back(
        {DiscountTime(flow.months[i].period, discounting.timing), NcfAfterAsOf(flow, i)});
  }
  s.irr = InternalRateOfReturn(amounts);
  return s;
}

}  // namespace declfit::economics
