/*
 * Turns a well's raw points into the series a fit takes. PrepareWell drops points outside the time
 * window or on an excluded day, then nonpositive rates unless kept, optionally narrows to the last
 * rise found by LastRise, picks the first fitted point by the start rule, and re-bases the
 * remaining times at that point's period start, scaled into the fit's unit when the well has
 * dates. Name tables map time units and start rules to and from their option words, and
 * DataTimeUnit guesses a unit from the spacing of dated wells.
 */
#include "declfit/wells/prepare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>


namespace declfit::wells {
namespace {

struct UnitEntry {
  TimeUnit unit;
  std::string_view name;
  double days;
};
// Days per unit, a year of 365.25 days and its twelfth; these scale dated times into the unit.
constexpr std::array<UnitEntry, 3> kUnits{{
    {TimeUnit::kYears, "years", 365.25},
    {TimeUnit::kMonths, "months", 30.4375},
    {TimeUnit::kDays, "days", 1.0},
}};

const UnitEntry& Entry(TimeUnit unit) {
  for (const UnitEntry& e : kUnits) {
    if (e.unit == unit) return e;
  }
  // An enumerator not in the table falls back to years.
  return kUnits[0];
}

}  // namespace

std::string_view TimeUnitName(TimeUnit unit) { return Entry(unit).name; }

std::optional<TimeUnit> TimeUnitFromName(std::string_view name) {
  for (const UnitEntry& e : kUnits) {
    if (e.name == name) return e.unit;
  }
  return std::nullopt;
}

double DaysPerUnit(TimeUnit unit) { return Entry(unit).days; }

double RateTime(const Well& well, std::size_t i) {
  if (well.periodStart.empty()) return well.time[i];
  // With periods a rate belongs to the middle of its period: 0 to 30 gives 15.
  return 0.5 * (well.periodStart[i] + well.periodEnd[i]);
}

double PeriodStartTime(const Well& well, std::size_t i) {
  return well.periodStart.empty() ? well.time[i] : well.periodStart[i];
}

namespace {

struct StartEntry {
  StartRule rule;
  std::string_view name;
};
constexpr std::array<StartEntry, 3> kStartRules{{
    {StartRule::kPeak, "peak"},
    {StartRule::kMedianPeak, "median-peak"},
    {StartRule::kFirst, "first"},
}};

// The index into `kept` where the fitted points start.
std::size_t StartIndex(const Well& well, const std::vector<std::size_t>& kept, StartRule rule) {
  const auto rate = [&](std::size_t k) { return well.rate[kept[k]]; };
  std::size_t first = 0;
  // Strict > keeps the earliest of equal peaks; kFirst leaves first at 0.
  if (rule == StartRule::kPeak) {
    for (std::size_t k = 1; k < kept.size(); ++k) {
      if (rate(k) > rate(first)) first = k;
    }
  } else if (rule == StartRule::kMedianPeak) {
    // The running median of three; the end points are their own median.
    const auto median = [&](std::size_t k) {
      if (k == 0 || k + 1 == kept.size()) return rate(k);
      const double x = rate(k - 1), y = rate(k), z = rate(k + 1);
      // The median of three: for 1, 5, 3, min(1,5) is 1, min(5,3) is 3, and the max gives 3.
      return std::max(std::min(x, y), std::min(std::max(x, y), z));
    };
    std::size_t top = 0;
    for (std::size_t k = 1; k < kept.size(); ++k) {
      if (median(k) > median(top)) top = k;
    }
    // The median is the rate of a point of its window: the earliest such
    // point starts the fit, not the window's middle.
    first = top;
    // Rates 1, 5, 3, 4 give medians 1, 3, 4, 4; top is 2, the earliest largest, and of its window
    // 5, 3, 4 the rate 4 first stands at index 3, which starts the fit. A top at either end has no
    // window and stays.
    if (top > 0 && top + 1 < kept.size()) {
      for (std::size_t k = top - 1; k <= top + 1; ++k) {
        if (rate(k) == median(top)) {
          first = k;
          break;
        }
      }
    }
  }
  return first;
}

}  // namespace

std::string_view StartRuleName(StartRule rule) {
  for (const StartEntry& e : kStartRules) {
    if (e.rule == rule) return e.name;
  }
  return kStartRules[0].name;
}

std::optional<StartRule> StartRuleFromName(std::string_view name) {
  for (const StartEntry& e : kStartRules) {
    if (e.name == name) return e.rule;
  }
  return std::nullopt;
}

bool LeftOutByWindow(const Well& well, double time, const PrepareOptions& options) {
  // The start bound compares the exact time, the end bound and the excluded list the day it falls
  // in: with dates, 100.75 passes a toTime of 100 and is excluded by 100.
  const double day = well.hasDates ? std::floor(time) : time;
  return (options.fromTime && time < *options.fromTime) || (options.toTime && day > *options.toTime) ||
         std::find(options.excludedTimes.begin(), options.excludedTimes.end(), day) != options.excludedTimes.end();
}

PreparedWell PrepareWell(const Well& well, const PrepareOptions& options) {
  PreparedWell p;
  std::vector<std::size_t> kept;
  kept.reserve(well.rate.size());
  for (std::size_t i = 0; i < well.rate.size(); ++i) {
    const double time = well.time[i];
    if (LeftOutByWindow(well, time, options)) {
      ++p.outsideWindow;
      continue;
    }
    // The window is tested first, so a nonpositive point outside it counts as outside, not as
    // nonpositive.
    if (well.rate[i] > 0.0 || options.keepNonpositive) {
      kept.push_back(i);
    } else {
      ++p.nonpositive;
    }
  }
  // With --segment last, the start rule applies to the points from the last
  // rise on.
  std::optional<std::size_t> rise;
  if (options.segmentFactor) {
    // The rule is one of days: plain times are in the unit.
    const double days = well.hasDates ? 1.0 : DaysPerUnit(options.unit);
    // LastRise takes times in days: plain times in months are multiplied by 30.4375.
    std::vector<double> times(kept.size()), rates(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
      times[k] = well.time[kept[k]] * days;
      rates[k] = well.rate[kept[k]];
    }
    rise = LastRise(times, rates, *options.segmentFactor, options.segmentMinDays);
  }
  // The start rule runs on the points from the rise on, and its index is shifted back into kept.
  const std::size_t first =
      rise ? *rise + StartIndex(well, std::vector<std::size_t>(kept.begin() + static_cast<std::ptrdiff_t>(*rise), kept.end()),
                                options.start)
           : StartIndex(well, kept, options.start);
  // Counts kept points passed over by the rise and the start rule, not those dropped above.
  p.beforePeak = static_cast<std::int64_t>(first);
  if (rise) p.segmentStart = well.time[kept[first]];
  const std::size_t n = kept.size() - first;
  if (n == 0) {
    p.skipped = "no point to fit";
    return p;
  }
  p.firstTime = PeriodStartTime(well, kept[first]);
  p.midPeriod = !well.periodStart.empty();
  p.lastTime = well.time[kept.back()];
  const double scale = well.hasDates ? DaysPerUnit(options.unit) : 1.0;
  p.t.reserve(n);
  p.q.reserve(n);
  for (std::size_t k = first; k < kept.size(); ++k) {
    // Times start at zero at the first point's period start; dated times are divided into the
    // unit, plain ones are already in it.
    p.t.push_back((RateTime(well, kept[k]) - p.firstTime) / scale);
    p.q.push_back(well.rate[kept[k]]);
    if (!well.volume.empty()) p.volume.push_back(well.volume[kept[k]]);
  }
  // A short series is still filled; only the skip reason marks it.
  if (n < static_cast<std::size_t>(options.minPoints)) {
    p.skipped = std::to_string(n) + (n == 1 ? " point" : " points") + " to fit, fewer than " +
                std::to_string(options.minPoints);
  }
  return p;
}

std::optional<TimeUnit> DataTimeUnit(std::span<const Well> wells) {
  // The lower median of `values` (not empty), which it reorders.
  const auto lowerMedian = [](std::vector<double>& values) {
    // Index (size - 1) / 2: of four values, the second smallest.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
  };
  std::vector<double> spacings, wellSpacings;
  for (const Well& well : wells) {
    if (!well.hasDates || well.time.size() < 2) continue;
    spacings.clear();
    for (std::size_t i = 1; i < well.time.size(); ++i) spacings.push_back(well.time[i] - well.time[i - 1]);
    wellSpacings.push_back(lowerMedian(spacings));
  }
  if (wellSpacings.empty()) return std::nullopt;
  const double days = lowerMedian(wellSpacings);
  // Gaps of 28 to 31 days fall in the middle band as months; weekly or daily gaps, under 28, mean
  // days.
  if (days < 28.0) return TimeUnit::kDays;
  if (days < 365.0) return TimeUnit::kMonths;
  return TimeUnit::kYears;
}

}  // namespace declfit::wells
