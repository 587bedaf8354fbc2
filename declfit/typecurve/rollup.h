// Roll-ups: the wells' forecasts summed per group (a field, a pad, an
// operator) and period.
//
// Each forecast row of a well gives the volume produced since its previous
// row and the rate at its time. A row belongs to the period that holds its
// time (the caller names the period: a calendar month, or a whole time
// unit). Per group, phase and period the roll-up holds the sum of the
// volumes of every row there, and the sum over the wells of the rate of
// each well's last row there (a well with two rows in one period adds its
// rate once, at its later row). The phases (oil, gas, water: volumes of
// different kinds) are never added together; a well counts in each of its
// phases. Without phases, the phase is the empty name. A well's rows of one
// phase are added together, in its time order.
//
// Determinism: every sum is the exact sum rounded once (exact_sum.h), so a
// roll-up is the same bits for any order of the wells, and it keeps a few
// doubles per group and period, not the rows.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "declfit/typecurve/exact_sum.h"

namespace declfit::typecurve {

struct RollupRow {
  std::string group;
  std::string phase;
  std::string period;
  std::size_t wells = 0;  // wells with a row of the phase in the period
  double rate = 0.0;
  double volume = 0.0;
};

class Rollup {
 public:
  // One forecast row of phase `phase` of well `wellId` of `group`; its
  // period is named `period` and sorts by `periodStart`. The rows of a
  // well's phase come together, in its time order.
  void Add(const std::string& group, const std::string& phase, double periodStart, const std::string& period,
           const std::string& wellId, double rate, double volume);

  // The rows, ordered by group, then phase (byte order), then period start.
  // Ends the current well: rows added after this are another well's.
  std::vector<RollupRow> Rows();

 private:
  using Key = std::tuple<std::string, std::string, double, std::string>;
  struct Cell {
    std::size_t wells = 0;
    ExactSum rate;
    ExactSum volume;
  };
  // The rates of the current well's last row in each of its periods, added
  // to the cells when the next well starts (and by Rows).
  void FlushWell();

  std::map<Key, Cell> cells_;
  std::map<Key, double> wellRates_;
  std::string well_, phase_;  // the current well and phase
};

}  // namespace declfit::typecurve
