// Discount factors of the three compoundings against their textbook forms,
// and the discount time of a month, end- and mid-month, from a first of
// month and from a day inside one.
#include "declfit/economics/discounting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace declfit::economics {
namespace {

using std::chrono::year;

// Relative, not absolute, so one tolerance serves factors near 1 and tiny ones after 599.5 months;
// every expected value here is positive, so the division never meets zero.
double RelativeError(double expected, double actual) {
  return std::fabs(actual - expected) / std::fabs(expected);
}

TEST(DiscountFactor, MatchesEachCompounding) {
  // From -50 % to 250 %, each rate keeps 1 + r and 1 + r / 12 positive, so every textbook form
  // below is defined.
  for (double percent : {-50.0, -1.0, 0.0, 0.5, 10.0, 15.0, 250.0}) {
    const double r = percent / 100.0;
    // Half months stand for mid-month times; at 0 months every compounding gives 1.
    for (double months : {0.0, 0.5, 1.0, 11.5, 12.0, 120.0, 599.5}) {
      SCOPED_TRACE(::testing::Message() << percent << " % at " << months << " months");
      // Effective annual: 1 + r per year, so 10 % at 6 months is 1.1^-0.5.
      EXPECT_LE(RelativeError(std::pow(1.0 + r, -months / 12.0),
                              DiscountFactor(percent, Compounding::kEffectiveAnnual, months)),
                1e-12);
      // Nominal monthly: r / 12 a month, so 12 % is 1 % a month.
      EXPECT_LE(RelativeError(std::pow(1.0 + r / 12.0, -months),
                              DiscountFactor(percent, Compounding::kNominalMonthly, months)),
                1e-12);
      EXPECT_LE(RelativeError(std::exp(-r * months / 12.0),
                              DiscountFactor(percent, Compounding::kContinuous, months)),
                1e-12);
    }
  }
  // One year at 10 %: 1 / 1.1, 1 / (1 + 0.1 / 12)^12, exp(-0.1); three
  // different numbers.
  EXPECT_NEAR(DiscountFactor(10.0, Compounding::kEffectiveAnnual, 12.0), 0.9090909090909091, 1e-15);
  EXPECT_NEAR(DiscountFactor(10.0, Compounding::kNominalMonthly, 12.0), 0.9052124297906332, 1e-15);
  EXPECT_NEAR(DiscountFactor(10.0, Compounding::kContinuous, 12.0), 0.9048374180359595, 1e-15);
}

TEST(DiscountRate, MustBeFiniteAndAboveMinus100) {
  EXPECT_TRUE(IsValidDiscountRate(0.0));
  // The bound is strict: -99.9 % passes, while -100 % would make 1 + r zero.
  EXPECT_TRUE(IsValidDiscountRate(-99.9));
  EXPECT_FALSE(IsValidDiscountRate(-100.0));
  EXPECT_FALSE(IsValidDiscountRate(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(IsValidDiscountRate(std::numeric_limits<double>::quiet_NaN()));
}

TEST(DiscountTime, IsTheMonthsEndOrMiddle) {
  const std::vector<EconomicMonth> whole = EconomicMonths(year{2025} / 3 / 1, 3).value();
  const double endWhole[] = {1.0, 2.0, 3.0}, midWhole[] = {0.5, 1.5, 2.5};
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // Exact equality holds because whole and half months are exact in binary.
    EXPECT_EQ(DiscountTime(whole[i], DiscountTiming::kEndOfMonth), endWhole[i]);
    EXPECT_EQ(DiscountTime(whole[i], DiscountTiming::kMidMonth), midWhole[i]);
  }
  // From April 21: month 1 is 10 of April's 30 days.
  const std::vector<EconomicMonth> part = EconomicMonths(year{2025} / 4 / 21, 3).value();
  const double first = 10.0 / 30.0;
  const double endPart[] = {first, first + 1.0, first + 2.0};
  // A part month's middle is half its fraction; each later month's middle is half a month past the
  // previous end.
  const double midPart[] = {first / 2.0, first + 0.5, first + 1.5};
  for (std::size_t i = 0; i < part.size(); ++i) {
    // DOUBLE_EQ allows for rounding, since 10 / 30 is not exact in binary.
    EXPECT_DOUBLE_EQ(DiscountTime(part[i], DiscountTiming::kEndOfMonth), endPart[i]);
    EXPECT_DOUBLE_EQ(DiscountTime(part[i], DiscountTiming::kMidMonth), midPart[i]);
  }
}

}  // namespace
}  // namespace declfit::economics
