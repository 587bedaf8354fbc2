// The wells of a field program's inputs, read whole, as declfit-batch reads
// them: two-column files one well each, or tables by the layout's columns;
// only the wells of the shard, in input order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "declfit/report/economics_inputs.h"
#include "declfit/report/report_settings.h"
#include "declfit/report/well_settings.h"
#include "declfit/wells/overrides.h"
#include "declfit/wells/table_wells.h"
#include "declfit/wells/well.h"

namespace declfit::report {

// Every file a run of `options` reads: its inputs and the overrides file,
// for the check that no output overwrites one of them.
std::vector<std::string> FilesRead(const ReportSettings& options);

// The per-well files a run's options name, read before any well: the
// overrides (--overrides) and the economics terms and prices.
class WellFiles {
 public:
  // False, with `error` naming the file and line, when one cannot be read or
  // holds a fault. `names` checks the overrides' names (well_settings.h's
  // by default).
  bool Read(const ReportSettings& options, std::string& error,
            const wells::OverrideNames& names = OverrideNameChecks());

  // Null when the options name none.
  const wells::OverrideTable* overrides() const { return overrides_ ? &*overrides_ : nullptr; }
  const EconomicsInputs* economics() const { return economics_ ? &*economics_ : nullptr; }

  // After the run: the first well of these files that the input did not
  // hold in the shard of `options` (its name likely mistyped), as an error
  // naming file and line; nothing when every one was asked for.
  std::optional<std::string> Unseen(const ReportSettings& options) const;

 private:
  std::optional<wells::OverrideTable> overrides_;
  std::optional<EconomicsInputs> economics_;
};

// Whether `id` is in the shard of `options` (every well without --shard).
bool InShard(const ReportSettings& options, const std::string& id);

// Every well of the tables, read whole: rows of a well may come anywhere.
// The rows that could not be read and were skipped (--bad-rows skip) are
// added to `skipped`.
bool ReadAllTableWells(const ReportSettings& options, std::vector<wells::Well>& all,
                       wells::BadRows& skipped, std::string& error);

// The two-column file `input` ("-" standard input) as one well; its improper
// records are warned about on standard error ("NAME: Warning: improper line
// N"). False, with `error`, when it cannot be read.
bool ReadTwoColumnWell(const std::string& input, wells::Well& well, std::string& error);

// Every well of the inputs: ReadAllTableWells for tables, else
// ReadTwoColumnWell of each file.
bool ReadAllWells(const ReportSettings& options, std::vector<wells::Well>& all,
                  wells::BadRows& skipped, std::string& error);

// The lines that tell how many table rows could not be read and were
// skipped, the first of them each with its message; none when no row was.
std::vector<std::string> SkippedRowsLines(const wells::BadRows& skipped);

}  // namespace declfit::report
