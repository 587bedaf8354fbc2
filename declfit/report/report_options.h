// The options of a field run that reads, fits and reports wells, and their
// words on a command line: what declfit-batch takes, what declfit-typecurve
// takes besides its own, and what the Python module's keywords become. One
// table and one set of rules and messages for all of them.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "declfit/cli/option_reader.h"
#include "declfit/report/report_settings.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/wells/prepare.h"

namespace declfit::report {

// The report's settings and how the run goes.
struct FieldOptions : ReportSettings {
  bool timeUnitGiven = false;  // --time-unit given (else prepare.unit is its default)
  std::string output;  // empty: standard output
  int threads = 0;     // 0: every processor available
  bool quiet = false;
};

// What a command line asks for.
struct ParsedFieldCommandLine {
  using Action = cli::CommandAction;
  Action action = Action::kError;
  FieldOptions options;
  std::string error;  // for kError: one line, without the program's name
};

// The options of a program that takes options of its own besides the field
// options: `options` names them; each of their words goes to `apply`, and
// `check` judges the whole once the field options' rules have; both return
// false once they have set `error`.
struct ExtraOptions {
  std::span<const cli::KnownOption> options;
  std::function<bool(std::string_view name, std::string_view value, std::string& error)> apply;
  std::function<bool(const FieldOptions& options, std::string& error)> check;
};

// Reads a command line of the field options (and `extra`): operands are the
// inputs.
ParsedFieldCommandLine ParseFieldCommandLine(int argc, const char* const* argv,
                                             const ExtraOptions& extra = {});

// Model names: exponential, hyperbolic, harmonic and their short forms exp,
// hyp and har; all and best. Shared with declfit-forecast, which takes the
// three curves only.
std::optional<robust::ModelChoice> ModelChoiceFromName(std::string_view name);

// The model that a single-model choice names; nullopt for all and best.
std::optional<robust::Model> SingleModel(robust::ModelChoice choice);

// --dmin (nominal) or --dmin-effective (a fraction below 1); nothing, with
// `error`, when VALUE is not one.
std::optional<TerminalDecline> ParseTerminalDecline(std::string_view name, std::string_view value,
                                                    std::string& error);
// --time-unit.
std::optional<wells::TimeUnit> ParseTimeUnitOption(std::string_view value, std::string& error);

}  // namespace declfit::report
