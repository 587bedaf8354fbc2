// Hard but realistic synthetic wells, seeded, with their truth.
//
// Each well is a hyperbolic decline q0 (1 + b D t)^(-1/b) (a = 1 / D in the
// fit's form; b = 0 the exponential) sampled monthly, with multiplicative
// noise, and one kind of trouble:
//
//   kind      what the months do
//   steep     D from 20 to 200 per year: most of the rate is gone in months
//   noisy     30 to 40 % noise
//   outliers  two or three months at 3 or 0.3 times their rate
//   shut-ins  a fifth of the months missing, some in runs
//   partial   a few months at 30 to 100 % of their rate (partial months)
//   ramp-up   one to four rising months before the peak
//   plateau   three to twelve months flat at q0 before the decline
//   workover  the rate stepped up by 1.3 to 2 from a month on
//   short     6 to 12 months
//   long      20 to 30 years
//
// Truth over all kinds: b from 0 to 3, D from 0.2 to 50 per year (steep
// aside), q0 from 1e-3 to 1e6, noise from 2 to 40 %, 2 to 15 years of months
// (short and long aside). The points are those the batch preparation fits:
// positive rates, from the peak (the first largest rate), time in years from
// it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace declfit::robust::testing {

enum class WellKind { kSteep, kNoisy, kOutliers, kShutIns, kPartial, kRampUp, kPlateau, kWorkover, kShort, kLong };
constexpr int kWellKinds = 10;

inline const char* WellKindName(WellKind kind) {
  constexpr const char* kNames[] = {"steep",  "noisy",   "outliers", "shut-ins", "partial",
                                    "ramp-up", "plateau", "workover", "short",    "long"};
  return kNames[static_cast<int>(kind)];
}

struct WellTruth {
  WellKind kind = WellKind::kSteep;
  double q0 = 0, a = 0, b = 0;  // a in years
  double noise = 0;             // relative size of the multiplicative noise
  int months = 0;
};

struct HardWell {
  std::string name;
  WellTruth truth;
  std::vector<double> t, q;  // from the peak, t in years
};

inline double TruthRate(const WellTruth& w, double t) {
  return w.b == 0.0 ? w.q0 * std::exp(-t / w.a) : w.q0 * std::exp(-std::log1p(w.b * t / w.a) / w.b);
}

// Well number `index` of the set drawn from `seed`; its kind is index modulo
// the kinds, so every set of ten holds one of each.
inline HardWell MakeHardWell(std::uint64_t seed, int index) {
  std::mt19937_64 rng(seed * 1000003u + static_cast<std::uint64_t>(index));
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  const auto logUniform = [&](double lo, double hi) { return lo * std::pow(hi / lo, u(rng)); };
  const auto whole = [&](int lo, int hi) { return lo + static_cast<int>(u(rng) * (hi - lo + 1)); };

  WellTruth w;
  w.kind = static_cast<WellKind>(index % kWellKinds);
  w.b = u(rng) < 0.1 ? 0.0 : 3.0 * u(rng);
  double decline = logUniform(0.2, 50.0);
  if (w.kind == WellKind::kSteep) decline = logUniform(20.0, 200.0);
  w.a = 1.0 / decline;
  w.q0 = logUniform(1e-3, 1e6);
  w.noise = w.kind == WellKind::kNoisy ? 0.3 + 0.1 * u(rng) : 0.02 + 0.2 * u(rng);
  w.months = whole(24, 180);
  if (w.kind == WellKind::kShort) w.months = whole(6, 12);
  if (w.kind == WellKind::kLong) w.months = whole(240, 360);

  // The months as produced, from the first one.
  const int ramp = w.kind == WellKind::kRampUp ? whole(1, 4) : 0;
  const int plateau = w.kind == WellKind::kPlateau ? whole(3, 12) : 0;
  const int step = w.kind == WellKind::kWorkover ? whole(w.months / 3, 2 * w.months / 3) : w.months + 1;
  const double stepFactor = 1.3 + 0.7 * u(rng);
  std::vector<double> t, q;
  for (int m = 0; m < ramp + plateau + w.months; ++m) {
    double rate;
    if (m < ramp) {
      rate = w.q0 * (m + 1.0) / (ramp + 1.0);
    } else if (m < ramp + plateau) {
      rate = w.q0;
    } else {
      rate = TruthRate(w, (m - ramp - plateau) / 12.0);
    }
    if (m >= ramp + plateau + step) rate *= stepFactor;
    rate *= std::exp(w.noise * normal(rng));
    if (w.kind == WellKind::kShutIns && u(rng) < 0.2 && m > ramp) continue;
    if (w.kind == WellKind::kPartial && u(rng) < 0.1) rate *= 0.3 + 0.7 * u(rng);
    if (!(rate >= 1e-300)) continue;  // a rate lost below the doubles is dropped, as a zero rate would be
    t.push_back(m / 12.0);
    q.push_back(rate);
  }
  if (w.kind == WellKind::kOutliers) {
    const int count = whole(2, 3);
    for (int k = 0; k < count; ++k) {
      const std::size_t i = std::min(q.size() - 1, static_cast<std::size_t>(u(rng) * q.size()));
      q[i] *= u(rng) < 0.5 ? 3.0 : 0.3;
    }
  }
  // From the peak, as the preparation does.
  const std::size_t peak = static_cast<std::size_t>(std::max_element(q.begin(), q.end()) - q.begin());
  HardWell well;
  well.truth = w;
  for (std::size_t i = peak; i < q.size(); ++i) {
    well.t.push_back(t[i] - t[peak]);
    well.q.push_back(q[i]);
  }
  well.name = std::string(WellKindName(w.kind)) + " #" + std::to_string(index) + ": b " + std::to_string(w.b) +
              ", D " + std::to_string(decline) + "/yr, q0 " + std::to_string(w.q0) + ", noise " +
              std::to_string(w.noise) + ", " + std::to_string(well.t.size()) + " points";
  return well;
}

}  // namespace declfit::robust::testing

namespace declfit::robust::testing {

// A well with an early steep transient and a slow tail, on a daily grid:
// a transient q1 (1 + b1 t / a1)^(-1/b1), a1 of 3 to 15 days and b1 from 1.2
// to 2, over a tail q2 (1 + b2 t / a2)^(-1/b2), a2 of 1 to 5 years and b2 up
// to 1 (q2 = 0 in one well of three: the transient alone), with 2 to 10 %
// multiplicative noise, 200 to 500 days from the peak and a few days
// missing. t in years of 365.25 days from the peak, as the batch prepares
// daily rows. The best hyperbolic curve of such a well can sit in a narrow
// basin of small a and large b, far from where the lines of q^-b start.
inline HardWell MakeTransientWell(std::uint64_t seed, int index) {
  std::mt19937_64 rng(seed * 1000003u + static_cast<std::uint64_t>(index));
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  const auto logUniform = [&](double lo, double hi) { return lo * std::pow(hi / lo, u(rng)); };
  constexpr double kDaysPerYear = 365.25;
  WellTruth transient, tail;
  transient.kind = tail.kind = WellKind::kSteep;
  transient.a = logUniform(3.0, 15.0) / kDaysPerYear;
  transient.b = 1.2 + 0.8 * u(rng);
  transient.q0 = logUniform(1e2, 1e5);
  tail.a = logUniform(1.0, 5.0);
  tail.b = u(rng);
  tail.q0 = index % 3 == 0 ? 0.0 : transient.q0 / logUniform(2.0, 10.0);
  const double noise = 0.02 + 0.08 * u(rng);
  const int days = 200 + static_cast<int>(u(rng) * 301);
  HardWell well;
  well.truth = transient;
  well.truth.noise = noise;
  for (int d = 0; d < days; ++d) {
    const double t = d / kDaysPerYear;
    const double rate = (TruthRate(transient, t) + TruthRate(tail, t)) * std::exp(noise * normal(rng));
    if (d > 0 && u(rng) < 0.03) continue;  // a day not reported
    well.t.push_back(t);
    well.q.push_back(rate);
  }
  // From the peak, as the preparation does.
  const std::size_t peak = static_cast<std::size_t>(std::max_element(well.q.begin(), well.q.end()) - well.q.begin());
  well.t.erase(well.t.begin(), well.t.begin() + static_cast<std::ptrdiff_t>(peak));
  well.q.erase(well.q.begin(), well.q.begin() + static_cast<std::ptrdiff_t>(peak));
  const double t0 = well.t.front();
  for (double& v : well.t) v -= t0;
  well.name = "transient #" + std::to_string(index) + ": a " + std::to_string(transient.a * kDaysPerYear) +
              " days, b " + std::to_string(transient.b) + ", tail " + std::to_string(tail.q0 / transient.q0) +
              " of q0, a " + std::to_string(tail.a) + " yr, b " + std::to_string(tail.b) + ", noise " +
              std::to_string(noise) + ", " + std::to_string(well.t.size()) + " points";
  return well;
}

}  // namespace declfit::robust::testing
