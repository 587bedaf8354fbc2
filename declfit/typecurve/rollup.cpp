#include "declfit/typecurve/rollup.h"

#include <algorithm>

namespace declfit::typecurve {

void Rollup::Add(const std::string& group, double periodStart, const std::string& period,
                 const std::string& wellId, double rate, double volume) {
  const auto [at, added] = wellIndex_.try_emplace(wellId, wells_.size());
  if (added) wells_.push_back(wellId);
  cells_[{group, periodStart, period}].push_back({at->second, added_++, rate, volume});
}

std::vector<RollupRow> Rollup::Rows() const {
  std::vector<RollupRow> rows;
  rows.reserve(cells_.size());
  for (const auto& [key, cell] : cells_) {
    std::vector<const Contribution*> sorted;
    sorted.reserve(cell.size());
    for (const Contribution& c : cell) sorted.push_back(&c);
    std::sort(sorted.begin(), sorted.end(), [&](const Contribution* x, const Contribution* y) {
      return x->well != y->well ? wells_[x->well] < wells_[y->well] : x->order < y->order;
    });
    RollupRow row{std::get<0>(key), std::get<2>(key), 0, 0.0, 0.0};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      row.volume += sorted[i]->volume;
      // A well's last row in the period gives its rate.
      const bool lastOfWell = i + 1 == sorted.size() || sorted[i + 1]->well != sorted[i]->well;
      if (lastOfWell) {
        row.rate += sorted[i]->rate;
        ++row.wells;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace declfit::typecurve
