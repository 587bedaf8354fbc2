// One well's monthly cash flow from its gross monthly volumes and its
// economic terms, cut at its economic limit.
//
// Each month m = 1..N (calendar_months.h), in this order, with WI and NRI
// the working and net revenue interests and every operation in the order
// written (the parentheses are the order of evaluation):
//   net volume      netOil = grossOil * NRI, netGas = grossGas * NRI
//   sold volume     sold = net * shrink, times the heat value for a price
//                   per MMBtu (sold = (net * shrink) * heatValue)
//   price           the product's price of the month (prices.h MonthlyPrices:
//                   deck or flat, escalated, differentials in order)
//   revenue         sold * price, per product; revenue = oil + gas
//   severance       max(revenue, 0) * (percent / 100) + (net * shrink) *
//                   perUnit, per product: a product whose revenue is
//                   negative (negative prices happen) pays no percentage
//                   severance, and the tax per unit is on the sold volume
//   ad valorem      max(base, 0) * (percent / 100), base = revenue -
//                   severance (kRevenueAfterSeverance, the default) or
//                   revenue (kRevenue): a tax is never negative
//   operating cost  ((fixed_m * WI) * length + (grossOil * WI) * perOil_m)
//                   + ((grossGas * WI) * perGas_m + (grossWater * WI) * perWater_m)
//                   where x_m is the cost escalated by m - 1 months with its
//                   own escalation and cap (prices.h; the factors from
//                   monthly_growth.h) and length is
//                   the month's length in months (a first month that starts
//                   mid-month pays its share of the fixed cost)
//   NOI             ((revenue - severance) - adValorem) - opex
// The economic limit L is then found on NOI (operating cost in, capital and
// abandonment out; LimitRule), within the life cap, and months after L are
// dropped, volumes and money alike. Then, for the months kept:
//   capital         the sum of amount * WI over the capital dated in the
//                   month, in the order given (capital dated after month L
//                   is dropped with it)
//   abandonment     abandonment * WI in month L
//   NCF             (NOI - capital) - abandonment; cumulative NCF the running
//                   sum in month order.
// A well whose limit is 0 (never economic) has no months: no volumes, no
// money, no abandonment; its reason says why.
//
// Halving both interests halves every net volume and money column exactly:
// each is a product with an interest among its factors, or sums and
// differences of such, and halving a factor of a product halves the rounded
// product exactly in binary floating point (barring underflow). So the
// limit, the rate of return and the payout are the same bits.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "declfit/economics/calendar_months.h"
#include "declfit/economics/economics_error.h"
#include "declfit/economics/terms.h"

namespace declfit::economics {

// How the economic limit is found on the monthly NOI of months 1..N.
enum class LimitRule {
  // The month where the cumulative NOI is greatest (the first such month),
  // and 0 when it is never above 0. The default: the life that earns most.
  kMaxCumulative,
  // The month before the first month whose NOI is negative (N when none is):
  // the life ends where the well first loses money.
  kFirstNegative,
  // The last month whose NOI is positive (0 when none is): every loss
  // before a later profit is carried.
  kLastPositive,
};

struct LimitSettings {
  LimitRule rule = LimitRule::kMaxCumulative;
  int maxLifeYears = 50;  // the life cap: months 1 to 12 * maxLifeYears at most
};

// The number of months the life cap allows, 12 * maxLifeYears: the number of
// months of volumes to compute (calendar_months.h EconomicMonths).
std::size_t MaxLifeMonths(const LimitSettings& limit);

// The limit month L in 0..noi.size() of the rule on monthly NOI (noi[0] is
// month 1). The cumulative of kMaxCumulative is the running sum in month
// order.
std::size_t EconomicLimitMonth(std::span<const double> noi, LimitRule rule);

// Why a well has no economic life (L = 0), and its message.
enum class NoEconomicLife {
  // No month to evaluate: no volumes were given.
  // "not economic: no forecast months to evaluate"
  kNoMonths,
  // kMaxCumulative: the cumulative NOI is never above 0.
  // "not economic: the cumulative operating income is never positive"
  kCumulativeNeverPositive,
  // kFirstNegative: month 1's NOI is negative.
  // "not economic: the first month's operating income is negative"
  kFirstMonthNegative,
  // kLastPositive: no month has a positive NOI.
  // "not economic: no month has a positive operating income"
  kNoPositiveMonth,
  // A roll-up none of whose wells has an economic month.
  // "not economic: no well of the group has an economic month"
  kNoEconomicWell,
};

const char* ReasonMessage(NoEconomicLife reason);

// Gross (8/8ths) monthly volumes from the as-of date, entry i for month
// i + 1 (calendar_months.h: month 1 may be a part of a month). A product
// without volumes may be left empty; the others must have one length N.
// Months beyond N are not evaluated: give every month up to the life cap,
// zeros after a forecast's end, so that the fixed cost of a well that no
// longer produces is seen by the limit.
struct WellVolumes {
  std::vector<double> oil;
  std::vector<double> gas;
  std::vector<double> water;
};

// One month of the cash flow. Money is the owner's share (the interests
// applied); gross volumes are 8/8ths, net volumes the owner's.
struct CashFlowMonth {
  std::size_t month = 0;  // 1-based
  EconomicMonth period;
  double grossOil = 0.0, grossGas = 0.0, grossWater = 0.0;
  double netOil = 0.0, netGas = 0.0;
  // The month's price per unit of sold volume (per MMBtu for such a price);
  // NaN in a roll-up, which has no single price.
  double oilPrice = 0.0, gasPrice = 0.0;
  double oilRevenue = 0.0, gasRevenue = 0.0;
  double oilSeverance = 0.0, gasSeverance = 0.0;
  double adValorem = 0.0;
  double opex = 0.0;
  double noi = 0.0;
  double capital = 0.0;
  double abandonment = 0.0;
  double ncf = 0.0;
  double cumulativeNcf = 0.0;

  double Revenue() const { return oilRevenue + gasRevenue; }
  double Severance() const { return oilSeverance + gasSeverance; }
};

// A well's (or a roll-up's) cash flow up to its economic limit.
struct CashFlow {
  std::chrono::year_month_day asOf;
  std::vector<CashFlowMonth> months;  // months 1..L, L = the limit month
  // The part of month 1's capital dated on the as-of date itself: at time 0,
  // never discounted, and already spent when month 1 starts (payout).
  double capitalAtAsOf = 0.0;
  std::optional<NoEconomicLife> uneconomic;  // set exactly when L = 0

  // L, also the economic life in months (month 1 counted whole).
  std::size_t LimitMonth() const { return months.size(); }
  // The end of month L, the first day after the economic life (the as-of
  // date when L = 0): calendar_months.h EndOfMonths.
  std::chrono::year_month_day LimitDate() const;
};

// The cash flow of a well from `asOf`: the months of `gross` up to the life
// cap, cut at the limit of `limit.rule`. Errors: kInvalidAsOfDate;
// kInvalidLifeCap; those of CheckTerms; kInvalidVolume,
// kVolumeLengthsDiffer; kCapitalBeforeAsOf; kMissingPriceMonth (a deck that
// starts after the as-of date, checked when there is a month to price);
// kMoneyOverflow.
//
// `storage`, when given, is a cash flow no longer needed whose memory the
// result takes over (its contents are discarded). A caller that evaluates
// well after well passes its last one back in with std::move. Fifty years of
// months are about 115 KiB; with the well's other vectors the freed top of
// glibc's heap can pass M_TRIM_THRESHOLD (128 KiB by default), be given back
// to the system, and be faulted in anew at the next well (bench/
// economics_bench.cpp WellEconomics, reuse:0 against reuse:1).
Result<CashFlow> ComputeCashFlow(std::chrono::year_month_day asOf, const WellVolumes& gross,
                                 const EconomicTerms& terms, const LimitSettings& limit = {},
                                 CashFlow storage = {});

// The same, for a caller that has made the months of the as-of date's
// sequence already (MonthSequence from `asOf`, to price its volumes):
// `months` holds at least the months of `gross` that the life cap keeps.
Result<CashFlow> ComputeCashFlow(std::chrono::year_month_day asOf, std::span<const EconomicMonth> months,
                                 const WellVolumes& gross, const EconomicTerms& terms, const LimitSettings& limit,
                                 CashFlow storage = {});

}  // namespace declfit::economics
