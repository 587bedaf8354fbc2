// The hindcasts of a run's wells (hindcast.h), made before the run reports
// them: the rows of the hindcast file, the summary, and the errors that
// calibrate the ranges (hindcast_calibration.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/report/hindcast.h"
#include "declfit/report/hindcast_calibration.h"
#include "declfit/report/report_inputs.h"
#include "declfit/report/report_settings.h"
#include "declfit/wells/overrides.h"

namespace declfit::report {

// What a run asks of hindcasts.
struct HindcastRequest {
  // The cuts, fractions of each well's producing life in (0, 1); empty: no
  // hindcast.
  std::vector<double> cuts;
  std::string file;        // the hindcast rows (CSV); empty: none
  bool calibrate = false;  // ranges widened by the hindcasts' errors
};

// --hindcast F[,F...]: fractions strictly between 0 and 1, each once;
// nothing, with `error`, otherwise.
std::optional<std::vector<double>> ParseHindcastCuts(std::string_view value, std::string& error);

// What the hindcasts of a run give.
struct HindcastRun {
  std::string rows;          // the hindcast file, header included
  HindcastSummary summary;   // of the wells of the run (its shard)
  HindcastErrors errors;     // with calibrate: of every well of the input, whatever the shard
};

// Reads the inputs of `o` whole and makes the hindcasts of `request` of
// each well (each phase fitted, not those forecast from a ratio) on
// `threads` threads, in input order. With calibrate, the wells of every
// shard are hindcast for the errors, so that a well's calibrated range is
// the same in any shard; the rows, the summary and the refits of the
// hindcasts' ranges are those of the run's shard. False, with `error`, when
// the inputs cannot be read; with `error` empty when `stop` stopped it.
bool RunHindcasts(const ReportSettings& o, const wells::OverrideTable* overrides, const HindcastRequest& request,
                  int threads, HindcastRun& run, std::string& error, const StopCheck& stop = {});

}  // namespace declfit::report
