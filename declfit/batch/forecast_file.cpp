#include "declfit/batch/forecast_file.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "declfit/forecast/forecast_table.h"
#include "declfit/wells/field_value.h"

namespace declfit::batch {
namespace {

constexpr std::string_view kColumns[] = {"well", "model", "date", "t", "rate", "volume", "cumulative"};

// The day (days since 1970-01-01, as a double) on which time t of the fit
// falls; a time a millionth of a day or less before midnight, as the rounding
// of t leaves a whole day, is the next day.
double DayOf(const wells::PreparedWell& p, double t, const ForecastUnits& units) {
  return std::floor(p.firstTime + t * units.daysPerUnit + 1e-6);
}

}  // namespace

std::vector<std::string> ForecastFileColumns() { return {std::begin(kColumns), std::end(kColumns)}; }

std::optional<std::string> ForecastRowsProblem(const wells::Well& well, const wells::PreparedWell& p,
                                               const ForecastSpan& span, const ForecastUnits& units) {
  if (!std::isfinite(span.tEnd)) return "forecast: its end is beyond the range of a double; no rows";
  if (well.hasDates) {
    if (!(DayOf(p, span.tEnd, units) <= static_cast<double>(kLastForecastDay))) {
      return "forecast: it ends after 9999-12-31, beyond the dates of the forecast file; no rows";
    }
    return std::nullopt;
  }
  const double rows = std::ceil(span.tEnd - span.tStart) + 1.0;
  if (!(rows <= static_cast<double>(forecast::kMaxForecastRows))) {
    return "forecast: it would take more than " + std::to_string(forecast::kMaxForecastRows) +
           " rows of the forecast file; no rows";
  }
  return std::nullopt;
}

void AppendForecastRows(const RowWriter& writer, std::string& out, const wells::Well& well,
                        const wells::PreparedWell& p, std::string_view model,
                        const forecast::ForecastCurve& curve, const ForecastSpan& span,
                        const ForecastUnits& units) {
  double previous = span.tStart;
  const auto row = [&](double t, const std::string& date) {
    const double volume = t == span.tStart ? 0.0 : forecast::Volume(curve, previous, t);
    const double cumulative = span.cumToDate + units.Volume(forecast::Volume(curve, span.tStart, t));
    const Cell cells[] = {Cell::Text(well.id),
                          Cell::Text(model),
                          well.hasDates ? Cell::Text(date) : Cell::Empty(),
                          Cell::Number(t),
                          Cell::Number(forecast::Rate(curve, t)),
                          Cell::Number(units.Volume(volume)),
                          Cell::Number(cumulative)};
    writer.AppendRow(out, cells);
    previous = t;
  };
  const wells::CalendarDate last =
      well.hasDates ? wells::DateFromDays(static_cast<std::int64_t>(span.startTime))
                    : wells::CalendarDate{};
  row(span.tStart, well.hasDates ? wells::FormatDate(last) : std::string());
  for (int k = 1;; ++k) {
    double t;
    std::string date;
    if (well.hasDates) {
      const int months = last.month - 1 + k;
      wells::CalendarDate d{last.year + months / 12, months % 12 + 1, 0, true};
      d.day = std::min(last.day, wells::DaysInMonth(d.year, d.month));
      t = (static_cast<double>(wells::DaysSinceEpoch(d)) - p.firstTime) / units.daysPerUnit;
      date = wells::FormatDate(d);
    } else {
      t = span.tStart + k;
    }
    if (!(t < span.tEnd) || forecast::GridTimeIsEnd(t, span.tEnd)) break;
    row(t, date);
  }
  if (span.tEnd > span.tStart) {
    row(span.tEnd, well.hasDates ? wells::FormatDate(wells::DateFromDays(
                                       static_cast<std::int64_t>(DayOf(p, span.tEnd, units))))
                                 : std::string());
  }
}

}  // namespace declfit::batch
