/*
 * Maps each ForecastError to its fixed one-line message; every message is a string literal, so a
 * caller can print the reason without allocating.
 */
#include "declfit/forecast/forecast_error.h"

namespace declfit::forecast {

const char* ErrorMessage(ForecastError error) {
  // The switch has no default, so a compiler warning on unhandled enumerators can flag a new error
  // value that has no message yet.
  switch (error) {
    case ForecastError::kInvalidQ0: return "q0 must be positive and finite";
    case ForecastError::kInvalidA: return "a must be positive and finite";
    case ForecastError::kInvalidB: return "b must be finite and not negative";
    case ForecastError::kInvalidDmin: return "dmin must be positive and finite";
    case ForecastError::kSwitchBeyondRange:
      return "dmin is so small that the switch to it is beyond the range of a double";
    case ForecastError::kInvalidLimit: return "the limit rate must be positive and finite";
    case ForecastError::kLimitAboveQ0: return "the limit rate is above q0";
    case ForecastError::kInvalidHorizon: return "the horizon must be finite and not negative";
    case ForecastError::kInfiniteEur:
      return "the EUR is infinite: b >= 1 with no limit, horizon or dmin";
    case ForecastError::kEurOverflow: return "a volume of the forecast is beyond the range of a double";
    case ForecastError::kTableWithoutEnd:
      return "the forecast table has no end: give a horizon or a limit rate that is reached";
    case ForecastError::kInvalidStep: return "the step must be positive and finite";
    case ForecastError::kInvalidStart:
      return "the start of the forecast must be finite and not negative";
    case ForecastError::kTooManyRows:
      // The row count in this text is written out, not read from kMaxForecastRows, so changing
      // that constant means changing this message too.
      return "the forecast table would have more than 1000000 rows: the step is too small for "
             "its end";
  }
  // Reached only by a value cast from an integer that matches no enumerator.
  return "unknown forecast error";
}

}  // namespace declfit::forecast
