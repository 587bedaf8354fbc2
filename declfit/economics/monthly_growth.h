// exp(k c) for k = 0, 1, 2, ...: the monthly factors of an escalation
// (c = ln(1 + E) / 12) and of discounting (c = minus a rate per month), with
// one exponential per twelve values instead of one per month.
//
// The value of k = 12 a + j (0 <= j < 12) is exp((12 a) * c) * exp(j * c):
// two exponentials, each within an ulp of the exponential of its rounded
// argument, and one product, so every value is within 3 + |k c| ulps of
// exp(k c) (|k c| from the rounding of the argument (12 a) * c, which
// exp(k * c) itself would have): no error gathers month by month, as a
// running product's would, an ulp a month, 600 in 50 years.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace declfit::economics {

class MonthlyGrowth {
 public:
  // No growth (c = 0, the common case of costs and prices held flat) is 1
  // exactly, as exp(0) is, without an exponential.
  explicit MonthlyGrowth(double c) : c_(c) {
    for (std::size_t j = 0; j < kMonths; ++j) withinYear_[j] = c == 0.0 ? 1.0 : std::exp(static_cast<double>(j) * c);
  }

  // exp(k c), the next value, k counting from 0 at construction.
  double Next() {
    if (j_ == kMonths) {
      j_ = 0;
      if (c_ != 0.0) {
        years_ += 1.0;
        year_ = std::exp((12.0 * years_) * c_);
      }
    }
    return year_ * withinYear_[j_++];
  }

 private:
  static constexpr std::size_t kMonths = 12;
  double c_;
  std::array<double, kMonths> withinYear_{};
  double year_ = 1.0;   // exp((12 a) c)
  double years_ = 0.0;  // a
  std::size_t j_ = 0;
};

}  // namespace declfit::economics
