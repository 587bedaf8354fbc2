// Ranges calibrated by the field's own past: each well's refits (its fit's
// noise and its curve's shape) combined with the errors the run's hindcasts
// made at a comparable reach, the well's own hindcasts left out. The
// assumption, stated plainly: the wells' future errors resemble the errors
// the field's forecasts made on its past.
//
// A forecast's reach is the ratio of its length to the fitted history
// (from the first fitted point to where production ends). Errors are pooled
// by phase and by reach in bins of a factor of two, centred on powers of two
// (..., 0.5, 1, 2, ...): a bin holds reaches from 2^(k - 1/2) to 2^(k + 1/2).
// A well's range draws on the bin of its own reach; when that bin holds
// fewer than kMinCalibrationErrors errors of other wells, the nearest bins
// are added, the nearer first (of two as near, the longer reach), until
// there are enough. Each refit's remaining volume R is combined with each
// error e as R exp(e): the spread of both, and the bias of the hindcasts
// (their median error) too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/typecurve/percentiles.h"

namespace declfit::report {

// A range is calibrated only from this many hindcast errors of other wells
// or more: the 10th and 90th percentiles of fewer are too loose to state.
inline constexpr std::size_t kMinCalibrationErrors = 10;

// At most this many errors are combined with a well's refits: the
// errors' quantiles at evenly spaced levels stand for more of them, so that
// a large field costs no more per well than a small one.
inline constexpr std::size_t kMaxCalibrationErrors = 100;

// The bin of a reach (positive and finite): round(log2(reach)).
int ReachBin(double reach);

// The errors of a run's hindcasts, by phase and reach.
class HindcastErrors {
 public:
  // One hindcast's error ln(actual / forecast) at `reach`, of the well `well`
  // (its identifier) and phase (empty without phases). Errors and reaches
  // that are not finite are not kept.
  void Add(std::string_view well, std::string_view phase, double reach, double lnError);
  // Sorts what was added, once all is: then Select may be asked from any
  // thread.
  void Finish();
  bool empty() const { return entries_.empty(); }

  // The errors that calibrate the range of a forecast of `reach` of `well`
  // and `phase`: those of the other wells' hindcasts of the phase, in
  // the bins chosen as the header says, ascending; empty when all of them
  // together are fewer than kMinCalibrationErrors. `longestBin` gets the
  // longest bin drawn on.
  std::vector<double> Select(std::string_view well, std::string_view phase, double reach, int& longestBin) const;

 private:
  struct Entry {
    std::string phase;
    int bin;
    double lnError;
    std::string well;
  };
  std::vector<Entry> entries_;  // after Finish: by phase, bin and error
};

// A well's ranges calibrated: `draws` (the refits' remaining volumes) each
// combined with each of `errors` (ascending; at most kMaxCalibrationErrors
// of them taken, at evenly spaced levels), the P90/P50/P10 of the products.
typecurve::Range CalibratedRange(const std::vector<double>& draws, const std::vector<double>& errors);

}  // namespace declfit::report
