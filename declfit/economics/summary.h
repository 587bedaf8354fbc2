// What a cash flow is worth: the per-well (or per-group) totals, present
// values, rate of return, payout and profitability index, and the
// discounted columns of the monthly table.
//
// Totals: each column summed in month order; revenue and severance are the
// oil total plus the gas total.
//
// Present value at a rate: PV = -capitalAtAsOf + sum_m df_m * x_m, where
// df_m is the discount factor at month m's discount time (discounting.h)
// and x_m month m's NCF without the capital dated on the as-of date, which
// is counted at time 0, undiscounted; summed in month order. PV(NCF) is the
// column pv<rate> (pv10 at 10 %).
//
// Payout: with C_0 = -capitalAtAsOf (the cumulative NCF at the as-of date)
// and C_m = C_0 + the NCF of months 1..m without that capital (C_m is the
// table's cumulative NCF), the payout month is the first m with C_m >= 0,
// and its fractional value, in months from the as-of date,
//   start_m + length_m * (-C_(m-1) / (C_m - C_(m-1)))   when C_(m-1) < 0,
//   start_m                                           otherwise (m = 1),
// start_m = endTime_m - length_m, the linear interpolation within the month
// (m - 1 + the fraction from a first of month). A well that spends nothing
// at the as-of date pays out at 0 when month 1's NCF is not negative. The
// discounted payout is the same on the discounted NCF at the first rate.
//
// Profitability index: PV(NOI) / PV(capital) at the first rate (abandonment
// in neither); empty without capital.
//
// Rate of return: rate_of_return.h on the amounts (0, -capitalAtAsOf) and
// (discount time of month m, NCF_m without that capital), with the timing of
// the discounting (end- or mid-month), effective annual, in percent.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "declfit/economics/cash_flow.h"
#include "declfit/economics/discounting.h"
#include "declfit/economics/economics_error.h"
#include "declfit/economics/rate_of_return.h"

namespace declfit::economics {

// The rates and conventions of discounting: annual rates in percent (the
// first is the one of the discounted payout and the profitability index).
struct Discounting {
  std::vector<double> ratesPercent{10.0};
  Compounding compounding = Compounding::kEffectiveAnnual;
  DiscountTiming timing = DiscountTiming::kEndOfMonth;
};

// The discounted columns of one month of the table, at one rate.
struct DiscountedMonth {
  double factor = 1.0;      // the month's discount factor
  double ncf = 0.0;         // df * NCF (month 1: df * (NCF + capitalAtAsOf) - capitalAtAsOf)
  double cumulative = 0.0;  // the running sum of ncf in month order
};

// The discounted columns of every month of `flow` at one rate. Errors:
// kInvalidDiscountRate.
Result<std::vector<DiscountedMonth>> DiscountCashFlow(const CashFlow& flow, double ratePercent,
                                                      Compounding compounding,
                                                      DiscountTiming timing);

struct Payout {
  std::size_t month = 0;  // the first month with a cumulative >= 0
  double months = 0.0;    // the fractional payout, in months from the as-of date
};

// The per-well (or per-group) columns.
struct EconomicSummary {
  std::size_t limitMonth = 0;  // also the life in months
  std::chrono::year_month_day limitDate;
  std::optional<NoEconomicLife> uneconomic;
  // Economic reserves: the sums of the months kept.
  double grossOil = 0.0, grossGas = 0.0, grossWater = 0.0;
  double netOil = 0.0, netGas = 0.0;
  // Money: the sums of the months kept (the owner's share).
  double oilRevenue = 0.0, gasRevenue = 0.0, revenue = 0.0;
  double oilSeverance = 0.0, gasSeverance = 0.0, severance = 0.0;
  double adValorem = 0.0;
  double opex = 0.0;
  double noi = 0.0;
  double capital = 0.0;
  double abandonment = 0.0;
  double ncf = 0.0;        // undiscounted
  std::vector<double> pv;  // PV(NCF) at each rate, in the order given
  RateOfReturn irr;
  std::optional<Payout> payout;              // empty when the cumulative NCF stays negative
  std::optional<Payout> discountedPayout;    // at the first rate; empty without a rate
  std::optional<double> profitabilityIndex;  // empty without capital or without a rate
};

// The summary of `flow` under `discounting`. Errors: kInvalidDiscountRate.
Result<EconomicSummary> Summarize(const CashFlow& flow, const Discounting& discounting);

// PV(NCF) of `flow` at one rate: the same bits as Summarize's pv at that
// rate, without its other columns, for a caller that prices many cash flows
// and needs no more (the ranges of resampled refits). Errors:
// kInvalidDiscountRate.
Result<double> PresentValue(const CashFlow& flow, double ratePercent, Compounding compounding,
                            DiscountTiming timing);

}  // namespace declfit::economics
