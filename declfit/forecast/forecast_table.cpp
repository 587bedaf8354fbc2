#include "declfit/forecast/forecast_table.h"

#include <cmath>
#include <limits>

namespace declfit::forecast {

double GridTime(const TableStep& step, std::size_t k) {
  return (static_cast<double>(k) * step.numerator) / step.denominator;
}

bool GridTimeIsEnd(double t, double tEnd) {
  // (k * n) / d is within two roundings of the exact grid time; four ulps of
  // the end leave a margin and no more.
  constexpr double kRounding = 4.0 * std::numeric_limits<double>::epsilon();
  return tEnd - t <= kRounding * tEnd;
}

Result<std::vector<ForecastRow>> ForecastTable(const ForecastCurve& curve, const ForecastEnd& end,
                                               TableStep step) {
  const Result<double> endTime = EndTime(curve, end);
  if (!endTime) return endTime.error();
  const double stepSize = step.numerator / step.denominator;
  if (!(std::isfinite(step.numerator) && step.numerator > 0.0 && std::isfinite(step.denominator) &&
        step.denominator > 0.0 && std::isfinite(stepSize) && stepSize > 0.0)) {
    return ForecastError::kInvalidStep;
  }
  const double tEnd = endTime.value();
  if (!std::isfinite(tEnd)) return ForecastError::kTableWithoutEnd;
  // The grid rows below the end and the end row: ceil(tEnd / step) + 1 at
  // most.
  const double rowBound = std::ceil(tEnd / stepSize) + 1.0;
  if (!(rowBound <= static_cast<double>(kMaxForecastRows))) return ForecastError::kTooManyRows;
  // Np is increasing: when its value at the end is finite, every row's is.
  if (!std::isfinite(Cumulative(curve, tEnd))) return ForecastError::kEurOverflow;

  std::vector<ForecastRow> rows;
  rows.reserve(static_cast<std::size_t>(rowBound));
  rows.push_back({0.0, Rate(curve, 0.0), 0.0, 0.0});
  const auto append = [&](double t) {
    rows.push_back({t, Rate(curve, t), Volume(curve, rows.back().t, t), Cumulative(curve, t)});
  };
  for (std::size_t k = 1;; ++k) {
    const double t = GridTime(step, k);
    if (!(t < tEnd) || GridTimeIsEnd(t, tEnd)) break;
    append(t);
  }
  if (tEnd > 0.0) append(tEnd);
  return rows;
}

}  // namespace declfit::forecast
