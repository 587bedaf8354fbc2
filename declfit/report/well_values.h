// One value per well from a column of the input tables: the group of a
// roll-up (a field, a pad, an operator) or the divisor of a type curve's
// normalisation (a lateral length). Read from the same tables, with the
// same reader and the same header rule (the one column whose trimmed name
// matches) as the wells themselves.
#pragma once

#include <string>
#include <unordered_map>

#include "declfit/report/report_settings.h"

namespace declfit::report {

// Well identifier -> its value in `column` (trimmed). Every row of a well
// must give the same value, or none (an empty field): a well with two values
// is an error naming the file and line of the second. A well whose rows are
// all empty there has no entry. False, with `error`, on bad input.
bool ReadWellValues(const ReportSettings& options, const std::string& column,
                    std::unordered_map<std::string, std::string>& values, std::string& error);

}  // namespace declfit::report
