// Discount factors: the present value of money at a time after the as-of
// date, for an annual rate given in percent.
//
// With r = ratePercent / 100 and t the time in months from the as-of date
// (calendar_months.h: the months clock), the factor that multiplies an
// amount at t is exp(-(t * c)), c the rate per month as a continuous rate:
//   kEffectiveAnnual  (1 + r)^(-t/12)      c = log1p(r) / 12
//   kNominalMonthly   (1 + r/12)^(-t)      c = log1p(r / 12)
//   kContinuous       exp(-r t / 12)       c = r / 12
// (log1p keeps the digits of small rates). The months of a cash flow are
// one apart after the first, so their factors are exp(-(t_2 * c)) times
// exp(-(k c)) for k = 0, 1, ... from month 2 on, the latter from one
// exponential per twelve months (monthly_growth.h): within a few ulps
// of DiscountFactor at each month's time.
//
// The time of a month's amounts (DiscountTime):
//   kEndOfMonth  its end, endTime (m from a first of month);
//   kMidMonth    its middle, endTime - length / 2 (m - 1/2 from a first of
//                month; half of month 1's own length for a first month that
//                starts mid-month).
// Capital dated on the as-of date is at t = 0 and undiscounted under every
// convention.
#pragma once

#include "declfit/economics/calendar_months.h"

namespace declfit::economics {

enum class Compounding { kEffectiveAnnual, kNominalMonthly, kContinuous };

enum class DiscountTiming { kEndOfMonth, kMidMonth };

// A finite rate above -100 % (every factor is then positive).
bool IsValidDiscountRate(double ratePercent);

// The factor of an amount `months` months after the as-of date.
double DiscountFactor(double ratePercent, Compounding compounding, double months);

// The rate per month as a continuous rate, c above: DiscountFactor is
// exp(-(months * c)).
double MonthlyDiscountLog(double ratePercent, Compounding compounding);

// The time in months at which `month`'s amounts are discounted.
double DiscountTime(const EconomicMonth& month, DiscountTiming timing);

}  // namespace declfit::economics
