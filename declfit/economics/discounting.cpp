/*
 * Converts an annual percent rate into a continuous rate per month, so that each discount factor
 * is one exponential, and picks the time at which each month is discounted.
 */
#include "declfit/economics/discounting.h"

#include <cmath>

namespace declfit::economics {

bool IsValidDiscountRate(double ratePercent) {
  return std::isfinite(ratePercent) && ratePercent > -100.0;
}

double MonthlyDiscountLog(double ratePercent, Compounding compounding) {
  const double r = ratePercent / 100.0;
  switch (compounding) {
    case Compounding::kEffectiveAnnual:
      return std::log1p(r) / 12.0;
    case Compounding::kNominalMonthly:
      return std::log1p(r / 12.0);
    case Compounding::kContinuous:
      return r / 12.0;
  }
  return 0.0;
}

double DiscountFactor(double ratePercent, Compounding compounding, double months) {
  return std::exp(-(months * MonthlyDiscountLog(ratePercent, compounding)));
}

double DiscountTime(const EconomicMonth& month, DiscountTiming timing) {
  // Mid-month subtracts half the month's own length: a whole month ending at 3 is discounted at
  // 2.5.
  return timing == DiscountTiming::kEndOfMonth ? month.endTime : month.endTime - month.length / 2.0;
}

}  // namespace declfit::economics
