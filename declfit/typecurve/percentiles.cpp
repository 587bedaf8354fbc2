/*
 * Computes interpolated quantiles of an ascending sample and, after sorting a sample in place, its
 * P90, P50 and P10 as its 0.1, 0.5 and 0.9 quantiles.
 */
#include "declfit/typecurve/percentiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace declfit::typecurve {

double Quantile(std::span<const double> ascending, double fraction) {
  const std::size_t n = ascending.size();
  const double h = static_cast<double>(n - 1) * fraction;
  const double below = std::floor(h);
  const std::size_t i = static_cast<std::size_t>(below);
  // At fraction 1, h is n - 1 and there is no upper neighbour, so the last value is returned; a
  // single value returns itself here.
  if (i + 1 >= n) return ascending[n - 1];
  const double lo = ascending[i], hi = ascending[i + 1];
  // Equal neighbours give their value exactly, whatever the weight.
  return lo == hi ? lo : lo + (h - below) * (hi - lo);
}

Range RangeOf(std::vector<double>& values) {
  if (values.empty()) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    return {kNaN, kNaN, kNaN};
  }
  std::sort(values.begin(), values.end());
  return {Quantile(values, 0.1), Quantile(values, 0.5), Quantile(values, 0.9)};
}

}  // namespace declfit::typecurve
