// The command line of declfit-batch: the field options (report_options.h),
// and its own: the hindcasts and the ranges they calibrate.
#pragma once

#include <string>
#include <string_view>

#include "declfit/report/hindcast_run.h"
#include "declfit/report/report_options.h"

namespace declfit::batch_program {

struct BatchOptions : report::FieldOptions {
  report::HindcastRequest hindcast;
};

struct ParsedBatchCommandLine {
  using Action = cli::CommandAction;
  Action action = Action::kError;
  BatchOptions options;
  std::string error;  // for kError: one line, without the program's name
};

ParsedBatchCommandLine ParseBatchCommandLine(int argc, const char* const* argv);

// The text of --help.
std::string_view BatchUsage();

}  // namespace declfit::batch_program
