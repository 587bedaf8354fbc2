#include "declfit/programs/batch/batch_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "declfit/report/forecast_rollup.h"
#include "declfit/cli/ordered_pool.h"
#include "declfit/cli/program_files.h"
#include "declfit/report/well_plot.h"
#include "declfit/report/well_report.h"
#include "declfit/report/well_settings.h"
#include "declfit/wells/overrides.h"
#include "declfit/report/well_source.h"
#include "declfit/report/well_values.h"
#include "declfit/parallel/worker_team.h"
#include "declfit/wells/table_wells.h"

namespace declfit::batch {
namespace {

// Wells in flight per thread: produced and not yet written. Enough that a
// thread preempted for a while does not hold up the others.
constexpr std::size_t kWellsInFlightPerThread = 16;

void Complain(const std::string& message) {
  std::fprintf(stderr, "declfit-batch: %s\n", message.c_str());
}

// Tells on standard error how many table rows could not be read and were
// skipped, and which the first of them were.
void WarnSkipped(const wells::BadRows& bad) {
  for (const std::string& line : SkippedRowsLines(bad)) Complain(line);
}

// The wells of the inputs one at a time, as they are read: two-column files
// one by one, tables through GroupedTableWells, which takes a well for
// complete when a row of another well follows it. Fails on bad input, and on
// a well that comes back after other wells. Only wells of the shard come out.
class WellStream {
 public:
  explicit WellStream(const BatchOptions& o) : o_(o), grouped_(o.layout) {}

  // The next well; nothing at the end or on failure.
  std::optional<wells::Well> Next() {
    for (;;) {
      std::optional<wells::Well> well = o_.tables ? NextOfTables() : NextFile();
      if (!well || InShard(o_, well->id)) return well;
    }
  }

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  const wells::BadRows& badRows() const { return grouped_.badRows(); }

 private:
  std::optional<wells::Well> Fail() {
    failed_ = true;
    return std::nullopt;
  }

  std::optional<wells::Well> NextFile() {
    if (failed_ || nextInput_ == o_.inputs.size()) return std::nullopt;
    wells::Well well;
    if (!ReadTwoColumnWell(o_.inputs[nextInput_++], well, error_)) return Fail();
    return well;
  }

  std::optional<wells::Well> NextOfTables() {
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
        grouped_.Close();
        continue;
      }
      const std::string& input = o_.inputs[nextInput_++];
      input_ = OpenInput(input, error_);
      if (!input_ || !grouped_.Open(input_.get(), InputName(input), error_)) return Fail();
    }
    return std::nullopt;
  }

  const BatchOptions& o_;
  wells::GroupedTableWells grouped_;
  FilePtr input_;
  std::size_t nextInput_ = 0;
  bool failed_ = false;
  std::string error_;
};

// Progress on standard error: wells done, of how many when known, wells per
// second and the time left, at most a few times a second.
class Progress {
 public:
  Progress(bool shown, std::optional<std::size_t> total) : shown_(shown), total_(total) {}

  void Done() {
    ++done_;
    if (!shown_) return;
    const auto now = Clock::now();
    if (now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    Print(false);
  }

  void Finish() {
    if (shown_ && done_ > 0) Print(true);
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Print(bool final) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double rate = seconds > 0.0 ? static_cast<double>(done_) / seconds : 0.0;
    if (total_) {
      const double left = rate > 0.0 ? static_cast<double>(*total_ - done_) / rate : 0.0;
      std::fprintf(stderr, "\rdeclfit-batch: %zu of %zu wells, %.0f wells/s, %.0f s left ", done_,
                   *total_, rate, left);
    } else {
      std::fprintf(stderr, "\rdeclfit-batch: %zu wells, %.0f wells/s ", done_, rate);
    }
    if (final) std::fputc('\n', stderr);
  }

  bool shown_;
  std::optional<std::size_t> total_;
  std::size_t done_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_{};
};

// The number of wells of two-column files, one per file of the shard; not
// known for tables until they are read.
std::optional<std::size_t> FileWellCount(const BatchOptions& o) {
  if (o.tables) return std::nullopt;
  return static_cast<std::size_t>(std::count_if(o.inputs.begin(), o.inputs.end(),
      [&](const std::string& input) { return InShard(o, InputName(input)); }));
}

// The reports of the wells of `next`, fitted on `threads` threads, handed to
// `consume` in input order; the progress counts them.
void ReportAll(const WellReporter& reporter, int threads,
               const std::function<std::optional<wells::Well>()>& next,
               const std::function<void(WellReport&&)>& consume, Progress& progress) {
  const std::function<WellReport(wells::Well&)> work = [&](wells::Well& well) {
    return reporter.Report(well);
  };
  const std::function<void(WellReport&&)> counted = [&](WellReport&& report) {
    consume(std::move(report));
    progress.Done();
  };
  RunOrdered<wells::Well, WellReport>(
      threads, kWellsInFlightPerThread * static_cast<std::size_t>(threads), next, work, counted);
}

// Whether every input can be read a second time with the same bytes: only
// regular files can. Standard input, a pipe (a shell's <(...) names one) or
// a device would give nothing, or other bytes, the second time.
bool Rereadable(const std::vector<std::string>& inputs) {
  return std::all_of(inputs.begin(), inputs.end(), [](const std::string& name) {
    struct stat st {};
    return name != "-" && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  });
}

// What the end of a run on a terminal says: the rows by status, and the
// first rows that are not ok with their reasons.
class RunSummary {
 public:
  void Add(const WellReport& report) {
    ++wells_;
    for (const RowOutcome& row : report.outcomes) {
      ++rows_;
      if (row.status == "ok") {
        ++ok_;
        continue;
      }
      ++(row.status == "skipped" ? skipped_ : failed_);
      if (listed_.size() < kListed) {
        std::string line = std::string(row.status) + ": " + row.well;
        if (!row.model.empty()) line += " (" + row.model + ")";
        if (!row.reason.empty()) line += ": " + row.reason;
        listed_.push_back(std::move(line));
      }
    }
  }

  void Print() const {
    std::string counts = std::to_string(wells_) + (wells_ == 1 ? " well" : " wells");
    if (rows_ != wells_) counts += ", " + std::to_string(rows_) + " rows";
    counts += ": " + std::to_string(ok_) + " ok";
    if (failed_ > 0) counts += ", " + std::to_string(failed_) + " failed";
    if (skipped_ > 0) counts += ", " + std::to_string(skipped_) + " skipped";
    Complain(counts);
    for (const std::string& line : listed_) Complain("  " + line);
    const std::size_t more = failed_ + skipped_ - listed_.size();
    if (more > 0) Complain("  and " + std::to_string(more) + " more rows that are not ok");
  }

 private:
  static constexpr std::size_t kListed = 10;
  std::size_t wells_ = 0, rows_ = 0, ok_ = 0, failed_ = 0, skipped_ = 0;
  std::vector<std::string> listed_;
};

// The reports of a run, kept until the input has been read to its end. The
// forecast file's rows, thousands per well, go to a temporary file (in
// $TMPDIR) as they come, so that memory holds one results row per well and
// no more.
// Folders made for plots: a run that fails and leaves none in them removes
// them again.
struct PlotFolders {
  std::vector<std::string> made;
  bool keep = false;
  PlotFolders() = default;
  PlotFolders(const PlotFolders&) = delete;
  PlotFolders& operator=(const PlotFolders&) = delete;
  ~PlotFolders() {
    if (!keep) RemoveEmptyFolders(made);
  }
};

class KeptReports {
 public:
  KeptReports() = default;
  KeptReports(const KeptReports&) = delete;
  KeptReports& operator=(const KeptReports&) = delete;
  ~KeptReports() { Discard(); }

  void Add(WellReport&& report) {
    rows_ += report.rows;
    if (!report.forecastRows.empty()) {
      if (!spill_ && spillError_.empty()) spill_ = OpenScratchFile(spillError_);
      if (spill_) std::fwrite(report.forecastRows.data(), 1, report.forecastRows.size(), spill_.get());
      spilled_.push_back(report.forecastRows.size());
    }
    if (!report.plotNote.empty()) notes_ += "declfit-batch: " + report.plotNote + "\n";
    for (DrawnPlot& plot : report.plots) plots_.push_back(std::move(plot));
    allOk_ = allOk_ && report.allOk;
    summary_.Add(report);
  }

  // Forgets every report, and removes the plots drawn.
  void Discard() {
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

  // Ends the keeping: the forecast rows all in their temporary file, read
  // back from its start. false, with `error` set, when that file failed, so
  // that the run can stop before it writes anything.
  bool Finish(std::string& error) {
    if (!spillError_.empty()) {
      error = "cannot keep the forecast rows: " + spillError_;
      return false;
    }
    if (spill_ && (std::fflush(spill_.get()) != 0 || std::ferror(spill_.get()) != 0 ||
                   std::fseek(spill_.get(), 0, SEEK_SET) != 0)) {
      error = std::string("write error on the temporary file of the forecast rows: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  // Writes the rows to `out` and, after Finish, hands the forecast rows to
  // `take` (a callable of std::string_view), one well's rows at a time in
  // the order of the wells, so that each piece holds whole rows; false, with
  // `error` set, when the temporary file cannot be read back.
  template <typename Take>
  bool Write(Output& out, const Take& take, std::string& error) {
    out.Write(rows_);
    if (!spill_) return true;
    std::string rows;
    for (const std::size_t size : spilled_) {
      rows.resize(size);
      if (std::fread(rows.data(), 1, size, spill_.get()) != size) {
        error = "read error on the temporary file of the forecast rows";
        return false;
      }
      take(std::string_view(rows));
    }
    return true;
  }

  // Puts the drawn plots under their names, in the order of the wells.
  void PlacePlots(PlotPlacer& placer) {
    for (const DrawnPlot& plot : plots_) {
      if (const std::optional<std::string> note = placer.Place(plot)) notes_ += "declfit-batch: " + *note + "\n";
    }
    plots_.clear();
  }

  const std::string& notes() const { return notes_; }
  std::string TakeRows() { return std::move(rows_); }
  bool allOk() const { return allOk_; }
  const RunSummary& summary() const { return summary_; }

 private:
  std::string rows_;
  FilePtr spill_;
  std::vector<std::size_t> spilled_;  // the size of each well's forecast rows in it, in order
  std::string spillError_;  // why the temporary file could not be made
  std::vector<DrawnPlot> plots_;
  std::string notes_;  // lines for standard error
  bool allOk_ = true;
  RunSummary summary_;
};

// The wells of the input, reported and kept, without a byte written: bad
// input ends the run before any output. Tables are first streamed as if each
// well's rows were contiguous, which lets the fits run while the input is
// read; when a well comes back (or the input is bad) they are read again,
// whole, and that reading decides. Inputs that are not regular files cannot
// be read twice, and plots would be drawn twice: with either, tables are
// read whole at once.
bool ReportKept(const BatchOptions& o, const WellReporter& reporter, int threads, bool showProgress,
                KeptReports& kept, std::string& error) {
  if (!o.tables || (o.forecast.plotDir.empty() && Rereadable(o.inputs))) {
    WellStream stream(o);
    Progress progress(showProgress, FileWellCount(o));
    ReportAll(reporter, threads, [&] { return stream.Next(); },
              [&](WellReport&& r) { kept.Add(std::move(r)); }, progress);
    progress.Finish();
    if (!stream.failed()) {
      WarnSkipped(stream.badRows());
      return true;
    }
    if (!o.tables) {
      error = stream.error();
      return false;
    }
    kept.Discard();
  }
  std::vector<wells::Well> all;
  wells::BadRows skipped;
  if (!ReadAllTableWells(o, all, skipped, error)) return false;
  WarnSkipped(skipped);
  std::size_t next = 0;
  Progress progress(showProgress, all.size());
  ReportAll(reporter, threads,
            [&]() -> std::optional<wells::Well> {
              if (next == all.size()) return std::nullopt;
              return std::move(all[next++]);
            },
            [&](WellReport&& r) { kept.Add(std::move(r)); }, progress);
  progress.Finish();
  return true;
}

// The overrides file of --overrides.
bool ReadOverrides(const BatchOptions& o, wells::OverrideTable& overrides, std::string& error) {
  const FilePtr file = OpenInput(o.overrides, error);
  return file && overrides.Read(file.get(), InputName(o.overrides), o.layout, OverrideNameChecks(), error);
}

}  // namespace

int RunThreads(int jobs, std::string& note) {
  const int threads = jobs > 0 ? jobs : declfit::AvailableProcessors();
  if (threads <= kMaxThreads) return threads;
  if (jobs > 0) {
    note = "-j " + std::to_string(jobs) + ": at most " + std::to_string(kMaxThreads) +
           " threads; running " + std::to_string(kMaxThreads);
  }
  return kMaxThreads;
}

bool ReportInputs(const BatchOptions& o, const WellReporter& reporter, std::string& rows,
                  std::string& notes, std::string& error) {
  PlotFolders folders;
  if (!o.forecast.plotDir.empty() && !PreparePlotDir(o.forecast.plotDir, folders.made, error)) return false;
  std::string threadNote;
  const int threads = RunThreads(o.threads, threadNote);
  KeptReports kept;
  if (!ReportKept(o, reporter, threads, false, kept, error)) return false;
  PlotPlacer placer;
  kept.PlacePlots(placer);
  folders.keep = true;
  rows = kept.TakeRows();
  notes = (threadNote.empty() ? std::string() : "declfit-batch: " + threadNote + "\n") + kept.notes();
  return true;
}

int RunBatch(const BatchOptions& o) {
  std::string error;
  // Every output is checked against every input before anything is read or
  // made: an output opened for writing would truncate its input.
  std::vector<std::string> outputs{o.output};
  if (!o.forecast.forecastFile.empty()) outputs.push_back(o.forecast.forecastFile);
  if (!o.forecast.groupFile.empty()) outputs.push_back(o.forecast.groupFile);
  for (const std::optional<std::string>& clash :
       {OutputOverwritesInput(o.inputs, outputs), OutputsAreOneFile(outputs)}) {
    if (clash) {
      Complain(*clash);
      return kBatchError;
    }
  }
  PlotFolders folders;
  if (!o.forecast.plotDir.empty() && !PreparePlotDir(o.forecast.plotDir, folders.made, error)) {
    Complain(error);
    return kBatchError;
  }
  std::optional<wells::OverrideTable> overrides;
  if (!o.overrides.empty() && !ReadOverrides(o, overrides.emplace(), error)) {
    Complain(error);
    return kBatchError;
  }
  const WellReporter reporter(o, overrides ? &*overrides : nullptr);
  // A well of the overrides that the input does not hold (in this shard) is
  // an error: its name is likely mistyped.
  const auto unseenOverride = [&]() -> std::optional<std::string> {
    if (!overrides) return std::nullopt;
    return overrides->Unseen([&](std::string_view id) { return InShard(o, std::string(id)); });
  };
  std::string threadNote;
  const int threads = RunThreads(o.threads, threadNote);
  if (!threadNote.empty()) Complain(threadNote);
  const bool showProgress = !o.quiet && isatty(STDERR_FILENO) != 0;
  PlotPlacer placer;

  // Without --grouped, everything is read before a byte is written, and a
  // run that fails leaves nothing: no results, no forecast file, no plot.
  KeptReports kept;
  if (!o.grouped && !(ReportKept(o, reporter, threads, showProgress, kept, error) && kept.Finish(error))) {
    Complain(error);
    return kBatchError;
  }
  if (!o.grouped) {
    if (const std::optional<std::string> unseen = unseenOverride()) {
      Complain(*unseen);
      return kBatchError;
    }
  }

  // The groups of a roll-up, read before any output is opened.
  std::unordered_map<std::string, std::string> groups;
  if (!o.forecast.group.empty() && !ReadWellValues(o, o.forecast.group, groups, error)) {
    Complain(error);
    return kBatchError;
  }

  // The results, then the forecast file, both opened before a byte is
  // written to either.
  Output out(o.output);
  std::optional<Output> forecastFile, groupFile;
  if (!o.forecast.forecastFile.empty()) forecastFile.emplace(o.forecast.forecastFile);
  if (!o.forecast.groupFile.empty()) groupFile.emplace(o.forecast.groupFile);
  const std::array<Output*, 3> opened{&out, forecastFile ? &*forecastFile : nullptr,
                                      groupFile ? &*groupFile : nullptr};
  for (Output* output : opened) {
    if (output != nullptr && !output->Open()) {
      Complain(output->error());
      return kBatchError;
    }
  }
  // The roll-up by group reads the forecast rows as they are written.
  std::optional<ForecastRollup> rollup;
  std::string rollupError;
  const auto writeForecast = [&](std::string_view forecastRows) {
    if (forecastFile) forecastFile->Write(forecastRows);
    if (rollup && rollupError.empty()) rollup->Add(forecastRows, rollupError);
  };
  out.Write(reporter.Header());
  writeForecast(reporter.ForecastHeader());
  if (!o.forecast.group.empty()) rollup.emplace(reporter.ForecastHeader(), groups);

  int status = kBatchOk;
  RunSummary summary;
  if (o.grouped) {
    // Streamed: each well's rows are written, and its plots placed, as soon
    // as they are in turn.
    WellStream stream(o);
    Progress progress(showProgress, std::nullopt);
    bool allOk = true;
    ReportAll(reporter, threads, [&] { return stream.Next(); },
              [&](WellReport&& report) {
                out.Write(report.rows);
                writeForecast(report.forecastRows);
                if (!report.plotNote.empty()) Complain(report.plotNote);
                for (const DrawnPlot& plot : report.plots) {
                  if (const std::optional<std::string> note = placer.Place(plot)) Complain(*note);
                }
                allOk = allOk && report.allOk;
                summary.Add(report);
              },
              progress);
    progress.Finish();
    WarnSkipped(stream.badRows());
    if (!allOk) status = kBatchNotAllOk;
    if (stream.failed()) {
      Complain(stream.error());
      status = kBatchError;
    } else if (const std::optional<std::string> unseen = unseenOverride()) {
      Complain(*unseen);
      status = kBatchError;
    }
  } else {
    if (!kept.Write(out, writeForecast, error)) {
      Complain(error);
      status = kBatchError;
    }
    if (!kept.allOk() && status == kBatchOk) status = kBatchNotAllOk;
    summary = kept.summary();
  }

  if (rollup) {
    if (!rollupError.empty()) {
      Complain(rollupError);
      status = kBatchError;
    } else {
      if (rollup->ungrouped() > 0) {
        Complain(std::to_string(rollup->ungrouped()) + " wells have no value in column \"" +
                 o.forecast.group + "\": they are rolled up in the group with the empty name");
      }
      groupFile->Write(rollup->Table(o.format));
    }
  }
  for (Output* output : opened) {
    if (output != nullptr && !output->Close()) {
      Complain(output->error());
      status = kBatchError;
    }
  }
  // The plots of a run kept whole are placed once its results are written:
  // a run that fails writes none. Streamed, the plots of the wells before
  // an error stay; the run says so.
  if (!o.grouped) {
    if (status != kBatchError) kept.PlacePlots(placer);
    std::fputs(kept.notes().c_str(), stderr);
  } else if (status == kBatchError && placer.placed() > 0) {
    const std::size_t n = placer.placed();
    Complain("the " + std::to_string(n) + (n == 1 ? " plot" : " plots") + " of the wells before the error " +
             (n == 1 ? "is" : "are") + " in " + o.forecast.plotDir);
  }
  if (showProgress) summary.Print();
  folders.keep = status != kBatchError;
  return status;
}

}  // namespace declfit::batch
