// The economic terms of one well: interests, prices, taxes, costs and
// capital. Plain data; the arithmetic that uses them is in cash_flow.h.
//
// Units: money in any one currency; volumes in the units of the forecast's
// columns (oil in bbl, gas in the gas column's unit, Mcf for example, water
// in bbl); prices and costs per unit of those, or per MMBtu for a gas price
// with PriceUnit::kPerMMBtu; percentages in percent.
//
// Every amount is the whole well's (8/8ths); the interests make the
// owner's share: revenue and the sold volumes are the owner's through the
// net revenue interest, costs and capital through the working interest.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "declfit/economics/economics_error.h"
#include "declfit/economics/prices.h"

namespace declfit::economics {

// A sold product (oil or gas): its price, what reaches the sale, and its
// severance tax.
struct ProductTerms {
  ProductPrice price;
  // The sold volume per unit of net volume (1: nothing lost; 0.9 for gas
  // that shrinks by 10 % in processing).
  double shrink = 1.0;
  // MMBtu per unit of volume, used with a price per MMBtu only.
  double heatValue = 1.0;
  double severancePercent = 0.0;  // of the product's revenue
  double severancePerUnit = 0.0;  // money per unit of sold net volume
};

// What ad valorem tax is a percentage of.
enum class AdValoremBase {
  kRevenueAfterSeverance,  // revenue - severance (the default)
  kRevenue,                // revenue
};

// An operating cost and its own escalation (from month 1).
struct OperatingCost {
  double amount = 0.0;
  Escalation escalation;
};

// A capital cost on a date (on or after the as-of date).
struct DatedAmount {
  std::chrono::year_month_day date;
  double amount = 0.0;
};

struct EconomicTerms {
  double workingInterest = 1.0;     // WI, share of costs, in [0, 1]
  double netRevenueInterest = 1.0;  // NRI, share of production and revenue, in [0, 1]
  ProductTerms oil;
  ProductTerms gas;
  double adValoremPercent = 0.0;
  AdValoremBase adValoremBase = AdValoremBase::kRevenueAfterSeverance;
  OperatingCost fixedPerMonth;  // money per well per month
  OperatingCost perOilUnit;     // money per unit of gross oil
  OperatingCost perGasUnit;     // money per unit of gross gas
  OperatingCost perWaterUnit;   // money per unit of gross water
  std::vector<DatedAmount> capital;
  double abandonment = 0.0;  // at the end of the economic life
};

// Checks every term but the capital dates against the as-of date (the cash
// flow checks those). Errors, in this order: kInvalidWorkingInterest,
// kInvalidRevenueInterest; the oil price's, then the gas price's
// (CheckPrice); kInvalidShrink, kInvalidHeatValue (oil, then gas);
// kInvalidTaxPercent, kInvalidTaxPerUnit; kInvalidOperatingCost (and
// kInvalidEscalation for a cost's escalation); kInvalidCapital;
// kInvalidAbandonment.
std::optional<EconomicsError> CheckTerms(const EconomicTerms& terms);

// The terms priced at the average of twelve first-of-month prices of each
// product (AverageOfTwelvePrices), held flat: each product's price becomes
// flat at its average with no deck and no escalation, and every operating
// cost loses its escalation. Differentials, taxes, interests, capital and
// abandonment stay. Errors: kNotTwelvePrices.
Result<EconomicTerms> WithAveragePrices(const EconomicTerms& terms,
                                        std::span<const double> oilFirstOfMonthPrices,
                                        std::span<const double> gasFirstOfMonthPrices);

}  // namespace declfit::economics
