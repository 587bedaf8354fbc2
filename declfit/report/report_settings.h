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
#include "declfit/economics/cash_flow.h"
#include "declfit/economics/summary.h"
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

// What each well is worth: its monthly cash flow from its forecast, cut at
// its economic limit (economics/). Asked for by any of its inputs: an
// economics file, a price deck, the average prices or a flat price.
struct EconomicsSettings {
  std::string termsFile;      // --economics: per-well terms and the '*' defaults; empty: none
  std::string pricesFile;     // --prices: a monthly deck per product; empty: none
  std::string secPricesFile;  // --sec-prices: twelve first-of-month prices per product; empty: none
  std::optional<double> oilPrice, gasPrice;  // --oil-price, --gas-price: flat
  // The as-of date, in days since 1970-01-01; nothing: each well's
  // production end (fitted_reserves.h ProductionEndTime).
  std::optional<std::int64_t> asOfDay;
  economics::LimitSettings limit;
  economics::Discounting discounting;
  std::string cashflowFile;  // the monthly cash flow of every well; empty: none
  // The product of a well without phases (oil or gas); with phases, each
  // phase named oil, gas or water is that product.
  std::string product = "oil";
  std::string groupFile;  // with --group: each group's economics; empty: none
  std::string groupCashflowFile;  // with --group: each group's monthly cash flow; empty: none

  // Whether the wells' cash flows are summed by group.
  bool RollsUp() const { return !groupFile.empty() || !groupCashflowFile.empty(); }

  bool Asked() const {
    return !termsFile.empty() || !pricesFile.empty() || !secPricesFile.empty() || oilPrice || gasPrice;
  }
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

  EconomicsSettings economics;

  // The rows.
  cli::OutputFormat format = cli::OutputFormat::kCsv;
};

}  // namespace declfit::report
