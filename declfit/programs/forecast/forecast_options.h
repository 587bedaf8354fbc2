// The command line of declfit-forecast.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "declfit/cli/option_values.h"
#include "declfit/forecast/forecast_table.h"
#include "declfit/report/report_options.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/wells/prepare.h"

namespace declfit::forecast_program {

struct ForecastCommand {
  // The curve, when it is not read from a fits file: all three given for the
  // hyperbolic model; b held at 0 (exponential) or 1 (harmonic) otherwise.
  robust::Model model = robust::Model::kHyperbolic;
  double q0 = 0.0;
  double a = 0.0;
  double b = 0.0;
  std::optional<report::TerminalDecline> dmin;
  std::optional<double> limit;    // positive
  std::optional<double> horizon;  // not negative
  // The table's step: a positive number, or a fraction N/D of two (1/12), kept
  // as the ratio so that the grid lands on whole units.
  forecast::TableStep step;
  bool summary = false;
  // Given: rates per day, volumes in rate x days (as declfit-batch writes
  // them). Not given: the curve's own units.
  std::optional<wells::TimeUnit> unit;
  // What the curves are worth (economics asked for when economics.Asked()):
  // each curve priced from its t = 0 on the as-of date; the summary gains
  // the economics columns, the table is the monthly cash flow.
  report::EconomicsSettings economics;
  // A CSV output of declfit-batch, or the summary of declfit-typecurve
  // ("-": standard input); empty: none.
  std::string from;
  std::string output;  // empty: standard output
};

struct ParsedForecastCommandLine {
  using Action = cli::CommandAction;
  Action action = Action::kError;
  ForecastCommand command;
  std::string error;  // for kError: one line, without the program's name
};

ParsedForecastCommandLine ParseForecastCommandLine(int argc, const char* const* argv);

// The curve a model name of declfit-batch names (ModelChoiceFromName); nothing
// for all and best, which are not curves, and for other text.
std::optional<robust::Model> CurveModelFromName(std::string_view name);

// The step of --step: a positive number, or N/D with N and D positive numbers
// and a positive, finite ratio. Nothing, with `error`, otherwise.
std::optional<forecast::TableStep> ParseStepOption(std::string_view value, std::string& error);

// The text of --help.
std::string_view ForecastUsage();

}  // namespace declfit::forecast_program
