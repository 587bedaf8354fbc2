/*
 * Gives each economics error its fixed one-line message as a string literal, so a caller can print
 * the reason without allocating.
 */
#include "declfit/economics/economics_error.h"

namespace declfit::economics {

const char* ErrorMessage(EconomicsError error) {
  // Every enumerator has a case that returns, and each text must match the message quoted beside
  // its value in the header, which callers may print.
  switch (error) {
    case EconomicsError::kInvalidAsOfDate:
      // One message covers both an impossible calendar day and a year outside 1 to 9999.
      return "the as-of date must be a valid date of the years 1 to 9999";
    case EconomicsError::kInvalidWorkingInterest:
      return "the working interest must be in [0, 1]";
    case EconomicsError::kInvalidRevenueInterest:
      return "the net revenue interest must be in [0, 1]";
    case EconomicsError::kInvalidPrice:
      return "a price must be finite";
    case EconomicsError::kInvalidPriceDeck:
      return "the dates of a price deck must be valid and strictly increasing";
    case EconomicsError::kMissingPriceMonth:
      // The deck is only compared with the months when there is a month to price: an empty month
      // span yields no prices and no error.
      return "the price deck starts after the as-of date: the first month has no price";
    case EconomicsError::kInvalidEscalation:
      return "an escalation must be finite and above -100 % a year, and its cap finite";
    case EconomicsError::kInvalidDifferential:
      return "a price differential must be finite";
    case EconomicsError::kInvalidShrink:
      return "the shrink must be finite and not negative";
    case EconomicsError::kInvalidHeatValue:
      return "the heat value must be positive and finite";
    case EconomicsError::kInvalidTaxPercent:
      return "a tax percentage must be in [0, 100]";
    case EconomicsError::kInvalidTaxPerUnit:
      return "a tax per unit must be finite and not negative";
    case EconomicsError::kInvalidOperatingCost:
      return "an operating cost must be finite and not negative";
    case EconomicsError::kInvalidCapital:
      // One message serves a bad amount and a bad date alike.
      return "a capital cost must be finite, not negative and validly dated";
    case EconomicsError::kCapitalBeforeAsOf:
      return "a capital cost is dated before the as-of date";
    case EconomicsError::kInvalidAbandonment:
      return "the abandonment cost must be finite and not negative";
    case EconomicsError::kInvalidVolume:
      return "a monthly volume must be finite and not negative";
    case EconomicsError::kVolumeLengthsDiffer:
      return "the products' monthly volumes must cover the same number of months";
    case EconomicsError::kInvalidLifeCap:
      return "the life cap must be from 1 to 1000 years";
    case EconomicsError::kInvalidDiscountRate:
      // The same bound keeps every discount factor positive, since the log of the rate stays
      // finite.
      return "a discount rate must be finite and above -100 %";
    case EconomicsError::kNotTwelvePrices:
      return "the average price needs exactly twelve finite first-of-month prices";
    case EconomicsError::kAsOfDatesDiffer:
      return "the cash flows of a roll-up must start at one as-of date";
    case EconomicsError::kMoneyOverflow:
      return "a money column of the cash flow is beyond the range of a double";
  }
  // Reached only by a value outside the enumeration, such as an integer cast to it; the result is
  // still a string literal, never null.
  return "unknown economics error";
}

}  // namespace declfit::economics
