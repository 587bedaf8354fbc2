// The wells of a field program's inputs, read whole, as declfit-batch reads
// them: two-column files one well each, or tables by the layout's columns;
// only the wells of the shard, in input order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "declfit/batch/batch_options.h"
#include "declfit/wells/well.h"

namespace declfit::batch {

// Whether `id` is in the shard of `options` (every well without --shard).
bool InShard(const BatchOptions& options, const std::string& id);

// Every well of the tables, read whole: rows of a well may come anywhere.
bool ReadAllTableWells(const BatchOptions& options, std::vector<wells::Well>& all,
                       std::string& error);

// The two-column file `input` ("-" standard input) as one well; its improper
// records are warned about on standard error ("NAME: Warning: improper line
// N"). False, with `error`, when it cannot be read.
bool ReadTwoColumnWell(const std::string& input, wells::Well& well, std::string& error);

// Every well of the inputs: ReadAllTableWells for tables, else
// ReadTwoColumnWell of each file.
bool ReadAllWells(const BatchOptions& options, std::vector<wells::Well>& all, std::string& error);

}  // namespace declfit::batch
