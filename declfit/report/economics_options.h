// The words of the economics options on a command line (--economics,
// --prices, --discount, ...), shared by every field program that prices its
// forecasts: one table, one set of rules and messages.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "declfit/cli/option_reader.h"
#include "declfit/report/report_options.h"
#include "declfit/report/report_settings.h"

namespace declfit::report {

// The economics options a command line may hold.
std::span<const cli::KnownOption> EconomicsOptionTable();

// Reads the economics options one word at a time into `settings`, then
// judges them against the rest of the command line.
class EconomicsOptionParser {
 public:
  // Whether `name` is one of EconomicsOptionTable.
  static bool Knows(std::string_view name);

  // One option with its value; false, with `error`, when the value is not
  // one of the option.
  bool Apply(std::string_view name, std::string_view value, std::string& error);

  // The rules between the economics options and the others of `o` (whose
  // economics are these settings once Check has put them there): false, with
  // `error`, when they break one. On success `o.economics` holds them.
  bool Check(ReportSettings& o, std::string& error);

  const EconomicsSettings& settings() const { return settings_; }

 private:
  EconomicsSettings settings_;
  bool ratesGiven_ = false;
  bool productGiven_ = false;
  std::string lonely_;  // the first option given that needs an economics input
};

// Reads a field command line whose words include the economics options,
// `extra` besides (report_options.h): the economics settle in
// options.economics, judged against the rest of the line once it is read.
ParsedFieldCommandLine ParsePricedCommandLine(int argc, const char* const* argv, const ExtraOptions& extra = {});

// The products that economics prices in a run of `o`: "oil", "gas" and
// "water", as the run's phases name them, or EconomicsSettings::product for
// wells without phases.
bool RunHasProduct(const ReportSettings& o, std::string_view product);

}  // namespace declfit::report
