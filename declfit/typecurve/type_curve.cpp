#include "declfit/typecurve/type_curve.h"

#include <cmath>
#include <limits>

#include "declfit/typecurve/percentiles.h"

namespace declfit::typecurve {

std::optional<std::size_t> ObservedPeriods(std::span<const double> t, double offset) {
  if (t.empty()) return 0;
  // round(t - offset) <= kMaxPeriods - 1, compared before any conversion: a
  // time beyond the range of an integer has no rounded value.
  const double last = t.back() - offset;
  if (!(last < static_cast<double>(kMaxPeriods) - 0.5)) return std::nullopt;
  return static_cast<std::size_t>(std::llround(last)) + 1;
}

PeriodValue PeriodReader::Next() {
  const std::size_t k = period_++;
  // The points of period k: round(t - offset) = k, that is
  // k - 0.5 <= t - offset < k + 0.5 (a half rounds away from zero); those
  // before it are of no period.
  const double end = static_cast<double>(k) + 0.5;
  double sum = 0.0;
  std::size_t points = 0;
  for (; point_ < well_.t.size() && well_.t[point_] - well_.offset < end; ++point_) {
    if (std::llround(well_.t[point_] - well_.offset) != static_cast<long long>(k)) continue;
    sum += well_.q[point_];
    ++points;
  }
  if (points > 0) return {sum / static_cast<double>(points) / well_.scale, false};
  // Not measured: the curve, until its forecast ends; abandoned after.
  const double tk = static_cast<double>(k) + well_.offset;
  return {tk < well_.tEnd ? forecast::Rate(*well_.curve, tk) / well_.scale : 0.0, true};
}

std::vector<PeriodRates> TypeCurve(std::span<const AlignedWell> wells, std::size_t periods) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::vector<PeriodRates> out(periods);
  std::vector<PeriodReader> readers(wells.begin(), wells.end());
  std::vector<double> values;
  values.reserve(wells.size());
  for (std::size_t k = 0; k < periods; ++k) {
    PeriodRates& p = out[k];
    values.clear();
    double sum = 0.0;
    for (PeriodReader& reader : readers) {
      const PeriodValue v = reader.Next();
      values.push_back(v.rate);
      sum += v.rate;
      if (v.fromForecast) ++p.forecast;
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
