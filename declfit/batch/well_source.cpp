/*
 * Reads the batch inputs' wells into memory, keeping only those in the shard. All table inputs
 * feed one TableCollector, so a well's rows may span files, and the shard filter runs after
 * Finish. Two-column files give one well each and are filtered as they are read. The first failure
 * stops reading, with its message in `error`.
 */
#include "declfit/batch/well_source.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "declfit/batch/program_files.h"
#include "declfit/wells/data_file_well.h"
#include "declfit/wells/table_wells.h"

namespace declfit::batch {

bool InShard(const BatchOptions& o, const std::string& id) {
  // Shard numbers start at 1. For example, shards = 4 with shard = 2 keeps ids whose hash mod 4 is
  // 1, and shards = 0 keeps every well.
  return o.shards == 0 ||
         wells::WellIdHash(id) % static_cast<std::uint64_t>(o.shards) ==
             static_cast<std::uint64_t>(o.shard - 1);
}

bool ReadAllTableWells(const BatchOptions& o, std::vector<wells::Well>& all, std::string& error) {
  wells::TableCollector collector(o.layout);
  for (const std::string& input : o.inputs) {
    const FilePtr file = OpenInput(input, error);
    if (!file || !collector.Read(file.get(), InputName(input), error)) return false;
  }
  if (!collector.Finish(all, error)) return false;
  // erase_if keeps the remaining wells in their input order.
  std::erase_if(all, [&](const wells::Well& w) { return !InShard(o, w.id); });
  return true;
}

bool ReadTwoColumnWell(const std::string& input, wells::Well& well, std::string& error) {
  FilePtr file = OpenInput(input, error);
  if (!file) return false;
  ImproperRecords improper;
  const std::string name = InputName(input);
  if (!wells::ReadDataFileWell(std::move(file), name, well, improper, error)) return false;
  // Only the first improper.count entries of lines are reported.
  for (int i = 0; i < improper.count; ++i) {
    std::fprintf(stderr, "%s: Warning: improper line %" PRId64 "\n", name.c_str(), improper.lines[i]);
  }
  return true;
}

bool ReadAllWells(const BatchOptions& o, std::vector<wells::Well>& all, std::string& error) {
  if (o.tables) return ReadAllTableWells(o, all, error);
  for (const std::string& input : o.inputs) {
    wells::Well well;
    if (!ReadTwoColumnWell(input, well, error)) return false;
    if (InShard(o, well.id)) all.push_back(std::move(well));
  }
  return true;
}

}  // namespace declfit::batch
