/*
 * Folds wells' cash flows, month by month and column by column, into exact-sum cells that Add
 * fills and Total reads out, each rounded once; a shorter well adds nothing to the months past its
 * end.
 */
#include "declfit/economics/rollup.h"

#include <limits>

namespace declfit::economics {
namespace {

// The summed columns, in the order of the cells.
constexpr double CashFlowMonth::*kSummed[] = {
    &CashFlowMonth::grossOil,   &CashFlowMonth::grossGas,     &CashFlowMonth::grossWater,
    &CashFlowMonth::netOil,     &CashFlowMonth::netGas,       &CashFlowMonth::oilRevenue,
    &CashFlowMonth::gasRevenue, &CashFlowMonth::oilSeverance, &CashFlowMonth::gasSeverance,
    &CashFlowMonth::adValorem,  &CashFlowMonth::opex,         &CashFlowMonth::noi,
    &CashFlowMonth::capital,    &CashFlowMonth::abandonment,  &CashFlowMonth::ncf,
};

}  // namespace

std::optional<EconomicsError> CashFlowRollup::Add(const CashFlow& well) {
  // Each member in kSummed needs its own cell, so the assert ties the member list to kColumns.
  static_assert(std::size(kSummed) == kColumns);
  if (well.asOf != asOf_) return EconomicsError::kAsOfDatesDiffer;
  ++wells_;
  // Only a well longer than every earlier one grows the table, and its periods replace the stored
  // ones, so periods_ keeps one entry per row of months_.
  if (well.months.size() > months_.size()) {
    months_.resize(well.months.size());
    periods_.clear();
    for (const CashFlowMonth& row : well.months) periods_.push_back(row.period);
  }
  for (std::size_t i = 0; i < well.months.size(); ++i) {
    for (std::size_t c = 0; c < kColumns; ++c) months_[i][c].Add(well.months[i].*kSummed[c]);
  }
  capitalAtAsOf_.Add(well.capitalAtAsOf);
  return std::nullopt;
}

CashFlow CashFlowRollup::Total() const {
  CashFlow total;
  total.asOf = asOf_;
  total.capitalAtAsOf = capitalAtAsOf_.Value();
  total.months.resize(months_.size());
  double cumulative = 0.0;
  for (std::size_t i = 0; i < months_.size(); ++i) {
    CashFlowMonth& row = total.months[i];
    row.month = i + 1;
    row.period = periods_[i];
    for (std::size_t c = 0; c < kColumns; ++c) row.*kSummed[c] = months_[i][c].Value();
    row.oilPrice = row.gasPrice = std::numeric_limits<double>::quiet_NaN();
    // The running NCF is a plain sum of the already rounded monthly totals, in month order.
    cumulative += row.ncf;
    row.cumulativeNcf = cumulative;
  }
  if (total.months.empty()) total.uneconomic = NoEconomicLife::kNoEconomicWell;
  return total;
}

}  // namespace declfit::economics
