// Roll-ups: the wells' forecasts summed per group (a field, a pad, an
// operator) and period.
//
// Each forecast row of a well gives the volume produced since its previous
// row and the rate at its time. A row belongs to the period that holds its
// time (the caller names the period: a calendar month, or a whole time
// unit). Per group and period the roll-up holds the sum of the volumes of
// every row there, and the sum over the wells of the rate of each well's
// last row there (a well with two rows in one period adds its rate once, at
// its later row).
//
// Determinism: the sums are taken in the order of the well identifiers (then
// of the rows of each well as added), not in the order the rows were added,
// so a roll-up is the same bytes for any order of the input's wells.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace declfit::typecurve {

struct RollupRow {
  std::string group;
  std::string period;
  std::size_t wells = 0;  // wells with a row in the period
  double rate = 0.0;
  double volume = 0.0;
};

class Rollup {
 public:
  // One forecast row of well `wellId` of `group`, in the well's time order;
  // its period is named `period` and sorts by `periodStart`.
  void Add(const std::string& group, double periodStart, const std::string& period,
           const std::string& wellId, double rate, double volume);

  // The rows, ordered by group (byte order) and then by period start.
  std::vector<RollupRow> Rows() const;

 private:
  // 32 bytes per forecast row: the well by its index into wells_, so that a
  // field's rows fit in memory.
  struct Contribution {
    std::size_t well;   // index into wells_
    std::size_t order;  // of the rows of one well, as added
    double rate;
    double volume;
  };
  std::map<std::tuple<std::string, double, std::string>, std::vector<Contribution>> cells_;
  std::unordered_map<std::string, std::size_t> wellIndex_;
  std::vector<std::string> wells_;
  std::size_t added_ = 0;
};

}  // namespace declfit::typecurve
