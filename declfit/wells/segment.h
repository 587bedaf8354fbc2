// The last decline segment of a well that was restimulated: where a workover
// or a refrac lifted the rate, so that one Arps curve is not fitted across
// the step.
//
// The rule is one of durations, not of points, so that a daily export and
// its monthly sums find the same segment: a rise is a rate at least `factor`
// times the median of the rates of the six months before it, whose level
// holds for `minDays` (the median of the rates from it over that span is as
// high), and after which the well produces for `minDays` at least. Two days
// of flush after a shut-in, or a spike of one month, hold for no such span.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace declfit::wells {

// The default of --segment-factor.
inline constexpr double kDefaultSegmentFactor = 1.5;
// The default of --segment-min-days: two months.
inline constexpr double kDefaultSegmentMinDays = 60.0;
// The span before a rise whose median rate it is measured against, in days:
// six months of 30.4375 days.
inline constexpr double kSegmentBeforeDays = 182.625;
// The fewest points in that span from which a rise is looked for.
inline constexpr std::size_t kSegmentMinBefore = 3;

// The index of the last sustained rise of `rate` at `days` (ascending, in
// days): the first point i of a run of points each such that
//  - rate[i] >= factor * m, where m is the median of the rates at the
//    times in [days[i] - kSegmentBeforeDays, days[i]), of which there are at
//    least kSegmentMinBefore, m > 0;
//  - the median of the rates at the times in [days[i], days[i] + minDays)
//    (the lower of the middle two for an even count) is at least
//    factor * m: the level holds;
//  - days.back() - days[i] >= minDays: a segment shorter than that is no
//    segment.
// Nothing when there is none.
std::optional<std::size_t> LastRise(std::span<const double> days, std::span<const double> rate, double factor,
                                    double minDays);

}  // namespace declfit::wells
