/*
 * Writes one well's forecast curve as rows of the forecast file. ForecastFileColumns names the
 * columns, ForecastRowsProblem decides beforehand whether the span can be written, and
 * AppendForecastRows walks from tStart through monthly or per-unit grid times to tEnd. Each row's
 * volume is the curve's integral since the previous row, and its cumulative adds cumToDate. Dated
 * wells turn the fit's time into calendar days through PreparedWell::firstTime and
 * ForecastUnits::daysPerUnit.
 */
#include "declfit/report/forecast_file.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "declfit/forecast/forecast_table.h"
#include "declfit/wells/field_value.h"

namespace declfit::report {
namespace {

// The leading columns in written order; AppendForecastRows fills its cells in this same order,
// with the phase cell after them.
constexpr std::string_view kColumns[] = {"well", "model", "date", "t", "rate", "volume", "cumulative"};

// The day (days since 1970-01-01, as a double) on which time t of the fit
// falls; a time a millionth of a day or less before midnight, as the rounding
// of t leaves a whole day, is the next day.
double DayOf(const wells::PreparedWell& p, double t, const ForecastUnits& units) {
  // For example, firstTime 100, daysPerUnit 1 and t = 3 - 1e-9 give floor(102.999999999 +
  // 0.000001) = 103, the same day as t = 3.
  return std::floor(p.firstTime + t * units.daysPerUnit + 1e-6);
}

}  // namespace

// With phases there are eight names, matching the eight cells AppendForecastRows writes for a well
// with a phase.
std::vector<std::string> ForecastFileColumns(bool phases) {
  std::vector<std::string> columns{std::begin(kColumns), std::end(kColumns)};
  if (phases) columns.emplace_back("phase");
  return columns;
}

std::optional<std::string> ForecastRowsProblem(const wells::Well& well, const wells::PreparedWell& p,
                                               const ForecastSpan& span, const ForecastUnits& units) {
  // Checked before either branch, so an infinite or NaN end gets this note rather than the date or
  // row-count one.
  if (!std::isfinite(span.tEnd)) return "forecast: its end is beyond the range of a double; no rows";
  if (well.hasDates) {
    // The negated comparison also turns a NaN day into a problem.
    if (!(DayOf(p, span.tEnd, units) <= static_cast<double>(kLastForecastDay))) {
      return "forecast: it ends after 9999-12-31, beyond the dates of the forecast file; no rows";
    }
    return std::nullopt;
  }
  // One row at tStart, one per whole unit below tEnd, and one at the end. For example, tStart 0.4
  // and tEnd 10 give rows at 0.4, 1.4 … 9.4 plus 10, so ceil(9.6) + 1 = 11.
  const double rows = std::ceil(span.tEnd - span.tStart) + 1.0;
  if (!(rows <= static_cast<double>(forecast::kMaxForecastRows))) {
    return "forecast: it would take more than " + std::to_string(forecast::kMaxForecastRows) +
           " rows of the forecast file; no rows";
  }
  return std::nullopt;
}

void AppendForecastRows(const cli::RowWriter& writer, std::string& out, const wells::Well& well,
                        const wells::PreparedWell& p, std::string_view model,
                        const forecast::ForecastCurve& curve, const ForecastSpan& span,
                        const ForecastUnits& units, const forecast::RatioTrend* ratio) {
  // The time of the last row written, where the next row's volume step starts; row() moves it on.
  double previous = span.tStart;
  // The running sum of step volumes in curve units, before units.Volume; it is used only with a
  // ratio.
  double ratioSum = 0.0;
  const auto curveVolume = [&](double t1, double t2) {
    return ratio != nullptr ? forecast::RatioVolume(curve, *ratio, t1, t2) : forecast::Volume(curve, t1, t2);
  };
  const auto row = [&](double t, const std::string& date) {
    // The first row has volume 0, since nothing is produced between tStart and itself.
    const double volume = t == span.tStart ? 0.0 : curveVolume(previous, t);
    // A ratio's volumes come from quadrature: its cumulative adds the steps'
    // rather than integrating again from tStart at every row.
    ratioSum += volume;
    // Without a ratio, the cumulative integrates from tStart at every row, so the steps' rounding
    // does not add up.
    const double cumulative =
        span.cumToDate + units.Volume(ratio != nullptr ? ratioSum : forecast::Volume(curve, span.tStart, t));
    const cli::Cell cells[] = {cli::Cell::Text(well.id),
                          cli::Cell::Text(model),
                          well.hasDates ? cli::Cell::Text(date) : cli::Cell::Empty(),
                          cli::Cell::Number(t),
                          cli::Cell::Number(ratio != nullptr ? forecast::RatioRate(curve, *ratio, t)
                                                        : forecast::Rate(curve, t)),
                          cli::Cell::Number(units.Volume(volume)),
                          cli::Cell::Number(cumulative),
                          cli::Cell::Text(well.phase)};
    // A well with an empty phase gets only the seven leading cells.
    writer.AppendRow(out, std::span<const cli::Cell>(cells).first(well.phase.empty() ? 7 : 8));
    previous = t;
  };
  // Every monthly step counts from this start date, not from the previous step, so a day clipped
  // in a short month comes back. For example, Jan 31 gives Feb 28 or 29, then Mar 31.
  const wells::CalendarDate last =
      well.hasDates ? wells::DateOfDayNumber(span.startTime) : wells::CalendarDate{};
  row(span.tStart, well.hasDates ? wells::FormatDate(last) : std::string());
  for (int k = 1;; ++k) {
    double t;
    std::string date;
    if (well.hasDates) {
      // A zero-based month count; for example, month 11 and k = 3 give 13, which is month 2 of the
      // next year.
      const int months = last.month - 1 + k;
      wells::CalendarDate d{last.year + months / 12, months % 12 + 1, 0, true};
      d.day = std::min(last.day, wells::DaysInMonth(d.year, d.month));
      // Back into the fit's time: days since the first fitted point, divided by the days of a
      // unit.
      t = (static_cast<double>(wells::DaysSinceEpoch(d)) - p.firstTime) / units.daysPerUnit;
      date = wells::FormatDate(d);
    } else {
      t = span.tStart + k;
    }
    // Stops at the first grid time at or past the end, or one equal to it but for rounding, so the
    // end row below is written only once.
    if (!(t < span.tEnd) || forecast::GridTimeIsEnd(t, span.tEnd)) break;
    row(t, date);
  }
  // An empty span (tEnd == tStart) keeps just the first row, with no second row at the same time.
  if (span.tEnd > span.tStart) {
    const double endDay = DayOf(p, span.tEnd, units);
    row(span.tEnd, well.hasDates ? wells::FormatDate(wells::DateOfDayNumber(endDay)) : std::string());
  }
}

}  // namespace declfit::report
