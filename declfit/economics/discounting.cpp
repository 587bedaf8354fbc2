#include "declfit/economics/discounting.h"

#include <cmath>

namespace declfit::economics {

bool IsValidDiscountRate(double ratePercent) {
  return std::isfinite(ratePercent) && ratePercent > -100.0;
}

double DiscountFactor(double ratePercent, Compounding compounding, double months) {
  const double r = ratePercent / 100.0;
  switch (compounding) {
    case Compounding::kEffectiveAnnual: return std::exp(-((months * std::log1p(r)) / 12.0));
    case Compounding::kNominalMonthly: return std::exp(-(months * std::log1p(r / 12.0)));
    case Compounding::kContinuous: return std::exp(-((r * months) / 12.0));
  }
  return 1.0;
}

double DiscountTime(const EconomicMonth& month, DiscountTiming timing) {
  return timing == DiscountTiming::kEndOfMonth ? month.endTime : month.endTime - month.length / 2.0;
}

}  // namespace declfit::economics
