#include "declfit/economics/rate_of_return.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace declfit::economics {
namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

struct Term {
  double t;  // months, strictly increasing
  double c;  // nonzero
};

int Sign(double x) { return (x > 0.0) - (x < 0.0); }

int SignChanges(std::span<const Term> terms) {
  int changes = 0;
  for (std::size_t k = 1; k < terms.size(); ++k)
    changes += Sign(terms[k].c) != Sign(terms[k - 1].c);
  return changes;
}

// exp(-gap |s|) for the gaps between consecutive times, one exponential per
// distinct gap: the months of a cash flow are one apart, so a stream takes a
// handful (the rounding of the times makes a few values of "one").
class GapFactors {
 public:
  explicit GapFactors(double s) : s_(std::fabs(s)) {}
  double Of(double gap) {
    for (std::size_t i = 0; i < size_; ++i) {
      if (gaps_[i] == gap) return factors_[i];
    }
    const std::size_t slot = next_++ % kSlots;
    gaps_[slot] = gap;
    factors_[slot] = std::exp(-(gap * s_));
    if (size_ < kSlots) ++size_;
    return factors_[slot];
  }

 private:
  static constexpr std::size_t kSlots = 4;
  double s_;
  double gaps_[kSlots] = {};
  double factors_[kSlots] = {};
  std::size_t size_ = 0, next_ = 0;
};

// F(s) scaled by exp(t_ref s), its derivative in s, and a bound on its
// rounding. Each term's factor exp(-(t_k - t_ref) s) <= 1 is the product of
// the gap factors between it and the reference end, so that the factor of
// the j-th term from there carries about 2 j roundings; with the sum's own,
// the value is within (3 n + 8) ulps of the sum of the magnitudes.
struct Evaluation {
  double value;
  double slope;
  double rounding;
};

Evaluation Evaluate(std::span<const Term> terms, double s) {
  const std::size_t n = terms.size();
  const bool fromFirst = s >= 0.0;
  const double reference = fromFirst ? terms.front().t : terms.back().t;
  GapFactors gaps(s);
  double value = 0.0, slope = 0.0, magnitude = 0.0, factor = 1.0;
  for (std::size_t j = 0; j < n && factor != 0.0; ++j) {
    const std::size_t k = fromFirst ? j : n - 1 - j;
    if (j > 0)
      factor *= gaps.Of(fromFirst ? terms[k].t - terms[k - 1].t : terms[k + 1].t - terms[k].t);
    const double x = terms[k].c * factor;
    value += x;
    slope += (reference - terms[k].t) * x;
    magnitude += std::fabs(x);
  }
  return {value, slope, static_cast<double>(3 * n + 8) * kEpsilon * magnitude};
}

// The sign of F at s, 0 when F is within its rounding of zero.
int SignAt(std::span<const Term> terms, double s) {
  const Evaluation e = Evaluate(terms, s);
  return std::fabs(e.value) <= e.rounding ? 0 : Sign(e.value);
}

// The one root of F in (lo, hi), where F has the sign signLo at lo and the
// other at hi: a safeguarded Newton iteration (Newton's step when it stays
// in the bracket and at least halves the step before last, bisection
// otherwise).
double Solve(std::span<const Term> terms, double lo, double hi, int signLo) {
  double s = lo < 0.0 && hi > 0.0 ? 0.0 : lo + (hi - lo) / 2.0;
  double step = hi - lo;
  double stepBefore = step;
  for (int iteration = 0; iteration < 400; ++iteration) {
    const Evaluation e = Evaluate(terms, s);
    if (e.value == 0.0) return s;
    if (Sign(e.value) == signLo) {
      lo = s;
    } else {
      hi = s;
    }
    const double newton = s - e.value / e.slope;  // NaN or infinite for a zero slope
    double next;
    if (newton > lo && newton < hi && std::fabs(newton - s) < 0.5 * std::fabs(stepBefore)) {
      next = newton;
    } else {
      next = lo + (hi - lo) / 2.0;
    }
    stepBefore = step;
    step = next - s;
    if (next == s || std::fabs(step) <= 4.0 * kEpsilon * std::fabs(next) + 1e-20) return next;
    s = next;
  }
  return s;
}

// Every root lies in [lo, hi]: beyond hi the first amount outweighs all the
// others together, below lo the last one does.
struct Bracket {
  double lo, hi;
};

Bracket RootBracket(std::span<const Term> terms) {
  const std::size_t n = terms.size();
  double afterFirst = 0.0, beforeLast = 0.0;
  for (std::size_t k = 1; k < n; ++k) afterFirst += std::fabs(terms[k].c);
  for (std::size_t k = 0; k + 1 < n; ++k) beforeLast += std::fabs(terms[k].c);
  const double gapFirst = terms[1].t - terms[0].t;
  const double gapLast = terms[n - 1].t - terms[n - 2].t;
  // The margin makes the outweighed rest at most exp(-1) of the dominant
  // amount at the bracket's end, well clear of rounding.
  const double hi = std::max(0.0, std::log(afterFirst / std::fabs(terms[0].c)) / gapFirst) +
                    std::max(1.0, 1.0 / gapFirst);
  const double lo = -(std::max(0.0, std::log(beforeLast / std::fabs(terms[n - 1].c)) / gapLast) +
                      std::max(1.0, 1.0 / gapLast));
  return {lo, hi};
}

// True when F is seen to change sign twice. Its signs at the bracket's ends
// are known without evaluating it (the first amount's at hi, the last one's
// at lo); F is evaluated at rates spread over (-100 %, +infinity), the
// undiscounted sum (0 %) first, until two sign changes show among the points
// in the order of s. One evaluation settles the common case of an
// investment, income and an abandonment cost: F(0) > 0 between two negative
// ends.
bool ScanShowsTwoRoots(std::span<const Term> terms, Bracket bracket) {
  static constexpr double kAnnualRates[] = {0.0,   0.1,  -0.5,    0.3,  -0.9,   1.0,
                                            -0.99, 0.03, -0.2,    3.0,  -0.999, 0.6,
                                            -0.05, 10.0, -0.9999, 30.0, 100.0,  1000.0};
  struct Point {
    double s;
    int sign;
  };
  std::vector<Point> points{{bracket.lo, Sign(terms.back().c)},
                            {bracket.hi, Sign(terms.front().c)}};
  for (double rate : kAnnualRates) {
    const double s = std::log1p(rate) / 12.0;
    if (!(s > bracket.lo && s < bracket.hi)) continue;
    const int sign = SignAt(terms, s);
    if (sign == 0) continue;
    points.insert(std::upper_bound(points.begin(), points.end(), s,
                                   [](double x, const Point& p) { return x < p.s; }),
                  Point{s, sign});
    int changes = 0;
    for (std::size_t i = 1; i < points.size(); ++i) changes += points[i].sign != points[i - 1].sign;
    if (changes >= 2) return true;
  }
  return false;
}

struct Root {
  double s;
  bool touching;  // |F| within rounding at a point where F' is zero
};

// The roots of F in [lo, hi], in increasing order (see the header, step 3).
std::vector<Root> FindRoots(std::span<const Term> terms, double lo, double hi) {
  const int changes = SignChanges(terms);
  if (changes == 0) return {};
  std::vector<double> cuts{lo};
  if (changes >= 2) {
    std::size_t j = 0;
    while (Sign(terms[j].c) == Sign(terms[j + 1].c)) ++j;
    const double u = terms[j].t + (terms[j + 1].t - terms[j].t) / 2.0;
    std::vector<Term> derivative(terms.begin(), terms.end());
    for (Term& term : derivative) term.c *= u - term.t;
    for (const Root& r : FindRoots(derivative, lo, hi)) cuts.push_back(r.s);
  }
  cuts.push_back(hi);
  std::vector<Root> roots;
  int previous = SignAt(terms, cuts[0]);
  if (previous == 0) roots.push_back({cuts[0], true});
  for (std::size_t i = 1; i < cuts.size(); ++i) {
    const int sign = SignAt(terms, cuts[i]);
    if (sign == 0) {
      roots.push_back({cuts[i], true});
    } else if (previous != 0 && sign != previous) {
      roots.push_back({Solve(terms, cuts[i - 1], cuts[i], previous), false});
    }
    previous = sign;
  }
  return roots;
}

}  // namespace

const char* ReasonMessage(NoRateOfReturn reason) {
  switch (reason) {
    case NoRateOfReturn::kNoSignChange:
      return "no rate of return: the cash flow never changes sign";
    case NoRateOfReturn::kNoRoot:
      return "no rate of return: the present value is zero at no rate";
    case NoRateOfReturn::kMultipleRoots:
      return "no single rate of return: the present value is zero at more than one rate";
    case NoRateOfReturn::kBeyondRange:
      return "the rate of return is beyond the range of a double";
  }
  return "no rate of return";
}

RateOfReturn InternalRateOfReturn(std::span<const TimedAmount> flows) {
  std::vector<Term> terms;
  terms.reserve(flows.size());
  for (const TimedAmount& flow : flows) {
    if (flow.amount != 0.0) terms.push_back({flow.months, flow.amount});
  }
  const int changes = SignChanges(terms);
  if (changes == 0) return {std::nullopt, NoRateOfReturn::kNoSignChange};
  const Bracket bracket = RootBracket(terms);
  double root;
  if (changes == 1) {
    root = Solve(terms, bracket.lo, bracket.hi, Sign(terms.back().c));
  } else {
    if (ScanShowsTwoRoots(terms, bracket)) return {std::nullopt, NoRateOfReturn::kMultipleRoots};
    const std::vector<Root> roots = FindRoots(terms, bracket.lo, bracket.hi);
    if (roots.empty()) return {std::nullopt, NoRateOfReturn::kNoRoot};
    if (roots.size() > 1 || roots[0].touching)
      return {std::nullopt, NoRateOfReturn::kMultipleRoots};
    root = roots[0].s;
  }
  const double percent = 100.0 * std::expm1(12.0 * root);
  if (!std::isfinite(percent)) return {std::nullopt, NoRateOfReturn::kBeyondRange};
  return {percent, NoRateOfReturn::kNoSignChange};
}

}  // namespace declfit::economics
