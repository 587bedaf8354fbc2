// declfit-batch --group COLUMN: the rows of the forecast file summed per
// group and period (typecurve/rollup.h), written to a file of their own.
//
// The roll-up reads the forecast rows as they are written, by the names of
// the forecast file's columns (well, date, t, rate, volume, and phase when
// the file has it), so it sums exactly the numbers of the file: the periods
// are calendar months (YYYY-MM) of the rows' dates, or whole time units (the
// floor of t) for wells without dates. With phases it sums per group, phase
// and period, and its table has a phase column, last.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "declfit/cli/row_writer.h"
#include "declfit/typecurve/rollup.h"

namespace declfit::report {

class ForecastRollup {
 public:
  // `header` is the forecast file's header line; `groups` the group of each
  // well (well_values.h). Wells without one go to the group with the empty
  // name, and are counted.
  ForecastRollup(std::string_view header, const std::unordered_map<std::string, std::string>& groups);

  // Adds forecast rows (CSV as the forecast file holds them, no header).
  // False, with `error`, when they cannot be read back.
  bool Add(std::string_view rows, std::string& error);

  // The roll-up: group, period, wells, rate, volume, and phase when the
  // forecast file has one. Once all rows are added.
  std::string Table(cli::OutputFormat format);

  // Wells that had no group.
  std::size_t ungrouped() const { return ungrouped_; }

 private:
  const std::unordered_map<std::string, std::string>& groups_;
  int well_ = -1, date_ = -1, t_ = -1, rate_ = -1, volume_ = -1;
  int phase_ = -1;  // none without phases
  typecurve::Rollup rollup_;
  std::string lastWell_;
  std::size_t ungrouped_ = 0;
};

}  // namespace declfit::report
