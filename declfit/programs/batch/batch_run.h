// The run of declfit-batch: inputs to wells, wells to rows, rows out.
#pragma once

#include <string>

#include "declfit/programs/batch/batch_options.h"
#include "declfit/report/well_report.h"

namespace declfit::batch {

// Exit statuses of declfit-batch.
inline constexpr int kBatchOk = 0;          // every well fitted
inline constexpr int kBatchError = 1;       // wrong usage, unreadable input, a malformed table,
                                            // a write error
inline constexpr int kBatchNotAllOk = 3;    // some well failed or was skipped

// The most threads a run uses: -j beyond it is cut to it, with a note.
// Each thread holds a few wells in flight and its stack; past the
// processors there are, more threads only cost memory.
inline constexpr int kMaxThreads = 256;

// The threads of a run asked for `jobs` (-j; 0: every processor available),
// at most kMaxThreads; `note` says so when -j asked for more, and is left
// alone otherwise.
int RunThreads(int jobs, std::string& note);

// Runs the batch; messages go to standard error, prefixed "declfit-batch: ".
// Returns the exit status.
int RunBatch(const BatchOptions& options);

// The rows of every well of the inputs, in input order, read and reported
// as RunBatch does without --grouped, into `rows`, and their plots placed;
// `notes` gets the lines it would print on standard error about threads and
// plots. Nothing is printed. False, with `error` (without the program's
// name), on bad input; then no plot is left.
bool ReportInputs(const BatchOptions& options, const WellReporter& reporter, std::string& rows,
                  std::string& notes, std::string& error);

}  // namespace declfit::batch
