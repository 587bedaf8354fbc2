// Percentiles and the P90/P50/P10 of a sample, as reserves are booked.
//
// Industry order: P90 is the value exceeded with 90 % probability, the low
// one, so it is the 10th percentile of the sample; P10, the high one, its
// 90th percentile.
#pragma once

#include <span>
#include <vector>

namespace declfit::typecurve {

// The fraction-quantile of an ascending sample (not empty), fraction in
// [0, 1], by linear interpolation between order statistics: h = (n - 1) f,
// x[floor h] + (h - floor h) (x[floor h + 1] - x[floor h]). One value gives
// itself; equal values give that value exactly.
double Quantile(std::span<const double> ascending, double fraction);

// A low, middle and high value.
struct Range {
  double p90;  // the low value: 10th percentile
  double p50;  // the median
  double p10;  // the high value: 90th percentile
};

// The P90, P50 and P10 of `values`, which are sorted in place; NaN for each
// when there is none. Values must not be NaN.
Range RangeOf(std::vector<double>& values);

}  // namespace declfit::typecurve
