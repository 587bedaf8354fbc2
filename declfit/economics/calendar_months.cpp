/*
 * Lays out a cash flow's months from an as-of date: MonthSequence walks calendar months one Next
 * call at a time, carrying the previous boundary in start_ and month_, and EconomicMonths checks
 * the date and collects the first count of them.
 */
#include "declfit/economics/calendar_months.h"

namespace declfit::economics {
namespace {

using std::chrono::year_month;
using std::chrono::year_month_day;

// The first day of the month `k` calendar months after the as-of date's.
std::chrono::sys_days FirstOfMonthAfter(year_month_day asOf, std::size_t k) {
  // Arithmetic on year_month carries into the year and has no day to overflow: 2024-11 plus 3
  // months is 2025-02.
  const year_month month = asOf.year() / asOf.month() + std::chrono::months{static_cast<int>(k)};
  return std::chrono::sys_days{month / std::chrono::day{1}};
}

}  // namespace

std::chrono::year_month_day EndOfMonths(year_month_day asOf, std::size_t months) {
  if (months == 0) return asOf;
  return year_month_day{FirstOfMonthAfter(asOf, months)};
}

MonthSequence::MonthSequence(year_month_day asOf)
    : asOf_(asOf),
      asOfDay_(asOf),
      start_(asOf),
      month_(asOf.year() / asOf.month()),
      daysOfFirstMonth_(static_cast<unsigned>(std::chrono::year_month_day_last{
          asOf.year(), std::chrono::month_day_last{
                           asOf.month()}}.day())) {}

EconomicMonth MonthSequence::Next() {
  // Month by month from the last one: the same dates as FirstOfMonthAfter,
  // without a conversion of a day count back to a date.
  const year_month following = month_ + std::chrono::months{1};
  const std::chrono::sys_days end{following / std::chrono::day{1}};
  ++count_;
  EconomicMonth month;
  // Only month 1 starts on the as-of date; month_ still names its calendar month, so later months
  // start on a first.
  month.start = count_ == 1 ? asOf_ : month_ / std::chrono::day{1};
  month_ = following;
  month.startDay = static_cast<double>((start_ - asOfDay_).count());
  month.endDay = static_cast<double>((end - asOfDay_).count());
  // From 2024-01-15, endDay 17 over 31 days gives month 1 a length of about 0.548; from a first of
  // month, the ratio is exactly 1.
  if (count_ == 1) firstLength_ = month.endDay / daysOfFirstMonth_;
  month.length = count_ == 1 ? firstLength_ : 1.0;
  month.endTime = count_ == 1 ? firstLength_ : firstLength_ + static_cast<double>(count_ - 1);
  start_ = end;
  return month;
}

bool IsValidAsOfDate(year_month_day asOf) {
  return asOf.ok() && asOf.year() >= std::chrono::year{1} && asOf.year() <= std::chrono::year{9999};
}

Result<std::vector<EconomicMonth>> EconomicMonths(year_month_day asOf, std::size_t count) {
  if (!IsValidAsOfDate(asOf)) return EconomicsError::kInvalidAsOfDate;
  MonthSequence sequence(asOf);
  std::vector<EconomicMonth> months(count);
  for (EconomicMonth& month : months) month = sequence.Next();
  return months;
}

}  // namespace declfit::economics
