#include "declfit/wells/prepare.h"

#include "declfit/wells/segment.h"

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
constexpr std::array<UnitEntry, 3> kUnits{{
    {TimeUnit::kYears, "years", 365.25},
    {TimeUnit::kMonths, "months", 30.4375},
    {TimeUnit::kDays, "days", 1.0},
}};

const UnitEntry& Entry(TimeUnit unit) {
  for (const UnitEntry& e : kUnits) {
    if (e.unit == unit) return e;
  }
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

PreparedWell PrepareWell(const Well& well, const PrepareOptions& options) {
  PreparedWell p;
  std::vector<std::size_t> kept;
  kept.reserve(well.rate.size());
  const auto excluded = [&](double time) {
    const double day = well.hasDates ? std::floor(time) : time;
    return std::find(options.excludedTimes.begin(), options.excludedTimes.end(), day) !=
           options.excludedTimes.end();
  };
  for (std::size_t i = 0; i < well.rate.size(); ++i) {
    const double time = well.time[i];
    if ((options.fromTime && time < *options.fromTime) || (options.toTime && (well.hasDates ? std::floor(time) : time) > *options.toTime) ||
        (!options.excludedTimes.empty() && excluded(time))) {
      ++p.outsideWindow;
      continue;
    }
    if (well.rate[i] > 0.0 || options.keepNonpositive) {
      kept.push_back(i);
    } else {
      ++p.nonpositive;
    }
  }
  std::size_t first = 0;
  std::optional<std::size_t> rise;
  if (options.segmentFactor) {
    std::vector<double> rates(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) rates[k] = well.rate[kept[k]];
    rise = LastRise(rates, *options.segmentFactor);
    if (rise) first = *rise;
  }
  if (!options.allPoints) {
    for (std::size_t k = first + 1; k < kept.size(); ++k) {
      if (well.rate[kept[k]] > well.rate[kept[first]]) first = k;
    }
  }
  p.beforePeak = static_cast<std::int64_t>(first);
  if (rise) p.segmentStart = well.time[kept[first]];
  const std::size_t n = kept.size() - first;
  if (n == 0) {
    p.skipped = "no point to fit";
    return p;
  }
  p.firstTime = well.time[kept[first]];
  p.lastTime = well.time[kept.back()];
  const double scale = well.hasDates ? DaysPerUnit(options.unit) : 1.0;
  p.t.reserve(n);
  p.q.reserve(n);
  for (std::size_t k = first; k < kept.size(); ++k) {
    p.t.push_back((well.time[kept[k]] - p.firstTime) / scale);
    p.q.push_back(well.rate[kept[k]]);
    if (!well.volume.empty()) p.volume.push_back(well.volume[kept[k]]);
  }
  if (n < static_cast<std::size_t>(options.minPoints)) {
    p.skipped = std::to_string(n) + (n == 1 ? " point" : " points") + " to fit, fewer than " +
                std::to_string(options.minPoints);
  }
  return p;
}

}  // namespace declfit::wells
