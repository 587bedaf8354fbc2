/*
 * Builds the settings one well runs with: SettingsOf lays a well's override over the report-wide
 * options, and OverrideNameChecks hands the overrides reader the same name lookups that SettingsOf
 * dereferences, so any name that passed the check converts here.
 */
#include "declfit/report/well_settings.h"

#include "declfit/report/report_options.h"

namespace declfit::report {

WellSettings SettingsOf(const ReportSettings& o, const wells::WellOverride* override) {
  WellSettings s{o.prepare, o.fit, o.model, o.forecast, {}};
  if (override == nullptr) return s;
  const wells::WellOverride& w = *override;
  // The window and excluded times are copied unconditionally, unlike the optional fields below.
  s.prepare.fromTime = w.startTime;
  s.prepare.toTime = w.endTime;
  s.prepare.excludedTimes = w.excluded;
  if (!w.model.empty()) s.model = *ModelChoiceFromName(w.model);
  if (w.bMax) s.fit.bMax = *w.bMax;
  if (!w.loss.empty()) s.fit.loss = *robust::LossFromName(w.loss);
  // This runs after the model override, so a held b wins: an override giving both a model name and
  // b still fits the hyperbolic curve.
  if (w.b) {
    s.fit.heldB = *w.b;
    s.model = robust::ModelChoice::kHyperbolic;
  }
  // For example, di = 0.5 holds a at 2.
  if (w.di) s.fit.heldA = 1.0 / *w.di;
  if (w.dmin) s.forecast.dmin = TerminalDecline{*w.dmin, false};
  if (w.limit) s.forecast.limit = *w.limit;
  s.applied = w.Applied();
  return s;
}

wells::OverrideNames OverrideNameChecks() {
  return {[](std::string_view name) { return ModelChoiceFromName(name).has_value(); },
          [](std::string_view name) { return robust::LossFromName(name).has_value(); }};
}

}  // namespace declfit::report
