#include "declfit/economics/summary.h"

namespace declfit::economics {
namespace {

// The first month whose cumulative is >= 0 and its interpolated time;
// cumulative[i] is the cumulative at the end of month i + 1, start the
// cumulative at the as-of date.
std::optional<Payout> FindPayout(const CashFlow& flow, double start,
                                 const std::vector<double>& cumulative) {
  double before = start;
  for (std::size_t i = 0; i < cumulative.size(); ++i) {
    if (cumulative[i] >= 0.0) {
      const EconomicMonth& period = flow.months[i].period;
      const double monthStart = period.endTime - period.length;
      if (!(before < 0.0)) return Payout{i + 1, monthStart};
      return Payout{i + 1, monthStart + period.length * (-before / (cumulative[i] - before))};
    }
    before = cumulative[i];
  }
  return std::nullopt;
}

// Month i + 1's capital without the part dated on the as-of date (which is
// at time 0).
double CapitalAfterAsOf(const CashFlow& flow, std::size_t i) {
  const CashFlowMonth& row = flow.months[i];
  return i == 0 ? row.capital - flow.capitalAtAsOf : row.capital;
}

// Month i + 1's NCF without the capital dated on the as-of date.
double NcfAfterAsOf(const CashFlow& flow, std::size_t i) {
  const CashFlowMonth& row = flow.months[i];
  return i == 0 ? (row.noi - CapitalAfterAsOf(flow, 0)) - row.abandonment : row.ncf;
}

}  // namespace

Result<std::vector<DiscountedMonth>> DiscountCashFlow(const CashFlow& flow, double ratePercent,
                                                      Compounding compounding, DiscountTiming timing) {
  if (!IsValidDiscountRate(ratePercent)) return EconomicsError::kInvalidDiscountRate;
  std::vector<DiscountedMonth> discounted(flow.months.size());
  double cumulative = 0.0;
  for (std::size_t i = 0; i < flow.months.size(); ++i) {
    const CashFlowMonth& row = flow.months[i];
    DiscountedMonth& d = discounted[i];
    d.factor = DiscountFactor(ratePercent, compounding, DiscountTime(row.period, timing));
    d.ncf = d.factor * NcfAfterAsOf(flow, i);
    if (i == 0) d.ncf -= flow.capitalAtAsOf;
    cumulative += d.ncf;
    d.cumulative = cumulative;
  }
  return discounted;
}

Result<EconomicSummary> Summarize(const CashFlow& flow, const Discounting& discounting) {
  for (double rate : discounting.ratesPercent) {
    if (!IsValidDiscountRate(rate)) return EconomicsError::kInvalidDiscountRate;
  }
  EconomicSummary s;
  s.limitMonth = flow.LimitMonth();
  s.limitDate = flow.LimitDate();
  s.uneconomic = flow.uneconomic;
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
  }
  s.revenue = s.oilRevenue + s.gasRevenue;
  s.severance = s.oilSeverance + s.gasSeverance;

  std::vector<double> cumulative(flow.months.size());
  for (std::size_t i = 0; i < flow.months.size(); ++i) cumulative[i] = flow.months[i].cumulativeNcf;
  s.payout = FindPayout(flow, -flow.capitalAtAsOf, cumulative);

  for (std::size_t r = 0; r < discounting.ratesPercent.size(); ++r) {
    const std::vector<DiscountedMonth> discounted =
        DiscountCashFlow(flow, discounting.ratesPercent[r], discounting.compounding, discounting.timing)
            .value();
    s.pv.push_back(discounted.empty() ? -flow.capitalAtAsOf : discounted.back().cumulative);
    if (r > 0) continue;
    for (std::size_t i = 0; i < discounted.size(); ++i) cumulative[i] = discounted[i].cumulative;
    s.discountedPayout = FindPayout(flow, -flow.capitalAtAsOf, cumulative);
    // PV(NOI) and PV(capital), the capital on the as-of date undiscounted.
    double pvNoi = 0.0, pvCapital = flow.capitalAtAsOf;
    for (std::size_t i = 0; i < discounted.size(); ++i) {
      pvNoi += discounted[i].factor * flow.months[i].noi;
      pvCapital += discounted[i].factor * CapitalAfterAsOf(flow, i);
    }
    if (pvCapital != 0.0) s.profitabilityIndex = pvNoi / pvCapital;
  }

  std::vector<TimedAmount> amounts;
  amounts.reserve(flow.months.size() + 1);
  amounts.push_back({0.0, -flow.capitalAtAsOf});
  for (std::size_t i = 0; i < flow.months.size(); ++i) {
    amounts.push_back({DiscountTime(flow.months[i].period, discounting.timing),
                       NcfAfterAsOf(flow, i)});
  }
  s.irr = InternalRateOfReturn(amounts);
  return s;
}

}  // namespace declfit::economics
