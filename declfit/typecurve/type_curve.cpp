#include "declfit/typecurve/type_curve.h"

#include <cmath>
#include <limits>

#include "declfit/typecurve/percentiles.h"

namespace declfit::typecurve {

std::size_t ObservedPeriods(std::span<const double> t, double offset) {
  if (t.empty()) return 0;
  return static_cast<std::size_t>(std::llround(t.back() - offset)) + 1;
}

AlignedWell AlignWell(std::span<const double> t, std::span<const double> q,
                      const forecast::ForecastCurve& curve, double tEnd, std::size_t periods,
                      double scale, double offset) {
  AlignedWell w;
  w.rate.assign(periods, 0.0);
  w.fromForecast.assign(periods, false);
  std::vector<std::size_t> points(periods, 0);
  for (std::size_t i = 0; i < t.size(); ++i) {
    const long long k = std::llround(t[i] - offset);
    if (k < 0 || static_cast<std::size_t>(k) >= periods) continue;
    w.rate[static_cast<std::size_t>(k)] += q[i];
    ++points[static_cast<std::size_t>(k)];
  }
  for (std::size_t k = 0; k < periods; ++k) {
    if (points[k] > 0) {
      w.rate[k] = w.rate[k] / static_cast<double>(points[k]) / scale;
      continue;
    }
    // Not measured: the curve, until its forecast ends; abandoned after.
    const double tk = static_cast<double>(k) + offset;
    w.rate[k] = tk < tEnd ? forecast::Rate(curve, tk) / scale : 0.0;
    w.fromForecast[k] = true;
  }
  return w;
}

std::vector<PeriodRates> TypeCurve(std::span<const AlignedWell> wells, std::size_t periods) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::vector<PeriodRates> out(periods);
  std::vector<double> values;
  values.reserve(wells.size());
  for (std::size_t k = 0; k < periods; ++k) {
    PeriodRates& p = out[k];
    values.clear();
    double sum = 0.0;
    for (const AlignedWell& w : wells) {
      if (k >= w.rate.size()) continue;
      values.push_back(w.rate[k]);
      sum += w.rate[k];
      if (w.fromForecast[k]) ++p.forecast;
    }
    p.wells = values.size();
    p.mean = values.empty() ? kNaN : sum / static_cast<double>(values.size());
    const Range r = RangeOf(values);
    p.p90 = r.p90;
    p.p50 = r.p50;
    p.p10 = r.p10;
  }
  return out;
}

}  // namespace declfit::typecurve
