// The run of declfit-batch: inputs to wells, wells to rows, rows out.
#pragma once

#include "declfit/programs/batch/batch_options.h"

namespace declfit::batch_program {

// Exit statuses of declfit-batch.
inline constexpr int kBatchOk = 0;          // every well fitted
inline constexpr int kBatchError = 1;       // wrong usage, unreadable input, a malformed table,
                                            // a write error
inline constexpr int kBatchNotAllOk = 3;    // some well failed or was skipped

// Runs the batch; messages go to standard error, prefixed "declfit-batch: ".
// Returns the exit status.
int RunBatch(const BatchOptions& options);

}  // namespace declfit::batch_program
