// The reserves of one fitted curve as a well's row shows them: the one
// place that turns coefficients, the well's fitted points and the forecast
// options into the forecast curve, its end, the EUR and the remaining
// volume, so that a well's row, its resampled refits and the type curve's
// wells all book the same number for the same coefficients.
#pragma once

#include "declfit/batch/batch_options.h"
#include "declfit/batch/forecast_units.h"
#include "declfit/forecast/arps.h"
#include "declfit/wells/prepare.h"

namespace declfit::batch {

struct FittedReserves {
  forecast::ForecastCurve curve;
  double tEnd;      // the end of the forecast, in the time unit from the first fitted point
  double eur;       // volumes in the rate's unit times days
  double npFitted;  // the curve's volume to the last fitted point
  double remaining;  // eur - npFitted
};

// The curve of `arps` with the terminal decline of `forecast`, its end at the
// limit or horizon of `forecast` and its volumes; the errors of
// MakeFittedCurve and forecast::Reserves.
forecast::Result<FittedReserves> ReservesOfFit(const forecast::ArpsDecline& arps,
                                               const wells::PreparedWell& p,
                                               const ForecastOptions& forecast,
                                               const ForecastUnits& units);

}  // namespace declfit::batch
