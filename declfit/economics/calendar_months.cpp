#include "declfit/economics/calendar_months.h"

namespace declfit::economics {
namespace {

using std::chrono::year_month;
using std::chrono::year_month_day;

// The first day of the month `k` calendar months after the as-of date's.
std::chrono::sys_days FirstOfMonthAfter(year_month_day asOf, std::size_t k) {
  const year_month month = asOf.year() / asOf.month() + std::chrono::months{static_cast<int>(k)};
  return std::chrono::sys_days{month / std::chrono::day{1}};
}

}  // namespace

std::chrono::year_month_day EndOfMonths(year_month_day asOf, std::size_t months) {
  if (months == 0) return asOf;
  return year_month_day{FirstOfMonthAfter(asOf, months)};
}

Result<std::vector<EconomicMonth>> EconomicMonths(year_month_day asOf, std::size_t count) {
  if (!asOf.ok() || asOf.year() < std::chrono::year{1} || asOf.year() > std::chrono::year{9999}) {
    return EconomicsError::kInvalidAsOfDate;
  }
  const std::chrono::sys_days asOfDay{asOf};
  const double daysOfFirstMonth =
      static_cast<unsigned>(
      std::chrono::year_month_day_last{asOf.year(), std::chrono::month_day_last{asOf.month()}}.day());
  std::vector<EconomicMonth> months(count);
  std::chrono::sys_days start = asOfDay;
  for (std::size_t i = 0; i < count; ++i) {
    const std::chrono::sys_days end = FirstOfMonthAfter(asOf, i + 1);
    EconomicMonth& month = months[i];
    month.start = year_month_day{start};
    month.startDay = static_cast<double>((start - asOfDay).count());
    month.endDay = static_cast<double>((end - asOfDay).count());
    month.length = i == 0 ? month.endDay / daysOfFirstMonth : 1.0;
    month.endTime = i == 0 ? month.length : months[0].length + static_cast<double>(i);
    start = end;
  }
  return months;
}

}  // namespace declfit::economics
