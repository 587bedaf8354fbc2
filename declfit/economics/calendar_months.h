// The months of a cash flow: calendar months counted from the as-of date,
// and the gross volume of a product in each of them.
//
// Month 1 runs from the as-of date to the first day of the next calendar
// month; month m >= 2 is the (m - 1)-th whole calendar month after the as-of
// date's. An as-of date on the first of a month makes month 1 that whole
// month; an as-of date of 2024-01-15 makes month 1 the 17 days from January
// 15 to 31, month 2 February (29 days), month 3 March, and so on. Every
// boundary but the as-of date is the first day of a month, so a month's
// columns always belong to one calendar month.
//
// Two clocks, both from the as-of date:
//  - days, the clock of forecast volumes: whole days, exact in a double;
//    month m holds the days [startDay, endDay);
//  - months, the clock of discounting and payout: a whole calendar month
//    counts 1, and month 1 counts its share of its calendar month, its days
//    over the days of that month (17 / 31 above; 1 from a first of month).
//    Month m ends at endTime = length_1 + (m - 1), that one sum, so that from
//    a first of month the ends are the integers m exactly.
//
// Volumes are the forecast's volume over each month's days, never a rate
// times a number of days: the cumulative at the month's end minus the
// cumulative at its start, or better the forecast's own volume over the
// interval where it has one (forecast/arps.h Volume keeps its digits late in
// a forecast, where two cumulatives agree in most of theirs).
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <vector>

#include "declfit/economics/economics_error.h"

namespace declfit::economics {

// One month of a cash flow.
struct EconomicMonth {
  std::chrono::year_month_day start;  // its first day: the as-of date for month 1
  double startDay = 0.0;              // days from the as-of date to its start
  double endDay = 0.0;                // to its end, the first day of the next month
  double length = 1.0;                // in months: 1, or month 1's share of its month
  double endTime = 1.0;               // months from the as-of date to its end
};

// A valid date of the years 1 to 9999: an as-of date (kInvalidAsOfDate
// otherwise).
bool IsValidAsOfDate(std::chrono::year_month_day asOf);

// The first `count` months from `asOf`. Errors: kInvalidAsOfDate. A date from a table
// (wells/field_value.h CalendarDate d) is
// std::chrono::year{d.year} / d.month / d.day.
Result<std::vector<EconomicMonth>> EconomicMonths(std::chrono::year_month_day asOf,
                                                  std::size_t count);

// The months from an as-of date one after another, as EconomicMonths lists
// them, for a caller that keeps no list.
class MonthSequence {
 public:
  // `asOf` must be a date EconomicMonths accepts.
  explicit MonthSequence(std::chrono::year_month_day asOf);
  // Month 1 at the first call, then month 2, ...
  EconomicMonth Next();

 private:
  std::chrono::year_month_day asOf_;
  std::chrono::sys_days asOfDay_, start_;
  std::chrono::year_month month_;  // the month of start_
  double daysOfFirstMonth_;
  double firstLength_ = 1.0;
  std::size_t count_ = 0;
};

// The date `months` calendar-month boundaries after the as-of date: the end
// of month `months`, the first day after it; the as-of date itself for 0.
// The economic limit date of a life of L months is EndOfMonths(asOf, L).
std::chrono::year_month_day EndOfMonths(std::chrono::year_month_day asOf, std::size_t months);

// The volume of each month, from a cumulative volume: volumes[i] =
// cumulative(months[i].endDay) - cumulative(months[i].startDay), each
// boundary evaluated once. `cumulative(t)` is the cumulative volume at t days
// from the as-of date (any constant offset cancels, so the cumulative since
// the forecast's start will do). The result has months.size() entries.
template <typename Cumulative>
std::vector<double> MonthlyVolumesFromCumulative(std::span<const EconomicMonth> months,
                                                 Cumulative&& cumulative) {
  std::vector<double> volumes(months.size());
  if (months.empty()) return volumes;
  double previous = cumulative(months.front().startDay);
  for (std::size_t i = 0; i < months.size(); ++i) {
    const double next = cumulative(months[i].endDay);
    volumes[i] = next - previous;
    previous = next;
  }
  return volumes;
}

// The volume of each month, from the volume over an interval:
// volumes[i] = volume(months[i].startDay, months[i].endDay), with
// `volume(t1, t2)` the volume produced from t1 to t2 days after the as-of
// date (t1 <= t2). The result has months.size() entries; `volumes` is
// resized to them, its memory kept for a caller that fills one well after
// another.
template <typename IntervalVolume>
void MonthlyVolumesFromIntervals(std::span<const EconomicMonth> months, IntervalVolume&& volume,
                                 std::vector<double>& volumes) {
  volumes.resize(months.size());
  for (std::size_t i = 0; i < months.size(); ++i) {
    volumes[i] = volume(months[i].startDay, months[i].endDay);
  }
}

// The same into a new vector.
template <typename IntervalVolume>
std::vector<double> MonthlyVolumesFromIntervals(std::span<const EconomicMonth> months,
                                                IntervalVolume&& volume) {
  std::vector<double> volumes;
  MonthlyVolumesFromIntervals(months, volume, volumes);
  return volumes;
}

}  // namespace declfit::economics
