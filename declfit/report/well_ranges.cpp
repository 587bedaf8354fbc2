/*
 * Gives a fitted well the P90, P50 and P10 of its EUR and remaining volume by refitting resampled
 * data and booking each refit's forecast as the well's own row is booked. ResampledRanges first
 * draws every refit, then stops with NaN ranges and a note if the residuals were refused.
 * Otherwise it forecasts each converged refit through ReservesOfFit and counts the ones that fail.
 * It takes percentiles only when EnoughForRange accepts the number of successes. RangeColumns
 * names the result columns that these values fill.
 */
#include "declfit/report/well_ranges.h"

#include <limits>
#include <string>
#include <utility>

#include "declfit/report/fitted_reserves.h"
#include "declfit/report/forecast_units.h"
#include "declfit/robust/resampled_fit.h"
#include "declfit/wells/table_wells.h"

namespace declfit::report {

// The order matches the cells the rows append: the six percentiles as numbers, then refits_failed
// as an integer or an empty cell.
std::vector<std::string> RangeColumns() {
  return {"eur_p90",       "eur_p50",       "eur_p10",       "remaining_p90",
          "remaining_p50", "remaining_p10", "refits_failed"};
}

WellRanges ResampledRanges(std::string_view wellId, const wells::PreparedWell& p,
                           const ForecastStart& start, const robust::FitResult& fit,
                           const ReportSettings& options, bool keepForecasts) {
  robust::ResampleOptions resample;
  resample.refits = options.uncertainty.refits;
  resample.minPoints = options.prepare.minPoints;
  // The seed is built from the identifier's hash and the user's seed only, so a well's refits come
  // out the same whatever order or thread it is reported in.
  const std::uint64_t seed = robust::RefitSeed(wells::WellIdHash(wellId), options.uncertainty.seed);
  const robust::Refits resampled = robust::ResampledFits(fit, p.t, p.q, options.fit, resample, seed);
  const std::vector<robust::FitResult>& refits = resampled.fits;

  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const ForecastUnits units = UnitsOf(options.prepare.unit);
  WellRanges ranges;
  // When refused, no refit was drawn: failed stays 0 and forecasts stays empty, as the header's
  // rules require.
  if (!resampled.refused.empty()) {
    ranges.eur = ranges.remaining = {kNaN, kNaN, kNaN};
    ranges.note = "no range: " + resampled.refused;
    return ranges;
  }
  std::vector<double> eur, remaining;
  eur.reserve(refits.size());
  remaining.reserve(refits.size());
  if (keepForecasts) ranges.forecasts.reserve(refits.size());
  // A failed refit still takes its slot in forecasts (an empty optional), so refit j stays at
  // index j and can be paired with refit j of the other phases.
  for (const robust::FitResult& refit : refits) {
    if (refit.status != robust::FitStatus::kOk) {
      ++ranges.failed;
      if (keepForecasts) ranges.forecasts.emplace_back();
      continue;
    }
    const auto reserves = ReservesOfFit({refit.q0, refit.a, refit.b}, p, start, options.forecast, units);
    if (!reserves) {
      ++ranges.failed;
      if (keepForecasts) ranges.forecasts.emplace_back();
      continue;
    }
    eur.push_back(reserves.value().eur);
    remaining.push_back(reserves.value().remaining);
    if (keepForecasts) ranges.forecasts.emplace_back(RefitForecast{reserves.value().curve, reserves.value().span});
  }
  const std::size_t asked = refits.size();
  // Worked case: 20 refits asked and 18 succeed passes, since 18 >= 0.9 x 20; 17 of 20 fails, and
  // 19 asked fails whatever succeeds, being fewer than kMinRangeRefits.
  if (!EnoughForRange(eur.size(), asked)) {
    ranges.eur = ranges.remaining = {kNaN, kNaN, kNaN};
    ranges.note = "no range: " + std::to_string(eur.size()) + " of " + std::to_string(asked) +
                  " refits succeeded (a range needs " + std::to_string(kMinRangeRefits) +
                  " refits or more and " + std::to_string(static_cast<int>(kMinRangeSuccess * 100.0)) +
                  " % of them to succeed)";
    return ranges;
  }
  // The percentiles are taken before `remaining` is moved into remainingDraws; after the move it
  // would be empty.
  ranges.eur = typecurve::RangeOf(eur);
  ranges.remaining = typecurve::RangeOf(remaining);
  ranges.remainingDraws = std::move(remaining);
  return ranges;
}

}  // namespace declfit::report
