// A sum of doubles that is the exact sum rounded once to the nearest
// double, so that it is the same bits for any order of its terms: the roll-up
// of a field gives the same file whatever the order of its wells, without
// keeping and sorting every term.
//
// The method is Shewchuk's: the running sum is kept as a short list of
// non-overlapping partials whose exact sum is the exact sum of the terms
// (each two-sum hi + lo = x + y is exact in binary floating point with
// round-to-nearest and no contraction, which -ffp-contract=off guarantees);
// the value adds the partials from the largest down and corrects the one
// rounding that could fall on a half-way case, as Python's math.fsum does.
// Terms must be finite and their partial sums must not overflow.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace declfit::typecurve {

class ExactSum {
 public:
  void Add(double x) {
    std::size_t kept = 0;
    for (double y : partials_) {
      if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
      const double hi = x + y;
      const double lo = y - (hi - x);
      if (lo != 0.0) partials_[kept++] = lo;
      x = hi;
    }
    partials_.resize(kept);
    partials_.push_back(x);
  }

  // The exact sum rounded to the nearest double (ties to even); 0 for none.
  double Value() const {
    std::size_t n = partials_.size();
    if (n == 0) return 0.0;
    double hi = partials_[--n];
    double lo = 0.0;
    while (n > 0) {
      const double x = hi;
      const double y = partials_[--n];
      hi = x + y;
      lo = y - (hi - x);
      if (lo != 0.0) break;
    }
    // hi + lo is rounded; if lo is half an ulp of hi and the partials below
    // push the same way, the exact sum lies beyond the half-way point.
    if (n > 0 && ((lo < 0.0 && partials_[n - 1] < 0.0) || (lo > 0.0 && partials_[n - 1] > 0.0))) {
      const double y = lo * 2.0;
      const double x = hi + y;
      if (y == x - hi) hi = x;
    }
    return hi;
  }

 private:
  std::vector<double> partials_;  // non-overlapping, increasing in magnitude
};

}  // namespace declfit::typecurve
