// A well made ready for its fit: which points are fitted, and time from the
// first of them in the chosen unit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/wells/segment.h"
#include "declfit/wells/well.h"

namespace declfit::wells {

enum class TimeUnit { kYears, kMonths, kDays };

// "years", "months", "days".
std::string_view TimeUnitName(TimeUnit unit);
std::optional<TimeUnit> TimeUnitFromName(std::string_view name);

// Days in one unit: the Julian year of 365.25 days, a twelfth of it
// (30.4375) and 1.
double DaysPerUnit(TimeUnit unit);

// The time unit of the data's own period, for a type curve whose periods
// follow it: the lower median, over the wells with dates and at least two
// points, of each well's lower median spacing of its points in days; under
// 28 days (daily readings) days, under 365 days (months, quarters, half
// years) months, else years. Nothing when no well has dates and two points.
std::optional<TimeUnit> DataTimeUnit(std::span<const Well> wells);

// Where the fitted points start, among the points kept:
//  peak         the first point of the largest rate;
//  median-peak  at the largest running median of three (the first such
//               median; the end points are their own median), the earliest
//               point of its window holding that median: one outlier month
//               above both its neighbours is not the start;
//  first        the first point.
enum class StartRule { kPeak, kMedianPeak, kFirst };

// "peak", "median-peak", "first".
std::string_view StartRuleName(StartRule rule);
std::optional<StartRule> StartRuleFromName(std::string_view name);

struct PrepareOptions {
  bool keepNonpositive = false;  // keep rates that are zero or negative
  StartRule start = StartRule::kPeak;
  TimeUnit unit = TimeUnit::kYears;
  int minPoints = 5;             // fewer fitted points: the well is skipped
  // A window of times (as read: day numbers with dates) outside which no
  // point is fitted, and days (or plain times) whose points are not fitted;
  // set per well by overrides.
  std::optional<double> fromTime;
  std::optional<double> toTime;
  std::vector<double> excludedTimes;
  // --segment last: the fit starts at the peak after the last sustained rise
  // (LastRise, with this factor, holding for segmentMinDays), when the well
  // has one.
  std::optional<double> segmentFactor;
  double segmentMinDays = kDefaultSegmentMinDays;
};

// Where the rate of point i of `well` belongs in time: the middle of its
// period when the well's periods are known (a period's mean rate is its
// rate at the middle to second order, and at the period's first day it
// would put the curve half a period late), else its time as read.
double RateTime(const Well& well, std::size_t i);

// Where the period of point i begins: its period's start when the well's
// periods are known, else its time as read.
double PeriodStartTime(const Well& well, std::size_t i);

struct PreparedWell {
  // The fitted points: t from firstTime, in the unit, each at its RateTime;
  // q per day.
  std::vector<double> t;
  std::vector<double> q;
  std::vector<double> volume;  // the points' volumes, when the well has them
  // Time 0 of the fit, as read (a day number with dates): where the first
  // fitted point's period begins (PeriodStartTime), so that q0 is the rate
  // at the start of production of the first fitted period.
  double firstTime = 0.0;
  // The last fitted point's time as read.
  double lastTime = 0.0;
  // The rates are the mean rates of the points' periods, each at its
  // period's middle (RateTime): the well's periods are known.
  bool midPeriod = false;
  std::int64_t nonpositive = 0;  // points dropped for a rate <= 0
  std::int64_t beforePeak = 0;   // points before the peak, not fitted
  std::int64_t outsideWindow = 0;  // points before fromTime, after toTime or excluded
  // With segmentFactor: the time (as read) of the first fitted point of the
  // last segment, when a rise was found; the points before it count in
  // beforePeak.
  std::optional<double> segmentStart;
  // Set when the well has too few points to fit; says why. The points that
  // there are stay above.
  std::optional<std::string> skipped;
};

// Whether a point of `well` at `time` is outside the window of `options`
// (fromTime, toTime) or on one of its excluded times: one that PrepareWell
// drops before anything else.
bool LeftOutByWindow(const Well& well, double time, const PrepareOptions& options);

// Drops the points outside the window or excluded (an excluded day number
// matches the points of that day, whatever their time of day; a plain time
// matches its equal), then the rates that are not positive (unless kept),
// starts where the start rule says (within the last segment, with
// segmentFactor), and scales time.
// Dates are days apart and become the unit through DaysPerUnit; plain times
// are already in the unit and are only shifted.
PreparedWell PrepareWell(const Well& well, const PrepareOptions& options);

}  // namespace declfit::wells
