/*
 * Validates a well's economic terms and builds a flat-priced copy of them. CheckTerms checks the
 * fields in a fixed order and returns the first error it finds, or nothing when every check
 * passes. WithAveragePrices averages twelve prices for each product, then changes only the price
 * and escalation fields of a copy.
 */
#include "declfit/economics/terms.h"

#include <cmath>

namespace declfit::economics {
namespace {

// NaN fails both comparisons, so it is rejected.
bool InUnitInterval(double x) { return x >= 0.0 && x <= 1.0; }
bool IsNonNegativeFinite(double x) { return std::isfinite(x) && x >= 0.0; }

std::optional<EconomicsError> CheckCost(const OperatingCost& cost) {
  // The amount is checked before its escalation, so a cost bad in both reports
  // kInvalidOperatingCost.
  if (!IsNonNegativeFinite(cost.amount)) return EconomicsError::kInvalidOperatingCost;
  if (!IsValidEscalation(cost.escalation)) return EconomicsError::kInvalidEscalation;
  return std::nullopt;
}

}  // namespace

std::optional<EconomicsError> CheckTerms(const EconomicTerms& terms) {
  if (!InUnitInterval(terms.workingInterest)) return EconomicsError::kInvalidWorkingInterest;
  if (!InUnitInterval(terms.netRevenueInterest)) return EconomicsError::kInvalidRevenueInterest;
  // Both prices are checked before any shrink, so a bad gas price is reported ahead of a bad oil
  // shrink.
  for (const ProductTerms* product : {&terms.oil, &terms.gas}) {
    if (auto error = CheckPrice(product->price)) return error;
  }
  for (const ProductTerms* product : {&terms.oil, &terms.gas}) {
    if (!IsNonNegativeFinite(product->shrink)) return EconomicsError::kInvalidShrink;
    // Strictly positive: 0 fails, and the negated comparison also rejects NaN.
    if (!std::isfinite(product->heatValue) || !(product->heatValue > 0.0)) {
      return EconomicsError::kInvalidHeatValue;
    }
  }
  for (double percent :
       {terms.oil.severancePercent, terms.gas.severancePercent, terms.adValoremPercent}) {
    // The upper bound rejects +infinity as well.
    if (!(percent >= 0.0 && percent <= 100.0)) return EconomicsError::kInvalidTaxPercent;
  }
  for (double perUnit : {terms.oil.severancePerUnit, terms.gas.severancePerUnit}) {
    if (!IsNonNegativeFinite(perUnit)) return EconomicsError::kInvalidTaxPerUnit;
  }
  for (const OperatingCost* cost :
       {&terms.fixedPerMonth, &terms.perOilUnit, &terms.perGasUnit, &terms.perWaterUnit}) {
    if (auto error = CheckCost(*cost)) return error;
  }
  for (const DatedAmount& capital : terms.capital) {
    // ok() rejects a date that is not a real calendar day; an empty capital list passes.
    if (!capital.date.ok() || !IsNonNegativeFinite(capital.amount)) {
      return EconomicsError::kInvalidCapital;
    }
  }
  if (!IsNonNegativeFinite(terms.abandonment)) return EconomicsError::kInvalidAbandonment;
  return std::nullopt;
}

Result<EconomicTerms> WithAveragePrices(const EconomicTerms& terms,
                                        std::span<const double> oilFirstOfMonthPrices,
                                        std::span<const double> gasFirstOfMonthPrices) {
  const Result<double> oil = AverageOfTwelvePrices(oilFirstOfMonthPrices);
  // The gas average is taken only after the oil one succeeds, so an oil error is reported first.
  if (!oil) return oil.error();
  const Result<double> gas = AverageOfTwelvePrices(gasFirstOfMonthPrices);
  if (!gas) return gas.error();
  EconomicTerms averaged = terms;
  for (auto [product, price] :
       {std::pair{&averaged.oil, oil.value()}, std::pair{&averaged.gas, gas.value()}}) {
    product->price.flat = price;
    product->price.deck.clear();
    // Only flat, deck and escalation change; the other price fields, shrink and heat value carry
    // over.
    product->price.escalation = {};
  }
  for (OperatingCost* cost : {&averaged.fixedPerMonth, &averaged.perOilUnit, &averaged.perGasUnit,
                              &averaged.perWaterUnit}) {
    cost->escalation = {};
  }
  return averaged;
}

}  // namespace declfit::economics
