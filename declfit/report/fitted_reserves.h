// The reserves of one fitted curve as a well's row books them: the one place
// that turns coefficients, the well's production to date and the forecast
// options into the forecast curve, its span and the volumes, so that a
// well's row, its resampled refits and the type curve's wells all book the
// same numbers for the same coefficients.
//
// A well is booked as its production to date (the cumulative to date, as
// produced) plus the forecast from where that production ends to the
// forecast's end (the remaining volume): eur = cumToDate + remaining.
// Production ends at the end of the last period with a produced volume when
// the periods are known (the first day of the month after the last month of
// monthly volumes, the day after the last day of daily ones), so that no
// period is counted twice; rates without periods end at the last
// production date. The horizon is counted from there; the terminal decline
// is a floor on the curve's decline (forecast/arps.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "declfit/forecast/arps.h"
#include "declfit/report/forecast_file.h"
#include "declfit/report/forecast_units.h"
#include "declfit/report/report_settings.h"
#include "declfit/wells/prepare.h"
#include "declfit/wells/well.h"

namespace declfit::report {

// The volume a well has produced to its last production date, in the rate's
// unit times days: with volumes, the sum of every row's volume as read
// (the points' in time order, before the peak, dropped and negative ones
// included, then Well::volumeNotInPoints; infinite when they add up beyond
// the range of a double); with rates only,
// each point's rate times the days to the next point, up to the last
// production date (a rate holds until the next row; from the last production
// date on the forecast takes over, so no period is counted twice). Times
// without dates are in `unit`.
double CumulativeToDate(const wells::Well& well, wells::TimeUnit unit);

// The last production date: the time (as read: a day number with dates) of
// the well's last point with a positive rate, or of its last point when none
// has one. The well must have a point.
double LastProductionTime(const wells::Well& well);

// Where production ends, as the well's time: Well::productionEnd when the
// periods are known, else LastProductionTime.
double ProductionEndTime(const wells::Well& well);

// Where the forecast of a well takes over from its production.
struct ForecastStart {
  // Where production ends (Well::productionEnd, else the last production
  // date), as the well's time (a day number with dates).
  double startTime;
  double tStart;     // the same in the fit's time, from the first fitted point; >= 0
  double cumToDate;  // the volume produced to it, in the rate's unit times days
};

// The start of the forecast of the well `well`, prepared as `p` (not
// skipped) with times in `unit`.
ForecastStart StartOfForecast(const wells::Well& well, const wells::PreparedWell& p,
                              wells::TimeUnit unit);

// The end of a forecast from its start under `forecast`: its limit, and its
// horizon cut to its maximum life (both counted from the start, in the
// curve's time unit).
forecast::ForecastEnd ForecastEndOf(const ForecastOptions& forecast, const ForecastUnits& units);

// "forecast: ..." when the maximum life of `forecast` ends the forecast of
// `curve` from tStart: before the horizon, and before the limit is reached.
// Nothing otherwise.
std::optional<std::string> MaxLifeNote(const forecast::ForecastCurve& curve, double tStart,
                                       const ForecastOptions& forecast, const ForecastUnits& units);

// Where a fitted curve's own EUR (curve_eur) ends: where its forecast from
// the last production date ends, or, when the curve's rate there is already
// at or below the limit (the forecast ends where it starts), at the time the
// curve reaches the limit. So curve_eur is the curve's volume to its limit
// time whenever the limit ends the forecast, whatever the well's history:
// what declfit-forecast --from books for the same curve and limit.
double CurveEurEnd(const forecast::ForecastCurve& curve, const forecast::RemainingEstimate& remaining,
                   const ForecastOptions& forecast);

struct FittedReserves {
  forecast::ForecastCurve curve;
  ForecastSpan span;     // from the last production date to the end of the forecast
  double remaining;      // the curve's volume over the span
  double eur;            // span.cumToDate + remaining
  double curveEur;       // the curve's volume from the first fitted point to CurveEurEnd
  double curveNpFitted;  // the curve's volume to the last fitted point
  // What a row says of these reserves, each "forecast: ...": the rate at the
  // start already at or below the limit; b > 1 with no terminal decline;
  // the end at the maximum life.
  std::vector<std::string> notes;
};

// The reserves of the curve of `arps` (fitted to the points of `p`) with the
// terminal decline of `forecast`, from `start` to the limit, the horizon or
// the end of the maximum life of `forecast`, whichever comes first (the
// horizon and the life counted from start.tStart). Volumes in the rate's
// unit times days. The errors of MakeFittedCurve and
// forecast::RemainingReserves, and kEurOverflow when eur or curveEur is not
// finite.
forecast::Result<FittedReserves> ReservesOfFit(const forecast::ArpsDecline& arps,
                                               const wells::PreparedWell& p,
                                               const ForecastStart& start,
                                               const ForecastOptions& forecast,
                                               const ForecastUnits& units);

}  // namespace declfit::report
