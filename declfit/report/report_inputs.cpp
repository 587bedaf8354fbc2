/*
 * Reads a run's wells and reports them in input order on threads. WellStream yields the shard's
 * wells from two-column files or grouped tables; ReportAll runs the reporter on them through
 * RunOrdered; KeptReports holds the results, spilling forecast and cash-flow rows to a scratch
 * file until Finish rewinds it and Write replays it well by well. ReportKept streams first and,
 * for tables whose streaming failed, discards everything and reads them whole; ReportInputs
 * collects the rows and notes as strings.
 */
#include "declfit/report/report_inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "declfit/cli/ordered_pool.h"
#include "declfit/cli/program_files.h"
#include "declfit/cli/progress.h"
#include "declfit/cli/threads.h"
#include "declfit/report/well_source.h"

namespace declfit::report {

std::optional<wells::Well> WellStream::Next() {
  for (;;) {
    std::optional<wells::Well> well = o_.tables ? NextOfTables() : NextFile();
    // A well outside the shard is read, dropped, and the next one asked for.
    if (!well || InShard(o_, well->id)) return well;
  }
}

std::optional<wells::Well> WellStream::Fail() {
  failed_ = true;
  return std::nullopt;
}

std::optional<wells::Well> WellStream::NextFile() {
  // Once failed, nothing more comes out; failed() tells a failure apart from the end.
  if (failed_ || nextInput_ == o_.inputs.size()) return std::nullopt;
  wells::Well well;
  if (!ReadTwoColumnWell(o_.inputs[nextInput_++], well, error_)) return Fail();
  return well;
}

std::optional<wells::Well> WellStream::NextOfTables() {
  while (!failed_) {
    wells::Well well;
    switch (grouped_.Next(well, error_)) {
      case wells::GroupedTableWells::Status::kWell:
        return well;
      case wells::GroupedTableWells::Status::kEnd:
        return std::nullopt;
      case wells::GroupedTableWells::Status::kError:
        return Fail();
      case wells::GroupedTableWells::Status::kNeedTable:
        break;
    }
    if (nextInput_ == o_.inputs.size()) {
      // With no table left, Close tells the grouper that none follows, and the loop asks it again
      // for what it still holds.
      grouped_.Close();
      continue;
    }
    const std::string& input = o_.inputs[nextInput_++];
    // input_ keeps the current table open while grouped_ reads from it; opening the next table
    // replaces it.
    input_ = cli::OpenInput(input, error_);
    if (!input_ || !grouped_.Open(input_.get(), cli::InputName(input), error_)) return Fail();
  }
  return std::nullopt;
}

std::optional<std::size_t> FileWellCount(const ReportSettings& o) {
  if (o.tables) return std::nullopt;
  return static_cast<std::size_t>(std::count_if(o.inputs.begin(), o.inputs.end(),
      [&](const std::string& input) { return InShard(o, cli::InputName(input)); }));
}

void ReportAll(const WellReporter& reporter, int threads,
               const std::function<std::optional<wells::Well>()>& next,
               const std::function<void(WellReport&&)>& consume, const std::atomic<bool>* skip) {
  const std::function<WellReport(wells::Well&)> work = [&](wells::Well& well) {
    // After a stop, a well still in flight gets an empty report without being reported.
    if (skip != nullptr && skip->load(std::memory_order_relaxed)) return WellReport{};
    return reporter.Report(well);
  };
  cli::RunOrdered<wells::Well, WellReport>(
      threads, kWellsInFlightPerThread * static_cast<std::size_t>(threads), next, work, consume);
}

void RunSummary::Add(const WellReport& report) {
  ++wells_;
  for (const RowOutcome& row : report.outcomes) {
    ++rows_;
    if (row.status == "ok") {
      ++ok_;
      continue;
    }
    // Any status other than ok and skipped counts as failed; only the first ten rows that are not
    // ok are listed.
    ++(row.status == "skipped" ? skipped_ : failed_);
    if (listed_.size() < kListed) {
      std::string line = std::string(row.status) + ": " + row.well;
      if (!row.model.empty()) line += " (" + row.model + ")";
      if (!row.reason.empty()) line += ": " + row.reason;
      listed_.push_back(std::move(line));
    }
  }
}

std::vector<std::string> RunSummary::Lines() const {
  std::string counts = std::to_string(wells_) + (wells_ == 1 ? " well" : " wells");
  // Rows are shown only when their count differs from the wells', as in "3 wells, 7 rows: 5 ok, 2
  // failed".
  if (rows_ != wells_) counts += ", " + std::to_string(rows_) + " rows";
  counts += ": " + std::to_string(ok_) + " ok";
  if (failed_ > 0) counts += ", " + std::to_string(failed_) + " failed";
  if (skipped_ > 0) counts += ", " + std::to_string(skipped_) + " skipped";
  std::vector<std::string> lines{counts};
  for (const std::string& line : listed_) lines.push_back("  " + line);
  // Each listed line is one row that is not ok, so this cannot go below zero: 14 such rows with 10
  // listed give 4 more.
  const std::size_t more = failed_ + skipped_ - listed_.size();
  if (more > 0) lines.push_back("  and " + std::to_string(more) + " more rows that are not ok");
  return lines;
}

void KeptReports::Add(WellReport&& report) {
  if (onAdd) onAdd(report);
  rows_ += report.rows;
  if (!report.forecastRows.empty() || !report.cashflowRows.empty()) {
    // The scratch file opens on the first well that has such rows; a failure to open is kept, not
    // retried, and Finish reports it.
    if (!spill_ && spillError_.empty()) spill_ = cli::OpenScratchFile(spillError_);
    if (spill_) {
      std::fwrite(report.forecastRows.data(), 1, report.forecastRows.size(), spill_.get());
      std::fwrite(report.cashflowRows.data(), 1, report.cashflowRows.size(), spill_.get());
    }
    // Sizes are recorded even when the file failed to open; Write then has no file to read them
    // from. Wells with neither kind of row get no entry.
    spilled_.push_back({report.forecastRows.size(), report.cashflowRows.size()});
  }
  if (!report.plotNote.empty()) notes_.push_back(report.plotNote);
  for (DrawnPlot& plot : report.plots) plots_.push_back(std::move(plot));
  allOk_ = allOk_ && report.allOk;
  summary_.Add(report);
}

void KeptReports::Discard() {
  if (onDiscard) onDiscard();
  // Plots are removed from disk; resetting spill_ closes the scratch file.
  for (const DrawnPlot& plot : plots_) DiscardPlot(plot);
  plots_.clear();
  rows_.clear();
  notes_.clear();
  spill_.reset();
  spillError_.clear();
  spilled_.clear();
  allOk_ = true;
  summary_ = RunSummary{};
}

bool KeptReports::Finish(std::string& error) {
  if (!spillError_.empty()) {
    error = "cannot keep the forecast rows: " + spillError_;
    return false;
  }
  // Flushed before the seek, so that everything written is in the file when Write reads it back
  // from the start.
  if (spill_ && (std::fflush(spill_.get()) != 0 || std::ferror(spill_.get()) != 0 ||
                 std::fseek(spill_.get(), 0, SEEK_SET) != 0)) {
    error = std::string("write error on the temporary file of the forecast rows: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool KeptReports::Write(const std::function<void(std::string_view)>& write,
                        const std::function<void(std::string_view)>& take, std::string& error,
                        const std::function<void(std::string_view)>& takeCashflow) {
  write(rows_);
  // Without a scratch file there is nothing to replay.
  if (!spill_) return true;
  std::string rows;
  for (const auto& [forecastSize, cashflowSize] : spilled_) {
    const std::size_t sizes[] = {forecastSize, cashflowSize};
    for (int part = 0; part < 2; ++part) {
      const std::size_t size = sizes[part];
      rows.resize(size);
      // Both parts are read even when takeCashflow is empty, so the position stays at the next
      // well's rows; a zero size reads nothing and passes.
      if (std::fread(rows.data(), 1, size, spill_.get()) != size) {
        error = "read error on the temporary file of the forecast rows";
        return false;
      }
      if (size == 0) continue;
      if (part == 0) {
        take(std::string_view(rows));
      } else if (takeCashflow) {
        takeCashflow(std::string_view(rows));
      }
    }
  }
  return true;
}

void KeptReports::PlacePlots(PlotPlacer& placer) {
  for (const DrawnPlot& plot : plots_) {
    if (const std::optional<std::string> note = placer.Place(plot)) notes_.push_back(*note);
  }
  // Cleared so that Discard, run by the destructor, does not remove plots already placed.
  plots_.clear();
}

namespace {

// Whether every input can be read a second time with the same bytes: only
// regular files can. Standard input, a pipe (a shell's <(...) names one) or
// a device would give nothing, or other bytes, the second time.
bool Rereadable(const std::vector<std::string>& inputs) {
  return std::all_of(inputs.begin(), inputs.end(), [](const std::string& name) {
    struct stat st {};
    return name != "-" && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  });
}

void WarnSkipped(const RunVoice& voice, const wells::BadRows& bad) {
  for (const std::string& line : SkippedRowsLines(bad)) voice.warn(line);
}

}  // namespace

bool ReportKept(const ReportSettings& o, const WellReporter& reporter, int threads, const RunVoice& voice,
                KeptReports& kept, std::string& error, const StopCheck& stop) {
  // Once stopped, no well is read, and those in flight are not reported:
  // their work is skipped, their plots removed with the kept reports.
  std::atomic<bool> stopped{false};
  const auto stopping = [&] {
    // The stop is sticky: once stop says true, it is not asked again.
    if (!stopped.load() && stop && stop()) stopped.store(true);
    return stopped.load();
  };
  const auto stoppedRun = [&] {
    kept.Discard();
    error.clear();
    return false;
  };
  // Two-column files always stream; tables stream only without plots and when every input is a
  // regular file.
  if (!o.tables || (o.forecast.plotDir.empty() && Rereadable(o.inputs))) {
    WellStream stream(o);
    cli::Progress progress(voice.program, voice.showProgress, FileWellCount(o));
    ReportAll(reporter, threads,
              [&]() -> std::optional<wells::Well> {
                if (stopping()) return std::nullopt;
                return stream.Next();
              },
              [&](WellReport&& r) {
                kept.Add(std::move(r));
                progress.Done();
              },
              &stopped);
    progress.Finish();
    if (stopped.load()) return stoppedRun();
    if (!stream.failed()) {
      WarnSkipped(voice, stream.badRows());
      return true;
    }
    // A failed two-column file is final; only tables get a second, whole reading.
    if (!o.tables) {
      error = stream.error();
      return false;
    }
    // Tables that came back or were bad: every kept report and plot is thrown away, and the whole
    // reading below decides.
    kept.Discard();
  }
  std::vector<wells::Well> all;
  wells::BadRows skipped;
  if (!ReadAllTableWells(o, all, skipped, error)) return false;
  // Stop is asked once more after the whole reading, before any well is reported.
  if (stopping()) return stoppedRun();
  WarnSkipped(voice, skipped);
  std::size_t next = 0;
  cli::Progress progress(voice.program, voice.showProgress, all.size());
  ReportAll(reporter, threads,
            [&]() -> std::optional<wells::Well> {
              if (next == all.size() || stopping()) return std::nullopt;
              // Each well is moved out of all as it is handed to the pool.
              return std::move(all[next++]);
            },
            [&](WellReport&& r) {
              kept.Add(std::move(r));
              progress.Done();
            },
            &stopped);
  progress.Finish();
  if (stopped.load()) return stoppedRun();
  return true;
}

bool ReportInputs(const FieldOptions& o, const WellReporter& reporter, std::string& rows,
                  std::string& notes, std::string& error, const StopCheck& stop, std::string* cashflowRows) {
  notes.clear();
  const auto note = [&](const std::string& line) { notes += line + "\n"; };
  PlotFolders folders;
  // Folders made here are removed again if empty unless keep is set, which happens only once the
  // plots are placed.
  if (!o.forecast.plotDir.empty() && !PreparePlotDir(o.forecast.plotDir, folders.made, error)) return false;
  std::string threadNote;
  const int threads = cli::RunThreads(o.threads, threadNote);
  if (!threadNote.empty()) note(threadNote);
  KeptReports kept;
  // A voice without a program or progress, its warnings going to notes.
  if (!ReportKept(o, reporter, threads, {"", false, note}, kept, error, stop)) return false;
  if (cashflowRows != nullptr) {
    cashflowRows->clear();
    const auto none = [](std::string_view) {};
    const auto take = [&](std::string_view r) { cashflowRows->append(r); };
    // Write with no-ops for the rows and the forecast rows collects only the cash-flow rows;
    // Finish must come first to flush and rewind the file.
    if (!kept.Finish(error) || !kept.Write(none, none, error, take)) return false;
  }
  PlotPlacer placer;
  kept.PlacePlots(placer);
  folders.keep = true;
  rows = kept.TakeRows();
  for (const std::string& line : kept.notes()) note(line);
  return true;
}

}  // namespace declfit::report
