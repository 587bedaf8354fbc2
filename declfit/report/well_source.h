// The wells of a field program's inputs, read whole, as declfit-batch reads
// them: two-column files one well each, or tables by the layout's columns;
// only the wells of the shard, in input order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "declfit/report/report_settings.h"
#include "declfit/report/well_settings.h"
#include "declfit/wells/overrides.h"
#include "declfit/wells/table_wells.h"
#include "declfit/wells/well.h"

namespace declfit::report {

// Every file a run of `options` reads: its inputs and the overrides file,
// for the check that no output overwrites one of them.
std::vector<std::string> FilesRead(const ReportSettings& options);

// The overrides file of --overrides (options.overrides), its names checked
// by `names` (well_settings.h's by default). False, with `error` naming the
// file and line, when it cannot be read or holds a fault.
bool ReadOverrides(const ReportSettings& options, wells::OverrideTable& overrides, std::string& error,
                   const wells::OverrideNames& names = OverrideNameChecks());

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
