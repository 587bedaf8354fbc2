// Why a cash flow cannot be computed, and the result type that carries either
// a value or that reason.
//
// Every error is a named value with a fixed one-line message, so that callers
// can branch on the value and print the text (with the file and line of the
// input they read it from) without allocating. Expected input errors are
// never thrown.
#pragma once

#include <utility>
#include <variant>

namespace declfit::economics {

// Each value, its exact condition and its message (ErrorMessage):
enum class EconomicsError {
  // The as-of date is not a day of the calendar (February 30, month 13) or
  // its year is outside 1 to 9999.
  // "the as-of date must be a valid date of the years 1 to 9999"
  kInvalidAsOfDate,
  // The working interest is NaN or outside [0, 1].
  // "the working interest must be in [0, 1]"
  kInvalidWorkingInterest,
  // The net revenue interest is NaN or outside [0, 1].
  // "the net revenue interest must be in [0, 1]"
  kInvalidRevenueInterest,
  // A flat price or a price of the deck is infinite or NaN (negative prices
  // are allowed).
  // "a price must be finite"
  kInvalidPrice,
  // A date of the price deck is not a valid date, or the dates do not
  // increase strictly.
  // "the dates of a price deck must be valid and strictly increasing"
  kInvalidPriceDeck,
  // The first date of the price deck is after the as-of date: the first
  // month has no price.
  // "the price deck starts after the as-of date: the first month has no price"
  kMissingPriceMonth,
  // An escalation is infinite, NaN or not above -100 % a year, or its cap is
  // infinite or NaN.
  // "an escalation must be finite and above -100 % a year, and its cap finite"
  kInvalidEscalation,
  // A differential is infinite or NaN.
  // "a price differential must be finite"
  kInvalidDifferential,
  // A shrink is negative, infinite or NaN.
  // "the shrink must be finite and not negative"
  kInvalidShrink,
  // A heat value is zero, negative, infinite or NaN.
  // "the heat value must be positive and finite"
  kInvalidHeatValue,
  // A severance or ad valorem percentage is NaN or outside [0, 100].
  // "a tax percentage must be in [0, 100]"
  kInvalidTaxPercent,
  // A severance tax per unit is negative, infinite or NaN.
  // "a tax per unit must be finite and not negative"
  kInvalidTaxPerUnit,
  // An operating cost is negative, infinite or NaN.
  // "an operating cost must be finite and not negative"
  kInvalidOperatingCost,
  // A capital cost is negative, infinite or NaN, or its date is not a valid
  // date.
  // "a capital cost must be finite, not negative and validly dated"
  kInvalidCapital,
  // A capital cost is dated before the as-of date (a sunk cost, which a cash
  // flow from the as-of date cannot hold).
  // "a capital cost is dated before the as-of date"
  kCapitalBeforeAsOf,
  // The abandonment cost is negative, infinite or NaN.
  // "the abandonment cost must be finite and not negative"
  kInvalidAbandonment,
  // A monthly volume is negative, infinite or NaN.
  // "a monthly volume must be finite and not negative"
  kInvalidVolume,
  // Two products' monthly volumes are given (not empty) with different
  // numbers of months.
  // "the products' monthly volumes must cover the same number of months"
  kVolumeLengthsDiffer,
  // The life cap is below 1 year or above 1000 years.
  // "the life cap must be from 1 to 1000 years"
  kInvalidLifeCap,
  // A discount rate is infinite, NaN or not above -100 %.
  // "a discount rate must be finite and above -100 %"
  kInvalidDiscountRate,
  // Not exactly twelve first-of-month prices, or one of them not finite.
  // "the average price needs exactly twelve finite first-of-month prices"
  kNotTwelvePrices,
  // A cash flow added to a roll-up starts at another as-of date than the
  // roll-up's.
  // "the cash flows of a roll-up must start at one as-of date"
  kAsOfDatesDiffer,
  // A money column of the cash flow is beyond the range of a double (prices
  // or costs near the largest double).
  // "a money column of the cash flow is beyond the range of a double"
  kMoneyOverflow,
};

// The one-line message of `error` (no line end), a string literal.
const char* ErrorMessage(EconomicsError error);

// A value or the reason there is none (C++20 has no std::expected).
template <typename T>
class Result {
 public:
  // Implicit, so that a function returns its value or its error directly.
  Result(T value) : content_(std::move(value)) {}
  Result(EconomicsError error) : content_(error) {}

  bool ok() const { return std::holds_alternative<T>(content_); }
  explicit operator bool() const { return ok(); }

  // Only when ok(); std::bad_variant_access otherwise.
  const T& value() const& { return std::get<T>(content_); }
  T&& value() && { return std::get<T>(std::move(content_)); }
  // Only when !ok(); std::bad_variant_access otherwise.
  EconomicsError error() const { return std::get<EconomicsError>(content_); }

 private:
  std::variant<T, EconomicsError> content_;
};

}  // namespace declfit::economics
