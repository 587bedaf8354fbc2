// Why a forecast cannot be made, and the result type that carries either a
// value or that reason.
//
// Every error is a named value with a fixed one-line message, so that callers
// can branch on the value and print the text without allocating.
#pragma once

#include <utility>
#include <variant>

namespace declfit::forecast {

// Each value, its exact condition and its message (ErrorMessage):
enum class ForecastError {
  // q0 is zero, negative, infinite or NaN.
  // "q0 must be positive and finite"
  kInvalidQ0,
  // a is zero, negative, infinite or NaN.
  // "a must be positive and finite"
  kInvalidA,
  // b is negative, infinite or NaN.
  // "b must be finite and not negative"
  kInvalidB,
  // dmin is given and is zero, negative, infinite or NaN.
  // "dmin must be positive and finite"
  kInvalidDmin,
  // b > 0 (not the exponential) and the switch to dmin, t* = (1 - a dmin) /
  // (b dmin), is beyond the range of a double: a dmin so small that the curve
  // cannot be evaluated with it, and must not be evaluated without it.
  // "dmin is so small that the switch to it is beyond the range of a double"
  kSwitchBeyondRange,
  // The limit rate is given and is zero, negative, infinite or NaN.
  // "the limit rate must be positive and finite"
  kInvalidLimit,
  // The limit rate is above q0: the well starts below its limit.
  // "the limit rate is above q0"
  kLimitAboveQ0,
  // The horizon is given and is negative, infinite or NaN.
  // "the horizon must be finite and not negative"
  kInvalidHorizon,
  // b >= 1 without a switch to dmin, a limit or a horizon: the volume grows
  // without bound.
  // "the EUR is infinite: b >= 1 with no limit, horizon or dmin"
  kInfiniteEur,
  // A volume of the forecast is beyond the largest double (huge q0 * a, or
  // b >= 1 with a limit so small that its time overflows), in the curve's
  // units or once converted to the printed unit.
  // "a volume of the forecast is beyond the range of a double"
  kEurOverflow,
  // The table's end time is infinite: no limit and no horizon, or a limit
  // whose time is beyond the range of a double and no horizon.
  // "the forecast table has no end: give a horizon or a limit rate that is reached"
  kTableWithoutEnd,
  // The table's step is zero, negative, infinite or NaN.
  // "the step must be positive and finite"
  kInvalidStep,
  // The start of a forecast is negative, infinite or NaN.
  // "the start of the forecast must be finite and not negative"
  kInvalidStart,
  // ceil(end / step) + 1 exceeds kMaxForecastRows (forecast/forecast_table.h).
  // "the forecast table would have more than 1000000 rows: the step is too small for its end"
  kTooManyRows,
};

// The one-line message of `error` (no line end), a string literal.
const char* ErrorMessage(ForecastError error);

// A value or the reason there is none (C++20 has no std::expected).
template <typename T>
class Result {
 public:
  // Implicit, so that a function returns its value or its error directly.
  Result(T value) : content_(std::move(value)) {}
  Result(ForecastError error) : content_(error) {}

  bool ok() const { return std::holds_alternative<T>(content_); }
  explicit operator bool() const { return ok(); }

  // Only when ok(); std::bad_variant_access otherwise.
  const T& value() const& { return std::get<T>(content_); }
  T&& value() && { return std::get<T>(std::move(content_)); }
  // Only when !ok(); std::bad_variant_access otherwise.
  ForecastError error() const { return std::get<ForecastError>(content_); }

 private:
  std::variant<T, ForecastError> content_;
};

}  // namespace declfit::forecast
