/*
 * Builds a well's monthly cash flow from gross volumes and economic terms. Compute validates
 * everything first, then walks the months in order, pulling each period, price and escalated cost
 * from sequences that advance once per month, and computes revenue, severance, ad valorem,
 * operating cost and NOI. A limit rule then cuts the months, and only the kept months get capital,
 * abandonment and net cash flow. The two ComputeCashFlow overloads differ only in where the
 * periods come from.
 */
#include "declfit/economics/cash_flow.h"

#include <algorithm>
#include <cmath>

#include "declfit/economics/monthly_growth.h"
#include "declfit/economics/prices.h"

namespace declfit::economics {
namespace {

// The largest accepted maxLifeYears; through MaxLifeMonths it caps a flow at 12000 months.
constexpr int kLargestLifeCap = 1000;

// Empty products are skipped; every other product must share one length, which becomes `months`,
// and hold finite non-negative volumes. With all three empty, months stays 0.
std::optional<EconomicsError> CheckVolumes(const WellVolumes& gross, std::size_t& months) {
  months = 0;
  for (const std::vector<double>* product : {&gross.oil, &gross.gas, &gross.water}) {
    if (product->empty()) continue;
    if (months != 0 && product->size() != months) return EconomicsError::kVolumeLengthsDiffer;
    months = product->size();
    for (double v : *product) {
      if (!std::isfinite(v) || v < 0.0) return EconomicsError::kInvalidVolume;
    }
  }
  return std::nullopt;
}

double At(const std::vector<double>& volumes, std::size_t i) {
  // An empty product counts as zero volume in every month, so a gas-only well needs no oil vector.
  return volumes.empty() ? 0.0 : volumes[i];
}

// The product's sold volume, revenue and severance of one month.
struct Sale {
  double revenue;
  double severance;
};

// A product's terms as each month's sale uses them: its severance rate as a
// fraction, divided once rather than month by month (the same double).
struct SaleTerms {
  explicit SaleTerms(const ProductTerms& p)
      : shrink(p.shrink),
        heatValue(p.price.unit == PriceUnit::kPerMMBtu ? std::optional<double>(p.heatValue) : std::nullopt),
        severanceFraction(p.severancePercent / 100.0),
        severancePerUnit(p.severancePerUnit) {}
  double shrink;
  std::optional<double> heatValue;  // a price per MMBtu
  double severanceFraction;
  double severancePerUnit;
};

// Shrink applies to the net volume, and the heat value only to MMBtu prices; the percentage is
// taken on positive revenue only. Net 100, shrink 0.9, price 50, 5 % and 0.1 per unit: revenue
// 4500, severance 225 + 9 = 234.
Sale SellProduct(const SaleTerms& product, double net, double price) {
  const double shrunk = net * product.shrink;
  const double sold = product.heatValue ? shrunk * *product.heatValue : shrunk;
  const double revenue = sold * price;
  const double severance = std::max(revenue, 0.0) * product.severanceFraction + shrunk * product.severancePerUnit;
  return {revenue, severance};
}

// A cost's escalated amount month after month, from month 1.
class CostSeries {
 public:
  explicit CostSeries(const OperatingCost& cost)
      : cost_(cost),
        growth_(MonthlyEscalationLog(cost.escalation.percentPerYear)),
        flat_(cost.escalation.percentPerYear == 0.0) {}
  // Without escalation every month's cost is the amount (amount x 1, as
  // the growth gives it, never capped).
  double Next() {
    return flat_ ? cost_.amount : CapEscalation(cost_.amount, cost_.amount * growth_.Next(), cost_.escalation);
  }

 private:
  const OperatingCost& cost_;
  MonthlyGrowth growth_;
  bool flat_;
};

// The limit month of `rule` on the n months' NOI, noiAt(i) for month i + 1.
template <typename NoiAt>
std::size_t LimitMonth(std::size_t n, NoiAt&& noiAt, LimitRule rule) {
  switch (rule) {
    case LimitRule::kMaxCumulative: {
      // The month count with the highest running NOI sum; the strict comparison keeps the earliest
      // of equal peaks. NOI 5, -2, 4, -10 sums to 5, 3, 7, -3, giving 3 months.
      std::size_t best = 0;
      double bestSum = 0.0, sum = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        sum += noiAt(i);
        if (sum > bestSum) {
          bestSum = sum;
          best = i + 1;
        }
      }
      return best;
    }
    case LimitRule::kFirstNegative: {
      // Months before the first negative NOI; a zero month is kept.
      std::size_t i = 0;
      while (i < n && !(noiAt(i) < 0.0)) ++i;
      return i;
    }
    case LimitRule::kLastPositive: {
      // Counts back past trailing months whose NOI is not positive, so zeros at the end are
      // dropped.
      std::size_t i = n;
      while (i > 0 && !(noiAt(i - 1) > 0.0)) --i;
      return i;
    }
  }
  return 0;
}

}  // namespace

std::size_t MaxLifeMonths(const LimitSettings& limit) {
  return limit.maxLifeYears < 1 ? 0 : 12 * static_cast<std::size_t>(limit.maxLifeYears);
}

std::size_t EconomicLimitMonth(std::span<const double> noi, LimitRule rule) {
  return LimitMonth(
      noi.size(), [&](std::size_t i) { return noi[i]; }, rule);
}

const char* ReasonMessage(NoEconomicLife reason) {
  switch (reason) {
    case NoEconomicLife::kNoMonths:
      return "not economic: no forecast months to evaluate";
    case NoEconomicLife::kCumulativeNeverPositive:
      return "not economic: the cumulative operating income is never positive";
    case NoEconomicLife::kFirstMonthNegative:
      return "not economic: the first month's operating income is negative";
    case NoEconomicLife::kNoPositiveMonth:
      return "not economic: no month has a positive operating income";
    case NoEconomicLife::kNoEconomicWell:
      return "not economic: no well of the group has an economic month";
  }
  return "not economic";
}

std::chrono::year_month_day CashFlow::LimitDate() const { return EndOfMonths(asOf, LimitMonth()); }

namespace {

// ComputeCashFlow with the i-th month (0-based) from `period(i)`, called
// once for each i in order.
template <typename Period>
Result<CashFlow> Compute(std::chrono::year_month_day asOf, Period&& period, const WellVolumes& gross,
                         const EconomicTerms& terms, const LimitSettings& limit, CashFlow storage,
                         std::optional<std::size_t> monthsGiven) {
  if (!IsValidAsOfDate(asOf)) return EconomicsError::kInvalidAsOfDate;
  if (limit.maxLifeYears < 1 || limit.maxLifeYears > kLargestLifeCap) {
    return EconomicsError::kInvalidLifeCap;
  }
  if (auto error = CheckTerms(terms)) return *error;
  std::size_t given = 0;
  if (auto error = CheckVolumes(gross, given)) return *error;
  // The life cap can shorten the volumes but never lengthen them: 30 years of volumes with a
  // 10-year cap gives 120 months.
  const std::size_t count = std::min(given, MaxLifeMonths(limit));
  if (monthsGiven && *monthsGiven < count) return EconomicsError::kVolumeLengthsDiffer;
  const std::chrono::sys_days asOfDay{asOf};
  for (const DatedAmount& capital : terms.capital) {
    // Capital dated before the as-of date is an error, not dropped.
    if (std::chrono::sys_days{capital.date} < asOfDay) return EconomicsError::kCapitalBeforeAsOf;
  }

  const double wi = terms.workingInterest;
  const double nri = terms.netRevenueInterest;
  CashFlow flow = std::move(storage);
  flow.asOf = asOf;
  flow.capitalAtAsOf = 0.0;
  flow.uneconomic.reset();
  flow.months.clear();
  flow.months.reserve(count);
  PriceSequence oilPrices(terms.oil.price), gasPrices(terms.gas.price);
  const SaleTerms oilSale(terms.oil), gasSale(terms.gas);
  const double adValoremFraction = terms.adValoremPercent / 100.0;
  CostSeries fixed(terms.fixedPerMonth), perOil(terms.perOilUnit), perGas(terms.perGasUnit),
      perWater(terms.perWaterUnit);
  for (std::size_t i = 0; i < count; ++i) {
    CashFlowMonth& row = flow.months.emplace_back();
    row.month = i + 1;
    row.period = period(i);
    const std::optional<double> oilPrice = oilPrices.Next(row.period);
    const std::optional<double> gasPrice = gasPrices.Next(row.period);
    // Prices are needed for every month up to count, before the limit is known, so a short price
    // list fails even for a well that would end sooner.
    if (!oilPrice || !gasPrice) return EconomicsError::kMissingPriceMonth;
    row.grossOil = At(gross.oil, i);
    row.grossGas = At(gross.gas, i);
    row.grossWater = At(gross.water, i);
    row.netOil = row.grossOil * nri;
    row.netGas = row.grossGas * nri;
    row.oilPrice = *oilPrice;
    row.gasPrice = *gasPrice;
    const Sale oil = SellProduct(oilSale, row.netOil, row.oilPrice);
    const Sale gas = SellProduct(gasSale, row.netGas, row.gasPrice);
    row.oilRevenue = oil.revenue;
    row.gasRevenue = gas.revenue;
    row.oilSeverance = oil.severance;
    row.gasSeverance = gas.severance;
    const double revenue = row.Revenue();
    const double severance = row.Severance();
    const double base = terms.adValoremBase == AdValoremBase::kRevenueAfterSeverance
                            ? revenue - severance
                            : revenue;
    // A negative base pays no ad valorem rather than earning a credit.
    row.adValorem = std::max(base, 0.0) * adValoremFraction;
    const double fixedCost = fixed.Next(), oilCost = perOil.Next(), gasCost = perGas.Next(),
                 waterCost = perWater.Next();
    // The fixed cost is prorated by the month's length, so month 1 from January 15 bears about
    // 0.548 of it; per-unit costs apply to gross volumes times the working interest.
    row.opex = ((fixedCost * wi) * row.period.length + (row.grossOil * wi) * oilCost) +
               ((row.grossGas * wi) * gasCost + (row.grossWater * wi) * waterCost);
    row.noi = ((revenue - severance) - row.adValorem) - row.opex;
    // Checked each month so that no NaN or infinity reaches the limit rule's comparisons.
    if (!std::isfinite(row.noi)) return EconomicsError::kMoneyOverflow;
  }

  const std::size_t limitMonth = LimitMonth(
      count, [&](std::size_t i) { return flow.months[i].noi; }, limit.rule);
  // Drops the months after the limit; the rest keep their positions, so row i is still month i +
  // 1.
  flow.months.resize(limitMonth);
  if (limitMonth == 0) {
    // An uneconomic well is a successful result with no months and a reason, not an error; count 0
    // outranks the rule's own reason.
    flow.uneconomic =
        count == 0                                ? NoEconomicLife::kNoMonths
        : limit.rule == LimitRule::kMaxCumulative ? NoEconomicLife::kCumulativeNeverPositive
        : limit.rule == LimitRule::kFirstNegative ? NoEconomicLife::kFirstMonthNegative
                                                  : NoEconomicLife::kNoPositiveMonth;
    return flow;
  }
  // Capital in the month that holds its date; months end on the first day of
  // the next, so a month holds the dates before its end.
  for (const DatedAmount& capital : terms.capital) {
    const double day = static_cast<double>((std::chrono::sys_days{capital.date} - asOfDay).count());
    // Finds the first month whose end lies after the day. From 2024-01-15, capital on 2024-02-01
    // is day 17; month 1 ends at 17, so the capital lands in month 2.
    const auto month =
        std::upper_bound(flow.months.begin(), flow.months.end(), day,
                         [](double d, const CashFlowMonth& row) { return d < row.period.endDay; });
    if (month == flow.months.end()) continue;  // after the limit
    const double amount = capital.amount * wi;
    month->capital += amount;
    // Capital on the as-of day stays in month 1 and is also totalled separately.
    if (day == 0.0) flow.capitalAtAsOf += amount;
  }
  // Abandonment lands in the last kept month; limitMonth > 0 here, so back() exists.
  flow.months.back().abandonment = terms.abandonment * wi;
  double cumulative = 0.0;
  for (CashFlowMonth& row : flow.months) {
    row.ncf = (row.noi - row.capital) - row.abandonment;
    cumulative += row.ncf;
    row.cumulativeNcf = cumulative;
    // Capital and the running sum appear only here, so the overflow check is repeated on the kept
    // months.
    if (!std::isfinite(row.Revenue()) || !std::isfinite(row.Severance()) ||
        !std::isfinite(row.capital) || !std::isfinite(cumulative)) {
      return EconomicsError::kMoneyOverflow;
    }
  }
  return flow;
}

}  // namespace

Result<CashFlow> ComputeCashFlow(std::chrono::year_month_day asOf, const WellVolumes& gross,
                                 const EconomicTerms& terms, const LimitSettings& limit, CashFlow storage) {
  // Checked before MonthSequence is built, because its constructor requires a date that
  // EconomicMonths accepts.
  if (!IsValidAsOfDate(asOf)) return EconomicsError::kInvalidAsOfDate;
  MonthSequence periods(asOf);
  return Compute(
      asOf, [&](std::size_t) { return periods.Next(); }, gross, terms, limit, std::move(storage), std::nullopt);
}

Result<CashFlow> ComputeCashFlow(std::chrono::year_month_day asOf, std::span<const EconomicMonth> months,
                                 const WellVolumes& gross, const EconomicTerms& terms, const LimitSettings& limit,
                                 CashFlow storage) {
  return Compute(
      asOf, [&](std::size_t i) { return months[i]; }, gross, terms, limit, std::move(storage), months.size());
}

}  // namespace declfit::economics
