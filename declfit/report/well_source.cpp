/*
 * Reads what a batch run works on: the wells of its inputs, and the overrides and economics files
 * read before them. InShard is the one filter behind both ReadAllWells and WellFiles::Unseen, so
 * an override naming a well of another shard is not reported as unseen. ReadAllWells dispatches
 * either to the table collector or to one two-column read per file.
 */
#include "declfit/report/well_source.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "declfit/cli/program_files.h"
#include "declfit/wells/data_file_well.h"
#include "declfit/wells/table_wells.h"

namespace declfit::report {

std::vector<std::string> FilesRead(const ReportSettings& o) {
  std::vector<std::string> files = o.inputs;
  if (!o.overrides.empty()) files.push_back(o.overrides);
  for (const std::string* file : {&o.economics.termsFile, &o.economics.pricesFile, &o.economics.secPricesFile}) {
    if (!file->empty()) files.push_back(*file);
  }
  return files;
}

bool WellFiles::Read(const ReportSettings& o, std::string& error, const wells::OverrideNames& names) {
  if (!o.overrides.empty()) {
    const FilePtr file = cli::OpenInput(o.overrides, error);
    if (!file || !overrides_.emplace().Read(file.get(), cli::InputName(o.overrides), o.layout, names, error)) {
      return false;
    }
  }
  // When no economics file is asked for, the read succeeds and economics_ stays empty, which
  // economics() reports as null.
  return !o.economics.Asked() || economics_.emplace().Read(o, error);
}

std::optional<std::string> WellFiles::Unseen(const ReportSettings& o) const {
  const auto inShard = [&](std::string_view id) { return InShard(o, std::string(id)); };
  if (overrides_) {
    // The overrides are checked first, so when both files name unseen wells, the overrides file's
    // well is the one reported.
    if (std::optional<std::string> unseen = overrides_->Unseen(inShard)) return unseen;
  }
  if (economics_) return economics_->Unseen(inShard);
  return std::nullopt;
}

// Shards count from 1 and the hash remainder from 0. With shards = 4, shard 2 holds the ids whose
// hash % 4 is 1, and shards = 0 keeps every well.
bool InShard(const ReportSettings& o, const std::string& id) {
  return o.shards == 0 ||
         wells::WellIdHash(id) % static_cast<std::uint64_t>(o.shards) ==
             static_cast<std::uint64_t>(o.shard - 1);
}

bool ReadAllTableWells(const ReportSettings& o, std::vector<wells::Well>& all,
                       wells::BadRows& skipped, std::string& error) {
  wells::TableCollector collector(o.layout);
  for (const std::string& input : o.inputs) {
    const FilePtr file = cli::OpenInput(input, error);
    if (!file || !collector.Read(file.get(), cli::InputName(input), error)) return false;
  }
  if (!collector.Finish(all, error)) return false;
  skipped.Add(collector.badRows());
  // The shard filter runs after Finish and after the bad rows are added, so rows of wells outside
  // the shard are still read and counted in skipped.
  std::erase_if(all, [&](const wells::Well& w) { return !InShard(o, w.id); });
  return true;
}

bool ReadTwoColumnWell(const std::string& input, wells::Well& well, std::string& error) {
  FilePtr file = cli::OpenInput(input, error);
  if (!file) return false;
  ImproperRecords improper;
  const std::string name = cli::InputName(input);
  if (!wells::ReadDataFileWell(std::move(file), name, well, improper, error)) return false;
  for (int i = 0; i < improper.count; ++i) {
    std::fprintf(stderr, "%s: Warning: improper line %" PRId64 "\n", name.c_str(), improper.lines[i]);
  }
  return true;
}

bool ReadAllWells(const ReportSettings& o, std::vector<wells::Well>& all, wells::BadRows& skipped,
                  std::string& error) {
  if (o.tables) return ReadAllTableWells(o, all, skipped, error);
  for (const std::string& input : o.inputs) {
    wells::Well well;
    if (!ReadTwoColumnWell(input, well, error)) return false;
    if (InShard(o, well.id)) all.push_back(std::move(well));
  }
  return true;
}

std::vector<std::string> SkippedRowsLines(const wells::BadRows& bad) {
  std::vector<std::string> lines;
  if (bad.count == 0) return lines;
  for (const std::string& message : bad.first) lines.push_back(message + " (row skipped)");
  lines.push_back(std::to_string(bad.count) + (bad.count == 1 ? " row" : " rows") +
                  " could not be read and " + (bad.count == 1 ? "was" : "were") + " skipped" +
                  (bad.count > static_cast<std::int64_t>(bad.first.size())
                       ? " (the first " + std::to_string(bad.first.size()) + " shown)"
                       : ""));
  return lines;
}

}  // namespace declfit::report
