// The P90/P50/P10 of a fitted well's EUR and remaining volume, from
// resampled refits (robust/resampled_fit.h), each forecast as the well's own
// row is (fitted_reserves.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/report/fitted_reserves.h"
#include "declfit/report/report_settings.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/typecurve/percentiles.h"
#include "declfit/wells/prepare.h"

namespace declfit::report {

// The columns appended to the results with --uncertainty, in order.
std::vector<std::string> RangeColumns();

// A range is stated only from enough refits, nearly all of which
// succeeded: percentiles of a few refits, or of the refits that happened to
// succeed where most failed, would claim a spread they do not hold.
inline constexpr int kMinRangeRefits = 20;
inline constexpr double kMinRangeSuccess = 0.9;  // of the refits asked for

// Whether `succeeded` of `asked` refits (or draws) make a range.
inline bool EnoughForRange(std::size_t succeeded, std::size_t asked) {
  return asked >= static_cast<std::size_t>(kMinRangeRefits) &&
         static_cast<double>(succeeded) >= kMinRangeSuccess * static_cast<double>(asked);
}

// One refit's forecast as the row books its own (ReservesOfFit): the same
// start, limit, horizon and maximum life, only the curve its own.
struct RefitForecast {
  forecast::ForecastCurve curve;
  ForecastSpan span;
};

struct WellRanges {
  typecurve::Range eur;        // over the refits whose fit and forecast succeeded
  typecurve::Range remaining;
  std::int64_t failed = 0;     // refits whose fit or forecast failed, left out
  // Why there is no range (eur and remaining NaN) although one was asked
  // for: fewer than kMinRangeRefits refits asked for, fewer than
  // kMinRangeSuccess of them succeeded, or the residuals cannot be
  // resampled (robust::Refits::refused; no refit drawn, none failed).
  // Empty with a range.
  std::string note;
  // The remaining volume of each refit that succeeded, ascending: what a
  // calibration combines with the field's errors (hindcast_calibration.h).
  std::vector<double> remainingDraws;
  // With `keepForecasts`: the forecast of each refit in draw order, nothing
  // for one whose fit or forecast failed, whether or not the volumes have a
  // range; empty when no refit was drawn. What the economic ranges price,
  // refit j of one phase with refit j of the others (economic_ranges.h).
  std::vector<std::optional<RefitForecast>> forecasts;
};

// The ranges of `fit` (converged) of the prepared well `p` of the well named
// `wellId`, whose forecast starts at `start` (StartOfForecast):
// options.uncertainty.refits refits seeded with
// RefitSeed(WellIdHash(wellId), options.uncertainty.seed), so that they
// depend on the well and the seed alone. Each refit is booked as the well's
// row is (ReservesOfFit): its EUR is start.cumToDate plus its own remaining
// volume, so the production to date is the same in every refit. No range,
// and a note, when too few refits succeeded or none could be drawn
// (WellRanges::note). The refits are of the hyperbolic curve whatever
// fit.model is (robust/resampled_fit.h), so the ranges carry the
// uncertainty of b unless the options hold it.
WellRanges ResampledRanges(std::string_view wellId, const wells::PreparedWell& p,
                           const ForecastStart& start, const robust::FitResult& fit,
                           const ReportSettings& options, bool keepForecasts = false);

}  // namespace declfit::report
