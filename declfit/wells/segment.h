// The last decline segment of a well that was restimulated: where a workover
// or a refrac lifted the rate, so that one Arps curve is not fitted across
// the step.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace declfit::wells {

// The default of --segment-factor.
inline constexpr double kDefaultSegmentFactor = 1.5;
// Points of the running median of the decline before a rise.
inline constexpr std::size_t kSegmentMedianPoints = 6;
// The fewest points before a rise from which it is looked for.
inline constexpr std::size_t kSegmentMinBefore = 3;

// The index of the last sustained rise of `rate` (rates in time order): the
// first point i of a run such that rate[i] and rate[i + 1] are both at least
// `factor` times the median of the up to kSegmentMedianPoints rates before
// i (at least kSegmentMinBefore of them). A rise of one period (a noise
// spike, a flush after a shut-in) does not stay up and is no rise. Nothing
// when there is none.
std::optional<std::size_t> LastRise(std::span<const double> rate, double factor);

}  // namespace declfit::wells
