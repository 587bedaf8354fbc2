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
  double volume;      // Volume(curve, previous row's t, t); 0 on the first row
  double cumulative;  // Np(t) = Cumulative(curve, t)
};

// The time step of a table as a ratio, so that a step of 1/12 puts row k at
// k / 12 rounded once (k * (1/12) would carry the rounding of 1/12, and row
// 360 of a 30-year table would fall a hair before 30).
struct TableStep {
  double numerator = 1.0;
  double denominator = 1.0;
};

// The time of grid row k of a step: (k * numerator) / denominator.
double GridTime(const TableStep& step, std::size_t k);

// The most rows a table may have: a guard against a step that is tiny against
// the end time (a day's step over 2700 years), which would otherwise allocate
// without bound.
inline constexpr std::size_t kMaxForecastRows = 1'000'000;

// True when a grid time t below the end tEnd is the end itself but for the
// rounding of the grid: tEnd - t <= 4 ulps of tEnd. Such a time is written as
// the end row; every other grid time below the end is a row of its own, however
// close (its volume is computed directly, so it keeps its digits).
bool GridTimeIsEnd(double t, double tEnd);

// Rows at t = GridTime(step, k) for k = 0, 1, ... while t < end, then one row
// at the end time exactly, where end = EndTime(curve, end) (the earlier of
// the limit time and the horizon). A grid time that is the end but for
// rounding (GridTimeIsEnd) is not written twice. An end of 0 gives the single
// row at t = 0.
//
// volume is Volume(curve, t_(k-1), t_k), the integral over the step itself,
// accurate to a few ulps of the volume however late the step (the difference
// of two cumulatives keeps only the digits where they differ). The volumes,
// added in row order, give the last cumulative to within rounding (a few ulps
// per row); the last cumulative is Reserves(curve, end).eur to the last bit.
//
// Errors: those of EndTime (kInvalidLimit, kLimitAboveQ0, kInvalidHorizon);
// kInvalidStep; kTableWithoutEnd when the end time is infinite;
// kTooManyRows when ceil(end / step) + 1 > kMaxForecastRows; kEurOverflow when
// the cumulative at the end is beyond the range of a double.
Result<std::vector<ForecastRow>> ForecastTable(const ForecastCurve& curve, const ForecastEnd& end,
                                               TableStep step = {});

}  // namespace declfit::forecast
