// What one well is prepared, fitted and forecast with: the command line's
// options, with the well's overrides applied.
#pragma once

#include <string>

#include "declfit/report/report_settings.h"
#include "declfit/wells/overrides.h"

namespace declfit::report {

struct WellSettings {
  wells::PrepareOptions prepare;
  robust::FitOptions fit;
  robust::ModelChoice model = robust::ModelChoice::kBest;
  ForecastOptions forecast;
  std::string applied;  // the overrides applied (WellOverride::Applied); empty: none
};

// The options of `o` with `override` applied when not null: the window and
// the excluded times into the preparation; model, b_max, loss, and b and di
// held (a = 1 / di), into the fit; a held b makes the model the hyperbolic
// curve, the one that has a b; dmin (nominal per time unit) and limit into
// the forecast.
WellSettings SettingsOf(const ReportSettings& o, const wells::WellOverride* override);

// The checks of model and loss names for the overrides file.
wells::OverrideNames OverrideNameChecks();

}  // namespace declfit::report
