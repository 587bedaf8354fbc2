// What a well's rows are made from and with: the inputs and how they are
// read, each well's preparation, fit, forecast and ranges, and the rows'
// format. The field programs and the Python module fill it from their
// options (report_options.h); the report reads nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "declfit/cli/row_writer.h"
#include "declfit/forecast/ratio.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/wells/prepare.h"
#include "declfit/wells/table_wells.h"

namespace declfit::report {

// The terminal decline of forecasts: nominal per time unit, or a
// tangent-effective fraction per year.
struct TerminalDecline {
  double value = 0.0;
  bool effectivePerYear = false;
};

// The life of a forecast unless --max-life says otherwise: reserves end
// 50 years after the last production date (a new well's, after its start).
inline constexpr double kDefaultMaxLifeYears = 50.0;

// The largest ratio of a log-linear ratio forecast unless --ratio-cap says
// otherwise: 10 times its fitted value at its last fitted time.
inline constexpr double kDefaultRatioCap = 10.0;

struct ForecastOptions {
  std::optional<double> limit;    // rate per day
  std::optional<double> horizon;  // in the time unit
  // The longest forecast, in years from the last production date; nothing:
  // no bound. The horizon, when longer, is cut to it.
  std::optional<double> maxLifeYears = kDefaultMaxLifeYears;
  std::optional<TerminalDecline> dmin;
  std::string forecastFile;       // every well's forecast table; empty: none
  std::string plotDir;            // one SVG per well; empty: none
  std::string group;              // roll-up of the forecast file by this column; empty: none
  std::string groupFile;          // where the roll-up goes
};

// Ranges of each well's reserves from resampled refits.
struct UncertaintyOptions {
  int refits = 0;               // 0: no ranges
  std::uint64_t seed = 0;       // with the well's identifier, seeds its refits
};

struct ReportSettings {
  // The inputs and how they are read.
  std::vector<std::string> inputs;  // "-" is standard input
  bool tables = false;              // --well given: inputs are delimited tables
  wells::TableLayout layout;
  bool grouped = false;
  int shard = 0;       // 1 to shards; 0 with shards 0: no sharding
  int shards = 0;
  std::string overrides;  // the per-well overrides file; empty: none

  // Each well's preparation, fit, forecast and ranges.
  wells::PrepareOptions prepare;
  robust::ModelChoice model = robust::ModelChoice::kBest;
  robust::FitOptions fit;
  ForecastOptions forecast;
  UncertaintyOptions uncertainty;
  // Phases forecast from their ratio to a primary phase (--ratio
  // PHASE:PRIMARY), both names of layout.phases.
  struct Ratio {
    std::string phase;
    std::string primary;
  };
  std::vector<Ratio> ratios;
  forecast::RatioModel ratioModel = forecast::RatioModel::kConstant;
  double ratioMaxGrowth = 0.5;  // the largest |k| of ln R = c + k t, per year
  // The largest forecast ratio of the log-linear model, as a multiple of
  // its fitted value at its last fitted time; nothing: no cap.
  std::optional<double> ratioCap = kDefaultRatioCap;

  // The rows.
  cli::OutputFormat format = cli::OutputFormat::kCsv;
};

}  // namespace declfit::report
