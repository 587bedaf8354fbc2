// The last segment: restimulated wells of known start, and noise that must
// not be taken for a restimulation.
#include "declfit/wells/segment.h"

#include <cmath>
#include <cstdint>
#include <random>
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
    EXPECT_EQ(LastRise(c.q, kDefaultSegmentFactor), c.rise);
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
    const std::optional<std::size_t> rise = LastRise(restim, kDefaultSegmentFactor);
    if (rise && std::abs(static_cast<int>(*rise) - at) <= 1) ++found;
    const std::vector<double> spiky = Rates(72, {}, 1.0, {at, at + 9}, 2.5, 0.2, seed);
    EXPECT_EQ(LastRise(spiky, kDefaultSegmentFactor), std::nullopt) << "seed " << seed;
  }
  EXPECT_EQ(found, 200);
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
