// The rate of return: streams built from a chosen rate (so that the answer
// is known in closed form), end- and mid-month times, and the streams that
// have none: no sign change, no root, two roots far apart, two roots too
// close for any scan, a double root, a rate beyond a double.
#include "declfit/economics/rate_of_return.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/bits.h"

namespace declfit::economics {
namespace {

double RelativeError(double expected, double actual) {
  return std::fabs(actual - expected) / std::fabs(expected);
}

double Irr(const std::vector<TimedAmount>& flows) {
  const RateOfReturn irr = InternalRateOfReturn(flows);
  if (!irr.percentPerYear) {
    ADD_FAILURE() << ReasonMessage(irr.reason);
    return 0.0;
  }
  return *irr.percentPerYear;
}

NoRateOfReturn Reason(const std::vector<TimedAmount>& flows) {
  const RateOfReturn irr = InternalRateOfReturn(flows);
  EXPECT_FALSE(irr.percentPerYear) << *irr.percentPerYear;
  return irr.reason;
}

TEST(RateOfReturn, OfOneInvestmentAndOneReturn) {
  EXPECT_LE(RelativeError(10.0, Irr({{0.0, -100.0}, {12.0, 110.0}})), 1e-13);
  EXPECT_LE(RelativeError(-25.0, Irr({{0.0, -100.0}, {12.0, 75.0}})), 1e-13);
  // Six months: (1 + i)^(1/2) = 1.21 / 1.1 ... i = 21 %.
  EXPECT_LE(RelativeError(21.0, Irr({{0.0, -100.0}, {6.0, 110.0}})), 1e-13);
}

// An annuity: A a month for n months repays K = A (1 - (1 + x)^-n) / x at
// the monthly rate x, so its rate is (1 + x)^12 - 1 a year; mid-month, K is
// that times (1 + x)^(1/2).
TEST(RateOfReturn, OfAnAnnuityEndAndMidMonth) {
  for (double x : {0.001, 0.01, 0.05, 0.3}) {
    for (bool midMonth : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "x = " << x << (midMonth ? " mid-month" : " end-month"));
      const int n = 36;
      const double a = 1000.0;
      double k = a * (1.0 - std::pow(1.0 + x, -n)) / x;
      if (midMonth) k *= std::sqrt(1.0 + x);
      std::vector<TimedAmount> flows{{0.0, -k}};
      for (int m = 1; m <= n; ++m) flows.push_back({midMonth ? m - 0.5 : m, a});
      EXPECT_LE(RelativeError(100.0 * (std::pow(1.0 + x, 12.0) - 1.0), Irr(flows)), 1e-10);
    }
  }
}

TEST(RateOfReturn, NeedsASignChange) {
  EXPECT_EQ(Reason({}), NoRateOfReturn::kNoSignChange);
  EXPECT_EQ(Reason({{1.0, 5.0}, {2.0, 3.0}}), NoRateOfReturn::kNoSignChange);
  EXPECT_EQ(Reason({{0.0, -5.0}, {2.0, 0.0}, {3.0, -1.0}}), NoRateOfReturn::kNoSignChange);
  EXPECT_EQ(Reason({{0.0, 0.0}, {2.0, 0.0}}), NoRateOfReturn::kNoSignChange);
}

// Two sign changes: -1 + c1 z - c2 z^2 with z = (1 + i)^-1 a year, the
// roots chosen, or none.
TEST(RateOfReturn, IsRefusedWithTwoRootsOrNone) {
  struct Case {
    const char* name;
    std::vector<TimedAmount> flows;
    NoRateOfReturn reason;
  };
  // (1 - 1.1 z)(1 - 1.2 z) = 1 - 2.3 z + 1.32 z^2: rates 10 % and 20 %.
  // (1 - 1.1 z)(1 - 1.105 z): 10 % and 10.5 %, between any scan's rates.
  // The abandonment of a new well: a second rate near -100 %.
  std::vector<TimedAmount> abandoned{{0.0, -1000.0}};
  for (int m = 1; m < 24; ++m) abandoned.push_back({double(m), 100.0});
  abandoned.push_back({24.0, -400.0});
  const Case cases[] = {
      {"10 % and 20 %", {{0.0, -1.0}, {12.0, 2.3}, {24.0, -1.32}}, NoRateOfReturn::kMultipleRoots},
      {"10 % and 10.5 %",
       {{0.0, -1.0}, {12.0, 2.205}, {24.0, -1.2155}},
       NoRateOfReturn::kMultipleRoots},
      {"0 % twice (a double root)",
       {{0.0, -1.0}, {12.0, 2.0}, {24.0, -1.0}},
       NoRateOfReturn::kMultipleRoots},
      {"abandonment after the last income", abandoned, NoRateOfReturn::kMultipleRoots},
      {"no root: 1 - 1.5 z + z^2 > 0",
       {{0.0, -1.0}, {12.0, 1.5}, {24.0, -1.0}},
       NoRateOfReturn::kNoRoot},
      {"a double root among four sign changes: 1 - 1.5 z + z^2 - 1.5 z^3 + z^4 = (1 - z)^2 (1 + "
       "0.5 z + z^2)",
       {{0.0, -1.0}, {1.0, 1.5}, {2.0, -1.0}, {3.0, 1.5}, {4.0, -1.0}},
       NoRateOfReturn::kMultipleRoots},
      {"no root, four sign changes",
       {{0.0, -1.0}, {1.0, 1.2}, {2.0, -1.0}, {3.0, 1.2}, {4.0, -1.0}},
       NoRateOfReturn::kNoRoot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reason(c.flows), c.reason);
  }
}

// Three sign changes and one root: 2 z^3 - 3 z^2 + 3 z - 1 = (2 z - 1)(z^2 -
// z + 1), z = 1/2, 100 % a year; the quadratic has no real root. Only the
// isolation by the derivatives shows that no pair hides between the scan's
// rates.
TEST(RateOfReturn, IsFoundAmongThreeSignChanges) {
  EXPECT_LE(RelativeError(100.0, Irr({{0.0, -1.0}, {12.0, 3.0}, {24.0, -3.0}, {36.0, 2.0}})),
            1e-12);
  // And with the times in mid-month halves: (2w - 1)(w^2 - w + 1) in w =
  // z^(1/2) at 0, 6, 12 and 18 months, w = 1/2: 300 % a year.
  EXPECT_LE(RelativeError(300.0, Irr({{0.0, -1.0}, {6.0, 3.0}, {12.0, -3.0}, {18.0, 2.0}})), 1e-12);
}

TEST(RateOfReturn, BeyondTheRangeOfADouble) {
  EXPECT_EQ(Reason({{0.0, -1.0}, {1.0, 1e300}}), NoRateOfReturn::kBeyondRange);
}

// The roots of a stream do not depend on its scale: halving every amount
// (exact in binary) gives the same bits.
TEST(RateOfReturn, IsTheSameBitsForHalfTheAmounts) {
  std::vector<TimedAmount> flows{{0.0, -1234.5}};
  for (int m = 1; m <= 60; ++m) flows.push_back({m - 0.5, 40.0 * std::exp(-m / 30.0)});
  std::vector<TimedAmount> half = flows;
  for (TimedAmount& f : half) f.amount /= 2.0;
  EXPECT_SAME_BITS(Irr(flows), Irr(half));
}

}  // namespace
}  // namespace declfit::economics
