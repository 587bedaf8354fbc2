#include "declfit/report/well_ranges.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/forecast/arps.h"
#include "declfit/report/fitted_reserves.h"
#include "declfit/report/forecast_units.h"
#include "declfit/wells/prepare.h"

namespace declfit::report {
namespace {

// A uniform double in (0, 1) from the engine's top 53 bits; with the
// engine's fixed sequence the synthetic wells are the same everywhere.
double Uniform(std::mt19937_64& engine) {
  return (static_cast<double>(engine() >> 11) + 0.5) * 0x1p-53;
}

// A standard normal draw (Box-Muller), written out rather than taken from
// std::normal_distribution, whose algorithm differs between libraries.
double Normal(std::mt19937_64& engine) {
  const double u = Uniform(engine), v = Uniform(engine);
  return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

enum class Noise { kAdditive, kMultiplicative };

// A field of synthetic wells with known truth: one hyperbolic curve, 60
// monthly points (plain times in months), noise AR(1) with coefficient
// `phi` (0: independent months) and marginal size `sigma` (a fraction of q0
// when additive, of q when multiplicative).
struct Field {
  std::string name;
  Noise noise;
  robust::Residuals space;
  double sigma;
  double phi;
  int blockLength = 0;  // 0: the library's rule
};

wells::Well SyntheticWell(const Field& field, const forecast::ArpsDecline& truth, int index,
                          std::mt19937_64& engine) {
  wells::Well well;
  well.id = field.name + "-" + std::to_string(index);
  double e = Normal(engine);
  for (int k = 0; k < 60; ++k) {
    if (k > 0) e = field.phi * e + std::sqrt(1.0 - field.phi * field.phi) * Normal(engine);
    const double t = k;
    const double q = truth.q0 * std::exp(-std::log1p(truth.b * t / truth.a) / truth.b);
    well.time.push_back(t);
    well.rate.push_back(field.noise == Noise::kAdditive ? q + field.sigma * truth.q0 * e
                                                        : q * std::exp(field.sigma * e));
  }
  return well;
}

ReportSettings RangeOptions(const Field& field, int refits) {
  ReportSettings o;
  o.model = robust::ModelChoice::kHyperbolic;
  o.prepare.unit = wells::TimeUnit::kMonths;
  o.prepare.start = wells::StartRule::kFirst;  // the truth starts at the first point
  o.forecast.limit = 20.0;
  o.uncertainty.refits = refits;
  o.fit.residuals = field.space;
  o.uncertainty.blockLength = field.blockLength;
  return o;
}

// The P90-P10 interval of each synthetic well's EUR should hold the true EUR
// in about 80 % of the wells; the true EUR is booked as the well's own is,
// its production to date plus the true curve's volume from its last
// production date, so the interval is that of the remaining volume. Measured
// here on 200 wells of each field with 100 refits each (the figures, with the
// fixed draws of this test):
//   additive, independent months                 76.5 %
//   multiplicative, resampled in log space        81.0 %
//   additive, AR(1) 0.5, blocks of cbrt(60) = 4   64.0 %
//   the same, single points resampled             56.0 %
// Tolerance: 70 % to 90 % for independent errors (a binomial standard
// deviation over 200 wells is 2.8 %, and the bootstrap percentile interval
// of a nonlinear fit is only approximately at its level). Under correlated
// errors the fit absorbs part of the slow noise, its residuals understate
// it, and the interval covers less: 60 % to 90 %, and blocks must cover at
// least 5 points more than single points do (8 measured), which is what
// they are for.
// A slip that drops the residuals' rescaling, draws blocks wrongly or
// forecasts the refits differently from the well moves a field out.
TEST(ResampledRanges, P90ToP10CoversTheTrueEurAboutEightyPercentOfTheTime) {
  struct Case {
    Field field;
    double low, high;  // the tolerated coverage
  };
  const Case cases[] = {
      {{"additive", Noise::kAdditive, robust::Residuals::kRate, 0.03, 0.0}, 0.70, 0.90},
      {{"multiplicative", Noise::kMultiplicative, robust::Residuals::kLog, 0.10, 0.0}, 0.70, 0.90},
      {{"correlated", Noise::kAdditive, robust::Residuals::kRate, 0.03, 0.5}, 0.60, 0.90},
      {{"correlated-single", Noise::kAdditive, robust::Residuals::kRate, 0.03, 0.5, 1}, 0.0, 1.0},
  };
  const forecast::ArpsDecline truth{1000.0, 8.0, 0.7};
  constexpr int kWells = 200;
  std::vector<double> coverages;
  for (const Case& c : cases) {
    const Field& field = c.field;
    SCOPED_TRACE(field.name);
    const ReportSettings o = RangeOptions(field, 100);
    std::mt19937_64 engine(20240611);
    int covered = 0, ranged = 0;
    for (int i = 0; i < kWells; ++i) {
      const wells::Well well = SyntheticWell(field, truth, i, engine);
      const wells::PreparedWell p = wells::PrepareWell(well, o.prepare);
      ASSERT_FALSE(p.skipped);
      const robust::FitResult fit = robust::FitWell(o.model, p.t, p.q, o.fit).front();
      if (fit.status != robust::FitStatus::kOk) continue;
      // The truth booked as the well is: its production to date, then the
      // true curve from its last production date.
      const ForecastStart start = StartOfForecast(well, p, o.prepare.unit);
      const auto trueReserves = ReservesOfFit(truth, p, start, o.forecast, UnitsOf(o.prepare.unit));
      ASSERT_TRUE(trueReserves);
      const WellRanges r = ResampledRanges(well.id, p, start, fit, o);
      if (!r.note.empty()) continue;  // too many refits failed: no range
      ASSERT_LE(r.eur.p90, r.eur.p50);
      ASSERT_LE(r.eur.p50, r.eur.p10);
      ++ranged;
      const double eur = trueReserves.value().eur;
      if (r.eur.p90 <= eur && eur <= r.eur.p10) ++covered;
    }
    ASSERT_GE(ranged, kWells * 95 / 100);
    const double coverage = static_cast<double>(covered) / ranged;
    std::printf("%s: P90-P10 covers the true EUR in %.1f %% of %d wells\n", field.name.c_str(),
                100.0 * coverage, ranged);
    EXPECT_GE(coverage, c.low);
    EXPECT_LE(coverage, c.high);
    coverages.push_back(coverage);
  }
  EXPECT_GE(coverages[2], coverages[3] + 0.05) << "blocks cover no better than single points";
}

// The ranges are a function of the well and the seed: the same bytes on a
// second call, other ranges for another identifier or seed.
TEST(ResampledRanges, DependOnTheIdentifierAndTheSeedAlone) {
  const Field field{"w", Noise::kAdditive, robust::Residuals::kRate, 0.03, 0.0};
  std::mt19937_64 engine(7);
  wells::Well well = SyntheticWell(field, {1000.0, 8.0, 0.7}, 0, engine);
  ReportSettings o = RangeOptions(field, 30);
  const wells::PreparedWell p = wells::PrepareWell(well, o.prepare);
  const robust::FitResult fit = robust::FitWell(o.model, p.t, p.q, o.fit).front();
  ASSERT_EQ(fit.status, robust::FitStatus::kOk);
  const auto bits = [](const WellRanges& r) {
    return std::vector<std::uint64_t>{std::bit_cast<std::uint64_t>(r.eur.p90), std::bit_cast<std::uint64_t>(r.eur.p50),
                                      std::bit_cast<std::uint64_t>(r.eur.p10),
                                      std::bit_cast<std::uint64_t>(r.remaining.p90),
                                      std::bit_cast<std::uint64_t>(r.remaining.p50),
                                      std::bit_cast<std::uint64_t>(r.remaining.p10)};
  };
  const ForecastStart start = StartOfForecast(well, p, o.prepare.unit);
  const WellRanges first = ResampledRanges("A", p, start, fit, o);
  EXPECT_EQ(bits(first), bits(ResampledRanges("A", p, start, fit, o)));
  EXPECT_NE(bits(first), bits(ResampledRanges("B", p, start, fit, o)));
  o.uncertainty.seed = 1;
  EXPECT_NE(bits(first), bits(ResampledRanges("A", p, start, fit, o)));
  // Each refit's EUR is the well's production to date plus the refit's
  // remaining volume, so every percentile of the EUR is the same percentile
  // of the remaining volume plus cum_to_date (to the rounding of the
  // interpolation); a refit booked from its own curve at t = 0 would not be.
  for (const auto& [eur, remaining] : {std::pair{first.eur.p90, first.remaining.p90},
                                       std::pair{first.eur.p50, first.remaining.p50},
                                       std::pair{first.eur.p10, first.remaining.p10}}) {
    EXPECT_NEAR(eur, start.cumToDate + remaining, 1e-12 * eur);
  }
  // Remaining is EUR less the production to date, so its range sits below
  // the EUR's.
  EXPECT_LT(first.remaining.p50, first.eur.p50);
  EXPECT_EQ(first.failed, 0);
}

// A range is stated from 20 refits or more of which at least 90 % succeeded;
// otherwise there is none, and the note says how many succeeded. Refits fail
// here because the well needs every one of its 60 points (min-points 60):
// its errors, +-30 % of the curve, are large at the peak and small in the
// tail, and a resampled block of early errors moved onto the tail makes a
// rate negative, which is dropped. Errors of +-0.5 % never do.
TEST(ResampledRanges, NoRangeFromTooFewRefitsOrMostlyFailedOnes) {
  const forecast::ArpsDecline truth{1000.0, 8.0, 0.7};
  const auto well = [&](double amplitude) {
    wells::Well w;
    w.id = "W";
    for (int k = 0; k < 60; ++k) {
      const double q = truth.q0 * std::exp(-std::log1p(truth.b * k / truth.a) / truth.b);
      w.time.push_back(k);
      w.rate.push_back(q * (1.0 + (k % 2 == 0 ? amplitude : -amplitude)));
    }
    return w;
  };
  struct Case {
    const char* name;
    double amplitude;
    int refits;
    bool ranged;
  };
  const Case cases[] = {
      {"20 refits, all succeed", 0.005, 20, true},
      {"19 refits, all succeed", 0.005, 19, false},
      {"1 refit", 0.005, 1, false},
      {"most refits fail", 0.3, 60, false},
  };
  const Field field{"w", Noise::kAdditive, robust::Residuals::kRate, 0.0, 0.0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const wells::Well w = well(c.amplitude);
    ReportSettings o = RangeOptions(field, c.refits);
    o.prepare.minPoints = 60;
    const wells::PreparedWell p = wells::PrepareWell(w, o.prepare);
    ASSERT_FALSE(p.skipped) << *p.skipped;
    const robust::FitResult fit = robust::FitWell(o.model, p.t, p.q, o.fit).front();
    ASSERT_EQ(fit.status, robust::FitStatus::kOk);
    const WellRanges r = ResampledRanges(w.id, p, StartOfForecast(w, p, o.prepare.unit), fit, o);
    const std::int64_t succeeded = c.refits - r.failed;
    // The fixture: the large errors' refits mostly fail, the small ones' never.
    if (c.amplitude > 0.1) {
      ASSERT_LT(10 * succeeded, 9 * c.refits) << r.failed << " failed";
    } else {
      ASSERT_EQ(r.failed, 0);
    }
    if (c.ranged) {
      EXPECT_EQ(r.note, "");
      EXPECT_LE(r.eur.p90, r.eur.p10);
      EXPECT_LE(r.remaining.p90, r.remaining.p10);
    } else {
      EXPECT_EQ(r.note, "no range: " + std::to_string(succeeded) + " of " + std::to_string(c.refits) +
                            " refits succeeded (a range needs 20 refits or more and 90 % of them to succeed)");
      for (const double v : {r.eur.p90, r.eur.p50, r.eur.p10, r.remaining.p90, r.remaining.p50, r.remaining.p10}) {
        EXPECT_TRUE(std::isnan(v));
      }
    }
  }
}

}  // namespace
}  // namespace declfit::report
