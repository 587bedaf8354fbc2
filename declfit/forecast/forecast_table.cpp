#include "declfit/forecast/forecast_table.h"

#include <cmath>

namespace declfit::forecast {
namespace {

// A grid time this many steps or fewer below the end is merged into the end
// row: k * step carries rounding, and a row a few ulps before the last one
// would only hold rounding noise.
constexpr double kEndTolerance = 1e-9;

ForecastRow RowAt(const ForecastCurve& curve, double t, double previousCumulative) {
  const double cumulative = Cumulative(curve, t);
  return {t, Rate(curve, t), cumulative - previousCumulative, cumulative};
}

}  // namespace

Result<std::vector<ForecastRow>> ForecastTable(const ForecastCurve& curve, const ForecastEnd& end,
                                               double step) {
  const Result<double> endTime = EndTime(curve, end);
  if (!endTime) return endTime.error();
  if (!(std::isfinite(step) && step > 0.0)) return ForecastError::kInvalidStep;
  const double tEnd = endTime.value();
  if (!std::isfinite(tEnd)) return ForecastError::kTableWithoutEnd;
  // The grid rows below the end and the end row: ceil(tEnd / step) + 1 at
  // most.
  const double rowBound = std::ceil(tEnd / step) + 1.0;
  if (!(rowBound <= static_cast<double>(kMaxForecastRows))) return ForecastError::kTooManyRows;

  std::vector<ForecastRow> rows;
  rows.reserve(static_cast<std::size_t>(rowBound));
  rows.push_back({0.0, Rate(curve, 0.0), 0.0, 0.0});
  const double lastGridTime = tEnd - kEndTolerance * step;
  for (std::size_t k = 1;; ++k) {
    const double t = static_cast<double>(k) * step;
    if (!(t < lastGridTime)) break;
    rows.push_back(RowAt(curve, t, rows.back().cumulative));
  }
  if (tEnd > 0.0) rows.push_back(RowAt(curve, tEnd, rows.back().cumulative));
  return rows;
}

}  // namespace declfit::forecast
