// A forecast as a table of rows on a time grid.
#pragma once

#include <cstddef>
#include <vector>

#include "declfit/forecast/arps.h"
#include "declfit/forecast/forecast_error.h"

namespace declfit::forecast {

// One row of a forecast, in the curve's units.
struct ForecastRow {
  double t;           // time
  double rate;        // Rate(curve, t)
  double volume;      // Np(t) - Np(previous row's t); 0 on the first row
  double cumulative;  // Np(t) = Cumulative(curve, t)
};

// The most rows a table may have: a guard against a step that is tiny against
// the end time (a day's step over 2700 years), which would otherwise allocate
// without bound.
inline constexpr std::size_t kMaxForecastRows = 1'000'000;

// Rows at t = k * step (the product, not a running sum: no drift) for
// k = 0, 1, ... while t < end, then one row at the end time exactly, where
// end = EndTime(curve, end) (the earlier of the limit time and the horizon).
// A grid time within 1e-9 steps below the end is dropped, so that rounding
// never leaves a sliver row just before the last one. An end of 0 gives the
// single row at t = 0.
//
// volume is the difference of consecutive cumulatives. Np is increasing and
// concave with Np(0) = 0, so Np(t_k) <= 2 Np(t_(k-1)) on every row after the
// first (up to the 1e-9 step tolerance of the last row); each difference is
// then exact (Sterbenz) and the volumes, added in row order, give the last
// cumulative exactly. The last cumulative is Reserves(curve, end).eur to the
// last bit.
//
// Errors: those of EndTime (kInvalidLimit, kLimitAboveQ0, kInvalidHorizon);
// kInvalidStep; kTableWithoutEnd when the end time is infinite;
// kTooManyRows when ceil(end / step) + 1 > kMaxForecastRows.
Result<std::vector<ForecastRow>> ForecastTable(const ForecastCurve& curve, const ForecastEnd& end,
                                               double step = 1.0);

}  // namespace declfit::forecast
