// Roll-ups: the monthly cash flows of several wells summed at one as-of
// date, for a group (a field, a lease, a pad).
//
// Month m of the roll-up holds, for every volume and money column, the sum
// over the wells of that column in their month m (a well adds nothing after
// its own limit). NOI and NCF are the sums of the wells' NOI and NCF; the
// cumulative NCF is the running sum of the summed NCF. Prices are NaN: a
// group has no single price. The capital on the as-of date is the sum of
// the wells'.
//
// The roll-up's limit is its last month with a well in it, the longest
// well's: each of the three limit rules applied to the summed NOI gives that
// month too (every well's stream stops at its own limit, where its
// cumulative NOI is greatest, its NOI positive, or after no negative NOI),
// so that cutting the summed stream is never needed and the present values
// of the roll-up are the sums of the wells' (to rounding). Its rate of
// return, payout and profitability index are computed on the summed stream
// (summary.h Summarize), never summed.
//
// Determinism: every sum is the exact sum rounded once
// (typecurve/exact_sum.h), so a roll-up is the same bits for any order of
// its wells, and it keeps a few doubles per month and column, not the wells.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "declfit/economics/cash_flow.h"
#include "declfit/economics/economics_error.h"
#include "declfit/typecurve/exact_sum.h"

namespace declfit::economics {

class CashFlowRollup {
 public:
  explicit CashFlowRollup(std::chrono::year_month_day asOf) : asOf_(asOf) {}

  // Adds one well's cash flow. Errors: kAsOfDatesDiffer (nothing added).
  std::optional<EconomicsError> Add(const CashFlow& well);

  // The number of wells added (the uneconomic included).
  std::size_t Wells() const { return wells_; }

  // The summed cash flow; uneconomic is kNoEconomicWell when no well added
  // has a month.
  CashFlow Total() const;

 private:
  static constexpr std::size_t kColumns = 15;
  using Cells = std::array<typecurve::ExactSum, kColumns>;

  std::chrono::year_month_day asOf_;
  std::size_t wells_ = 0;
  std::vector<EconomicMonth> periods_;  // of the longest well
  std::vector<Cells> months_;
  typecurve::ExactSum capitalAtAsOf_;
};

}  // namespace declfit::economics
