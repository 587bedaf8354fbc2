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
#include "report/synthetic_field.h"

namespace declfit::report {
namespace {

using namespace synthetic;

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

// Residuals that follow a slow wave tell too little of the well's noise for
// a range: none is stated, and the note says why; no refit was drawn, so
// none failed.
TEST(ResampledRanges, NoRangeFromResidualsTooCorrelatedToResample) {
  wells::Well w;
  w.id = "W";
  for (int k = 0; k < 36; ++k) {
    w.time.push_back(k);
    w.rate.push_back(1000.0 * std::exp(-k / 10.0) * (1.0 + 0.05 * std::sin(k / 4.0)));
  }
  const Field field{"w", Noise::kAdditive, robust::Residuals::kRate, 0.0, 0.0};
  const ReportSettings o = RangeOptions(field, 50);
  const wells::PreparedWell p = wells::PrepareWell(w, o.prepare);
  ASSERT_FALSE(p.skipped);
  const robust::FitResult fit = robust::FitWell(o.model, p.t, p.q, o.fit).front();
  ASSERT_EQ(fit.status, robust::FitStatus::kOk);
  const WellRanges r = ResampledRanges(w.id, p, StartOfForecast(w, p, o.prepare.unit), fit, o);
  EXPECT_EQ(r.note, "no range: the residuals are too correlated from point to point for 36 points to tell the "
                    "well's noise");
  EXPECT_EQ(r.failed, 0);
  for (const double v : {r.eur.p90, r.eur.p50, r.eur.p10, r.remaining.p90, r.remaining.p50, r.remaining.p10}) {
    EXPECT_TRUE(std::isnan(v));
  }
}

}  // namespace
}  // namespace declfit::report
