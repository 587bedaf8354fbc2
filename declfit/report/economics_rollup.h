// declfit-batch --group with economics: the monthly cash flows of the wells
// summed per group at one as-of date (economics/rollup.h), and what each
// group's summed stream is worth. The present values are the sums of the
// wells' (to rounding); the limit, the rate of return and the payout are
// those of the summed stream, never sums. Every sum is exact and rounded
// once, so a group's numbers do not depend on the order of its wells.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "declfit/cli/row_writer.h"
#include "declfit/economics/rollup.h"
#include "declfit/report/report_settings.h"

namespace declfit::report {

// The columns of a group's economics, in order: group, wells, then those
// of a well's economics (well_economics.h EconomicsColumns) but econ_eur,
// and reason.
std::vector<std::string> GroupEconomicsColumns(const economics::Discounting& discounting);

class EconomicsRollup {
 public:
  // `groups` maps a well to its group (well_values.h); a well without one
  // is in the group with the empty name. Both must outlive the roll-up.
  EconomicsRollup(const EconomicsSettings& settings, const std::unordered_map<std::string, std::string>& groups);

  // Adds a well's cash flow to its group. False, with `error`, when it
  // starts at another as-of date.
  bool Add(std::string_view wellId, const economics::CashFlow& flow, std::string& error);

  // Forgets every well (a run that reads its input again).
  void Clear() { groups_.clear(); }

  // One row per group, in the order of the groups' names.
  std::string Table(cli::OutputFormat format) const;

  // The summed monthly cash flow of each group (GroupCashflowColumns), in
  // the order of the groups' names, in CSV as the wells' cash-flow file.
  std::string CashflowTable() const;

 private:
  const EconomicsSettings& settings_;
  const std::unordered_map<std::string, std::string>& wellGroups_;
  std::map<std::string, economics::CashFlowRollup> groups_;
};

}  // namespace declfit::report
