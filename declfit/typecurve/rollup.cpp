/*
 * Accumulates forecast rows into cells keyed by group, phase, period start and period: volumes go
 * straight into a cell's exact sum, while the current well's latest rate per period waits in
 * wellRates_ and is added once, counting the well, when the well or phase changes.
 */
#include "declfit/typecurve/rollup.h"

namespace declfit::typecurve {

void Rollup::FlushWell() {
  for (const auto& [key, rate] : wellRates_) {
    Cell& cell = cells_[key];
    cell.rate.Add(rate);
    ++cell.wells;
  }
  wellRates_.clear();
}

void Rollup::Add(const std::string& group, const std::string& phase, double periodStart,
                 const std::string& period, const std::string& wellId, double rate, double volume) {
  // A change of either the well or the phase starts a new run, so each phase of a well counts
  // separately.
  if (wellId != well_ || phase != phase_) {
    FlushWell();
    well_ = wellId;
    phase_ = phase;
  }
  Key key{group, phase, periodStart, period};
  cells_[key].volume.Add(volume);
  wellRates_[std::move(key)] = rate;  // the later row of the period wins
}

std::vector<RollupRow> Rollup::Rows() {
  FlushWell();
  well_.clear();
  phase_.clear();
  std::vector<RollupRow> rows;
  rows.reserve(cells_.size());
  for (const auto& [key, cell] : cells_) {
    rows.push_back({std::get<0>(key), std::get<1>(key), std::get<3>(key), cell.wells, cell.rate.Value(),
                    cell.volume.Value()});
  }
  return rows;
}

}  // namespace declfit::typecurve
