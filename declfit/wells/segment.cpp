#include "declfit/wells/segment.h"

#include <algorithm>
#include <vector>

namespace declfit::wells {
namespace {

// The median of rate[first, last): for an even count the mean of the two
// middle values, or with `lower` the lower of them (a level that holds is
// held by the lower half of its points, so that a spike followed by a point
// back on the decline does not hold). `scratch` is reused between calls.
double Median(std::span<const double> rate, std::size_t first, std::size_t last, bool lower,
              std::vector<double>& scratch) {
  scratch.assign(rate.begin() + static_cast<std::ptrdiff_t>(first), rate.begin() + static_cast<std::ptrdiff_t>(last));
  const std::size_t n = scratch.size();
  const auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(scratch.begin(), middle, scratch.end());
  if (n % 2 == 1) return *middle;
  const double below = *std::max_element(scratch.begin(), middle);
  return lower ? below : 0.5 * (below + *middle);
}

class RiseTest {
 public:
  RiseTest(std::span<const double> days, std::span<const double> rate, double factor, double minDays)
      : days_(days), rate_(rate), factor_(factor), minDays_(minDays) {}

  // Whether point i starts a rise (segment.h).
  bool Rises(std::size_t i) {
    if (days_.back() - days_[i] < minDays_) return false;
    const std::size_t from = static_cast<std::size_t>(
        std::lower_bound(days_.begin(), days_.begin() + static_cast<std::ptrdiff_t>(i), days_[i] - kSegmentBeforeDays) -
        days_.begin());
    if (i - from < kSegmentMinBefore) return false;
    // A rise stands above the lowest rate before it too: most points of a
    // declining well are no rise, and are told so without a median.
    const double lowest = *std::min_element(rate_.begin() + static_cast<std::ptrdiff_t>(from),
                                            rate_.begin() + static_cast<std::ptrdiff_t>(i));
    if (!(rate_[i] >= factor_ * lowest)) return false;
    const double before = Median(rate_, from, i, false, scratch_);
    const double threshold = factor_ * before;
    if (!(before > 0.0) || !(rate_[i] >= threshold)) return false;
    const std::size_t to = static_cast<std::size_t>(
        std::lower_bound(days_.begin() + static_cast<std::ptrdiff_t>(i), days_.end(), days_[i] + minDays_) -
        days_.begin());
    return Median(rate_, i, to, true, scratch_) >= threshold;
  }

 private:
  std::span<const double> days_;
  std::span<const double> rate_;
  double factor_;
  double minDays_;
  std::vector<double> scratch_;
};

}  // namespace

std::optional<std::size_t> LastRise(std::span<const double> days, std::span<const double> rate, double factor,
                                    double minDays) {
  RiseTest test(days, rate, factor, minDays);
  for (std::size_t i = rate.size(); i-- > 0;) {
    if (!test.Rises(i)) continue;
    // The first of a run: the point after a rise may itself stand above
    // the median before it, which still holds lower rates.
    while (i > 0 && test.Rises(i - 1)) --i;
    return i;
  }
  return std::nullopt;
}

}  // namespace declfit::wells
