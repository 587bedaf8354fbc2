// The run of declfit-typecurve: wells in, each fitted and forecast as
// declfit-batch does, the type curve (typecurve/type_curve.h) out, with the
// Arps curves fitted to its P50 and mean and the distribution of the wells'
// EURs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "declfit/programs/typecurve/typecurve_options.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/typecurve/percentiles.h"
#include "declfit/typecurve/type_curve.h"
#include "declfit/wells/overrides.h"
#include "declfit/wells/well.h"

namespace declfit::typecurve_program {

// Exit statuses of declfit-typecurve.
inline constexpr int kTypeCurveOk = 0;
inline constexpr int kTypeCurveError = 1;
inline constexpr int kTypeCurveLeftOut = 3;  // some well is not behind the type curve

// An Arps curve fitted to a type curve's rates (those above 0, at t = period).
struct TypeCurveFit {
  robust::FitResult fit;  // status kFailed, with its reason, when it has none
  double eur;             // to the forecast end; NaN without one
};

struct TypeCurve {
  std::vector<typecurve::PeriodRates> periods;
  TypeCurveFit p50;
  TypeCurveFit mean;
  typecurve::Range wellEur;         // over the wells behind the curve, normalised
  std::size_t wells = 0;            // the wells behind the curve
  std::vector<std::string> leftOut;  // "ID: why", in the order of the identifiers
  double medianScale = 1.0;          // the median normalisation divisor (1 for none)
  // Where in its period a period's rate belongs (typecurve/type_curve.h):
  // 0.5 when every well's rates are the mean rates of periods, else 0.
  double offset = 0.0;
};

// The type curve of `wells` under `options`; `scales` gives each well's
// divisor when options.normalize is set (a well without a positive, finite
// one is left out); `overrides`, when not null, each well's overrides,
// applied as declfit-batch applies them (report::SettingsOf). Fits run on
// `threads` threads; the wells are then taken in the order of their
// identifiers, so the result depends neither on the number of threads nor
// on the order of the input.
TypeCurve BuildTypeCurve(const TypeCurveOptions& options, std::vector<wells::Well>&& wells,
                         const std::unordered_map<std::string, std::string>& scales, int threads,
                         const wells::OverrideTable* overrides = nullptr);

// The per-period table: period, wells, wells_forecast, rate_p90, rate_p50,
// rate_p10, rate_mean, fit_p50, fit_mean (the fitted curves' rates), handed
// to `write` in pieces of whole rows, the header first.
void WriteTypeCurveTable(const TypeCurve& curve, const TypeCurveOptions& options,
                         const std::function<void(std::string_view)>& write);

// The summary table: one row per fitted curve (p50, mean) and one for the
// wells' EURs.
std::string TypeCurveSummary(const TypeCurve& curve, const TypeCurveOptions& options);

// Runs declfit-typecurve; messages to standard error prefixed
// "declfit-typecurve: ". Returns the exit status.
int RunTypeCurve(const TypeCurveOptions& options);

}  // namespace declfit::typecurve_program
