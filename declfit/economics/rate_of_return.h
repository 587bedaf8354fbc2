// The internal rate of return of a stream of dated amounts: the effective
// annual rate at which their present value is zero, and only when there is
// exactly one such rate.
//
// The present value at a monthly log-rate s = ln(1 + monthly rate) = ln(1 +
// i) / 12, for amounts c_k at times t_k (months, strictly increasing), is the
// exponential sum
//   F(s) = sum_k c_k exp(-t_k s),
// whose roots in s over the whole real line are the rates of return over
// (-100 %, +infinity); the annual rate is i = expm1(12 s).
//
// Counting the roots (the answer is empty unless there is exactly one):
//  1. Descartes' rule of signs holds for exponential sums with increasing
//     times: F has at most V real roots, V the sign changes of the nonzero
//     c_k in time order, and an odd number of them (with multiplicity) when
//     V is odd, an even number when V is even. V = 0: no rate
//     (kNoSignChange). V = 1: exactly one.
//  2. Every root lies in a bracket [lo, hi] beyond which the first amount
//     (s >= hi) or the last (s <= lo) outweighs all the others together:
//     hi = ln(sum_{k>0} |c_k| / |c_0|) / (t_1 - t_0), lo likewise from the
//     end (each with a margin of 1).
//  3. For V >= 2, first a cheap scan: the signs of F at the bracket's ends
//     are those of the last and the first amount, and F is evaluated at
//     rates spread over (-100 %, +infinity), 0 % first, until two sign
//     changes prove two roots (kMultipleRoots): one evaluation settles an
//     investment, income and an abandonment cost. Otherwise the roots are isolated by Rolle's
//     theorem, the proof of Descartes' rule made into an algorithm: with
//     u between the times of the first sign change, G(s) = exp(u s) F(s)
//     has the roots of F, and G'(s) exp(-u s) = sum_k c_k (u - t_k)
//     exp(-t_k s) is an exponential sum with V - 1 sign changes; its roots
//     (found the same way, recursively) cut [lo, hi] into pieces on which
//     G is monotone, so F has at most one root in each, there exactly when
//     F changes sign between the piece's ends. A piece end where |F| is
//     within the rounding of its sum (a root where F touches zero, a double
//     root) counts as a root of its own.
//  4. The one root is found by a safeguarded Newton iteration on s
//     (Newton's step when it stays inside the bracket that the signs of F
//     keep, bisection otherwise), started at s = 0 when it is inside,
//     until the step is below a few ulps of s or the bracket is two
//     adjacent doubles.
// F is evaluated scaled by exp(t_ref s), t_ref the first time for s >= 0
// and the last for s < 0, so that no term overflows; the scale is positive
// and leaves the signs and roots alone. The factors exp(-(t_k - t_ref) s)
// are built as products of the factors of the gaps between consecutive
// times, one exponential per distinct gap, and a value within (3 n + 8)
// ulps of the sum of the terms' magnitudes is taken as zero.
#pragma once

#include <optional>
#include <span>

namespace declfit::economics {

// An amount at a time in months from the as-of date.
struct TimedAmount {
  double months = 0.0;
  double amount = 0.0;
};

// Why a stream has no rate of return, and its message.
enum class NoRateOfReturn {
  // No two nonzero amounts of opposite signs.
  // "no rate of return: the cash flow never changes sign"
  kNoSignChange,
  // The present value is not zero at any rate (V even, the roots absent).
  // "no rate of return: the present value is zero at no rate"
  kNoRoot,
  // The present value is zero at two or more rates, or touches zero.
  // "no single rate of return: the present value is zero at more than one rate"
  kMultipleRoots,
  // The one rate is beyond the largest double, in percent a year.
  // "the rate of return is beyond the range of a double"
  kBeyondRange,
};

const char* ReasonMessage(NoRateOfReturn reason);

// The rate, or why there is none.
struct RateOfReturn {
  std::optional<double> percentPerYear;                   // effective annual, in percent
  NoRateOfReturn reason = NoRateOfReturn::kNoSignChange;  // when there is none
};

// The internal rate of return of `flows`, in strictly increasing time order
// with finite amounts (zero amounts are left out). Effective annual, in
// percent: 100 * expm1(12 s) for the one root s.
RateOfReturn InternalRateOfReturn(std::span<const TimedAmount> flows);

}  // namespace declfit::economics
