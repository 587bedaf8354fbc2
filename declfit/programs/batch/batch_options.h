// The command line of declfit-batch: the field options (report_options.h),
// and no option of its own.
#pragma once

#include <string_view>

#include "declfit/report/report_options.h"

namespace declfit::batch_program {

using BatchOptions = report::FieldOptions;

report::ParsedFieldCommandLine ParseBatchCommandLine(int argc, const char* const* argv);

// The text of --help.
std::string_view BatchUsage();

}  // namespace declfit::batch_program
