// The command line of declfit-typecurve: every option of declfit-batch that
// reads, prepares and fits wells and ends their forecasts, and the type
// curve's own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "declfit/report/report_options.h"

namespace declfit::typecurve_program {

struct TypeCurveOptions {
  report::FieldOptions wells;        // reading, preparation, fit, forecast end, threads
  std::string normalize;     // a column of per-well divisors; empty: none
  std::size_t periods = 0;   // 0: the longest history among the wells
  std::string summary;       // the fitted type curves and the EUR distribution; empty: none
  std::string svg;           // the fan plot; empty: none
};

struct ParsedTypeCurveCommandLine {
  using Action = cli::CommandAction;
  Action action = Action::kError;
  TypeCurveOptions options;
  std::string error;
};

ParsedTypeCurveCommandLine ParseTypeCurveCommandLine(int argc, const char* const* argv);

std::string_view TypeCurveUsage();

}  // namespace declfit::typecurve_program
