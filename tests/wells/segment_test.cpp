// The last segment: restimulated wells of known start, and noise that must
// not be taken for a restimulation.
#include "declfit/wells/segment.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/wells/prepare.h"

namespace declfit::wells {
namespace {

// A monthly decline of 4 % from 1000, restimulated at each index of
// `restims` (in order): the rate there is `lift` times the rate before the
// first decline, and falls again from it; a spike of `spike` times the
// decline at each index of `spikes`; multiplicative noise of up to +-noise/2
// in ln from a portable generator (raw mt19937 bits) when noise > 0.
std::vector<double> Rates(int n, std::vector<int> restims, double lift, std::vector<int> spikes = {},
                          double spike = 1.0, double noise = 0.0, std::uint32_t seed = 1) {
  std::mt19937 bits(seed);
  std::vector<double> q;
  int start = 0;
  double level = 1000.0;
  for (int k = 0; k < n; ++k) {
    for (const int r : restims) {
      if (k == r) {
        start = k;
        level = lift * 1000.0 * std::exp(-0.04 * 2);
      }
    }
    double rate = level * std::exp(-0.04 * (k - start));
    for (const int s : spikes) {
      if (k == s) rate *= spike;
    }
    if (noise > 0.0) rate *= std::exp(noise * (bits() / 4294967296.0 - 0.5));
    q.push_back(rate);
  }
  return q;
}

// Monthly times, in days.
std::vector<double> Months(std::size_t n) {
  std::vector<double> days(n);
  for (std::size_t k = 0; k < n; ++k) days[k] = 30.4375 * static_cast<double>(k);
  return days;
}

std::optional<std::size_t> MonthlyRise(const std::vector<double>& q) {
  return LastRise(Months(q.size()), q, kDefaultSegmentFactor, kDefaultSegmentMinDays);
}

TEST(LastRise, FindsTheLastSustainedRise) {
  struct Case {
    const char* name;
    std::vector<double> q;
    std::optional<std::size_t> rise;
  };
  const Case cases[] = {
      {"no rise", Rates(60, {}, 1.0), std::nullopt},
      {"one workover", Rates(60, {30}, 1.0), 30},
      {"two workovers: the last", Rates(80, {20, 50}, 1.0), 50},
      {"a spike of one month is no rise", Rates(60, {}, 1.0, {25}, 3.0), std::nullopt},
      {"spikes and a workover", Rates(60, {30}, 1.0, {12, 45}, 2.5), 30},
      {"a rise below the factor", Rates(60, {30}, 0.35), std::nullopt},
      {"a rise at the last point cannot be told from a spike", Rates(31, {30}, 1.0), std::nullopt},
      {"too few points before it", Rates(40, {2}, 1.0), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MonthlyRise(c.q), c.rise);
  }
}

// Noisy wells (+-10 % in ln): a workover doubling the rate is found within
// one period; the same wells without it, with single spikes of 2.5 times,
// show none.
TEST(LastRise, NoisyWells) {
  int found = 0;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    const int at = 20 + static_cast<int>(seed % 30);
    const std::vector<double> restim = Rates(72, {at}, 1.0, {}, 1.0, 0.2, seed);
    const std::optional<std::size_t> rise = MonthlyRise(restim);
    if (rise && std::abs(static_cast<int>(*rise) - at) <= 1) ++found;
    const std::vector<double> spiky = Rates(72, {}, 1.0, {at, at + 9}, 2.5, 0.2, seed);
    EXPECT_EQ(MonthlyRise(spiky), std::nullopt) << "seed " << seed;
  }
  EXPECT_EQ(found, 200);
}

// One well, daily and as its monthly means: a decline of 3 % a month,
// restimulated, then shut in for a week with two days of flush after it;
// with noise of +-10 % a day. The rule finds the same segment in both,
// within a month, and the shut-in's flush in neither.
TEST(LastRise, DailyAndMonthlyAgree) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 bits(seed);
    const int restimDay = 700 + static_cast<int>(seed * 13 % 300);
    const int shutInDay = restimDay + 100 + static_cast<int>(seed * 7 % 200);
    std::vector<double> days, rates;
    for (int d = 0; d < 1400; ++d) {
      const bool restimulated = d >= restimDay;
      double q = restimulated ? 2000.0 * std::exp(-0.001 * (d - restimDay)) : 1000.0 * std::exp(-0.001 * d);
      if (d >= shutInDay && d < shutInDay + 7) continue;  // shut in: no row with a rate
      if (d == shutInDay + 7 || d == shutInDay + 8) q *= 3.0;  // the flush
      q *= std::exp(0.2 * (bits() / 4294967296.0 - 0.5));
      days.push_back(d);
      rates.push_back(q);
    }
    const std::optional<std::size_t> daily =
        LastRise(days, rates, kDefaultSegmentFactor, kDefaultSegmentMinDays);
    ASSERT_TRUE(daily.has_value());
    EXPECT_NEAR(days[*daily], restimDay, 31.0);

    // Months of 30 days, their mean rates at their first day.
    std::vector<double> monthDays, monthRates;
    for (std::size_t i = 0; i < days.size();) {
      const double month = std::floor(days[i] / 30.0);
      double sum = 0.0;
      int n = 0;
      for (; i < days.size() && std::floor(days[i] / 30.0) == month; ++i, ++n) sum += rates[i];
      monthDays.push_back(month * 30.0);
      monthRates.push_back(sum / n);
    }
    const std::optional<std::size_t> monthly =
        LastRise(monthDays, monthRates, kDefaultSegmentFactor, kDefaultSegmentMinDays);
    ASSERT_TRUE(monthly.has_value());
    EXPECT_NEAR(monthDays[*monthly], days[*daily], 31.0);
  }
}

// The preparation starts at the peak after the rise and says where; a well
// without a rise is prepared as without the option.
TEST(PrepareWell, StartsAtTheLastSegment) {
  Well w;
  w.hasDates = true;
  const std::vector<double> q = Rates(60, {30}, 1.0);
  for (std::size_t k = 0; k < q.size(); ++k) {
    w.time.push_back(18262.0 + 30.0 * static_cast<double>(k));
    w.rate.push_back(q[k]);
  }
  w.rate[31] = w.rate[30] * 1.1;  // the peak a month after the rise
  PrepareOptions o;
  o.segmentFactor = kDefaultSegmentFactor;
  const PreparedWell p = PrepareWell(w, o);
  ASSERT_TRUE(p.segmentStart.has_value());
  EXPECT_EQ(*p.segmentStart, w.time[31]);
  EXPECT_EQ(p.firstTime, w.time[31]);
  EXPECT_EQ(p.beforePeak, 31);
  EXPECT_EQ(p.t.size(), 29u);

  Well plain = w;
  plain.rate = Rates(60, {}, 1.0);
  const PreparedWell without = PrepareWell(plain, PrepareOptions{});
  const PreparedWell with = PrepareWell(plain, o);
  EXPECT_FALSE(with.segmentStart.has_value());
  EXPECT_EQ(with.t, without.t);
  EXPECT_EQ(with.q, without.q);
  EXPECT_EQ(with.beforePeak, without.beforePeak);
}

}  // namespace
}  // namespace declfit::wells
