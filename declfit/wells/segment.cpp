#include "declfit/wells/segment.h"

#include <algorithm>
#include <array>

namespace declfit::wells {
namespace {

// Whether rate[i] starts a rise: it and the next are `factor` times the
// median of the points before it.
bool Rises(std::span<const double> rate, std::size_t i, double factor) {
  if (i < kSegmentMinBefore || i + 1 >= rate.size()) return false;
  const std::size_t count = std::min(i, kSegmentMedianPoints);
  std::array<double, kSegmentMedianPoints> window{};
  std::copy(rate.begin() + static_cast<std::ptrdiff_t>(i - count), rate.begin() + static_cast<std::ptrdiff_t>(i),
            window.begin());
  // The median: the mean of the two middle values for an even count.
  const auto end = window.begin() + static_cast<std::ptrdiff_t>(count);
  std::sort(window.begin(), end);
  const double median = count % 2 == 1 ? window[count / 2] : 0.5 * (window[count / 2 - 1] + window[count / 2]);
  const double threshold = factor * median;
  return median > 0.0 && rate[i] >= threshold && rate[i + 1] >= threshold;
}

}  // namespace

std::optional<std::size_t> LastRise(std::span<const double> rate, double factor) {
  for (std::size_t i = rate.size(); i-- > 0;) {
    if (!Rises(rate, i, factor)) continue;
    // The first of a run: the point after a rise may itself stand above
    // the median before it, which still holds lower rates.
    while (i > 0 && Rises(rate, i - 1, factor)) --i;
    return i;
  }
  return std::nullopt;
}

}  // namespace declfit::wells
