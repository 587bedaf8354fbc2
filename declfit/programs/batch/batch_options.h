// The command line of declfit-batch.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "declfit/cli/option_reader.h"
#include "declfit/cli/row_writer.h"
#include "declfit/forecast/ratio.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/robust/resampled_fit.h"
#include "declfit/wells/prepare.h"
#include "declfit/wells/table_wells.h"

namespace declfit::batch {

// The terminal decline of forecasts: nominal per time unit, or a
// tangent-effective fraction per year.
struct TerminalDecline {
  double value = 0.0;
  bool effectivePerYear = false;
};

struct ForecastOptions {
  std::optional<double> limit;    // rate per day
  std::optional<double> horizon;  // in the time unit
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
  int blockLength = 0;          // 0: robust::BlockLength's rule
};

struct BatchOptions {
  std::vector<std::string> inputs;  // "-" is standard input
  bool tables = false;              // --well given: inputs are delimited tables
  wells::TableLayout layout;
  bool grouped = false;
  wells::PrepareOptions prepare;
  robust::ModelChoice model = robust::ModelChoice::kBest;
  robust::FitOptions fit;
  std::string output;  // empty: standard output
  OutputFormat format = OutputFormat::kCsv;
  int threads = 0;     // 0: every processor available
  bool quiet = false;
  int shard = 0;       // 1 to shards; 0 with shards 0: no sharding
  int shards = 0;
  ForecastOptions forecast;
  UncertaintyOptions uncertainty;
  std::string overrides;  // the per-well overrides file; empty: none
  // Phases forecast from their ratio to a primary phase (--ratio
  // PHASE:PRIMARY), both names of layout.phases.
  struct Ratio {
    std::string phase;
    std::string primary;
  };
  std::vector<Ratio> ratios;
  forecast::RatioModel ratioModel = forecast::RatioModel::kConstant;
  double ratioMaxGrowth = 0.5;  // the largest |k| of ln R = c + k t, per year
};

// What the command line asks for.
struct ParsedCommandLine {
  using Action = CommandAction;
  Action action = Action::kError;
  BatchOptions options;
  std::string error;  // for kError: one line, without the program's name
};

ParsedCommandLine ParseBatchCommandLine(int argc, const char* const* argv);

// The options of a program that reads and fits wells as declfit-batch does
// and takes options of its own besides: `options` names them; each of their
// words goes to `apply`, and `check` judges the whole once declfit-batch's
// rules have; both return false once they have set `error`.
struct ExtraOptions {
  std::span<const KnownOption> options;
  std::function<bool(std::string_view name, std::string_view value, std::string& error)> apply;
  std::function<bool(const BatchOptions& options, std::string& error)> check;
};
ParsedCommandLine ParseBatchCommandLine(int argc, const char* const* argv, const ExtraOptions& extra);

// The text of --help.
std::string_view BatchUsage();

// Model names: exponential, hyperbolic, harmonic and their short forms exp,
// hyp and har; all and best. Shared with declfit-forecast, which takes the
// three curves only.
std::optional<robust::ModelChoice> ModelChoiceFromName(std::string_view name);

// The model that a single-model choice names; nullopt for all and best.
std::optional<robust::Model> SingleModel(robust::ModelChoice choice);

// A whole argument as a finite double in the data file's number syntax.
std::optional<double> ParseNumberArgument(std::string_view text);

// The values of options that both field tools take; each sets `error`, a
// message naming the option --NAME, and gives nothing when VALUE is not one.
enum class NumberSign { kAny, kPositive, kNonNegative };
std::optional<double> ParseNumberOption(std::string_view name, std::string_view value, NumberSign sign,
                                        std::string& error);
// --dmin (nominal) or --dmin-effective (a fraction below 1).
std::optional<TerminalDecline> ParseTerminalDecline(std::string_view name, std::string_view value,
                                                    std::string& error);
std::optional<wells::TimeUnit> ParseTimeUnitOption(std::string_view value, std::string& error);

// What the option parsers of both programs share: a failure's message into
// `error`, and numbers by their sign rule. Each returns false on a failure.
struct OptionParser {
  std::string& error;

  bool Fail(std::string message) {
    error = std::move(message);
    return false;
  }

  bool Number(std::string_view name, std::string_view value, double& out, NumberSign sign) {
    const std::optional<double> v = ParseNumberOption(name, value, sign, error);
    if (v) out = *v;
    return v.has_value();
  }
};

}  // namespace declfit::batch
