// The forecast file of declfit-batch: per well and model, rows from the last
// production date to the end of the forecast, the well's actual cumulative
// carried on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/cli/row_writer.h"
#include "declfit/forecast/arps.h"
#include "declfit/forecast/ratio.h"
#include "declfit/report/forecast_units.h"
#include "declfit/wells/prepare.h"
#include "declfit/wells/well.h"

namespace declfit::report {

// The columns of the forecast file, in order; `phases` adds the phase column
// last, so that the others keep their places.
std::vector<std::string> ForecastFileColumns(bool phases = false);

// One well's forecast, in the fit's time unit (t from the first fitted
// point); volumes in the printed unit (ForecastUnits::Volume).
struct ForecastSpan {
  double startTime;  // where production ends (ForecastStart) as the well's time (a day number with dates)
  double tStart;     // the same in the fit's time: (startTime - firstTime) / days per unit
  double tEnd;       // the end of the forecast, not before tStart
  double cumToDate;  // the volume produced to tStart
};

// The last date the forecast file writes: 9999-12-31, the last that the
// dates' four-digit form (and the table reader) holds.
inline constexpr std::int64_t kLastForecastDay = 2932896;

// Why the well's forecast cannot be written as rows, or nothing: an end after
// kLastForecastDay (dated wells) or beyond the range of a double; more than
// kMaxForecastRows rows (wells without dates, one row per time unit). A pure
// function of the well and the span, so that the note is the same whether
// or not a forecast file is asked for.
std::optional<std::string> ForecastRowsProblem(const wells::Well& well, const wells::PreparedWell& p,
                                               const ForecastSpan& span, const ForecastUnits& units);

// Appends the rows of one curve: the first at tStart with volume 0 and the
// cumulative cumToDate; then one per calendar month from the last production
// date (dated wells; the day of the month kept, or the month's last day when
// it is shorter) or per time unit (wells without dates), below the end; the
// last at tEnd (on the day it falls in, a millionth of a day of rounding
// given to the next day). A grid time that is the end but for
// rounding is written once, as the end. Each volume is the curve's integral
// over its own step (forecast::Volume), each cumulative cumToDate plus the
// integral from tStart. Only when ForecastRowsProblem gives nothing. A well
// with a phase (Well::phase) gets it in the last column.
// With `ratio`, the rows are those of the phase forecast as the curve times
// the ratio's trend (forecast::RatioRate and RatioVolume).
void AppendForecastRows(const cli::RowWriter& writer, std::string& out, const wells::Well& well,
                        const wells::PreparedWell& p, std::string_view model,
                        const forecast::ForecastCurve& curve, const ForecastSpan& span,
                        const ForecastUnits& units, const forecast::RatioTrend* ratio = nullptr);

}  // namespace declfit::report
