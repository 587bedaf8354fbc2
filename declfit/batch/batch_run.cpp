#include "declfit/batch/batch_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "declfit/batch/ordered_pool.h"
#include "declfit/batch/program_files.h"
#include "declfit/batch/well_plot.h"
#include "declfit/batch/well_report.h"
#include "declfit/parallel/worker_team.h"
#include "declfit/wells/data_file_well.h"
#include "declfit/wells/table_wells.h"

namespace declfit::batch {
namespace {

// Wells in flight per thread: produced and not yet written. Enough that a
// thread preempted for a while does not hold up the others.
constexpr std::size_t kWellsInFlightPerThread = 16;

void Complain(const std::string& message) {
  std::fprintf(stderr, "declfit-batch: %s\n", message.c_str());
}

bool InShard(const BatchOptions& o, const std::string& id) {
  return o.shards == 0 ||
         wells::WellIdHash(id) % static_cast<std::uint64_t>(o.shards) ==
             static_cast<std::uint64_t>(o.shard - 1);
}

// Prints the improper records of a two-column file as warnings.
void Warn(const std::string& name, const ImproperRecords& improper) {
  for (int i = 0; i < improper.count; ++i) {
    std::fprintf(stderr, "%s: Warning: improper line %" PRId64 "\n", name.c_str(), improper.lines[i]);
  }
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

 private:
  std::optional<wells::Well> Fail() {
    failed_ = true;
    return std::nullopt;
  }

  std::optional<wells::Well> NextFile() {
    if (failed_ || nextInput_ == o_.inputs.size()) return std::nullopt;
    const std::string& input = o_.inputs[nextInput_++];
    FilePtr file = OpenInput(input, error_);
    if (!file) return Fail();
    wells::Well well;
    ImproperRecords improper;
    const std::string name = InputName(input);
    if (!wells::ReadDataFileWell(std::move(file), name, well, improper, error_)) return Fail();
    Warn(name, improper);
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

// Every well of the tables, read whole: rows of a well may come anywhere.
bool ReadAllTableWells(const BatchOptions& o, std::vector<wells::Well>& all, std::string& error) {
  wells::TableCollector collector(o.layout);
  for (const std::string& input : o.inputs) {
    const FilePtr file = OpenInput(input, error);
    if (!file || !collector.Read(file.get(), InputName(input), error)) return false;
  }
  if (!collector.Finish(all, error)) return false;
  std::erase_if(all, [&](const wells::Well& w) { return !InShard(o, w.id); });
  return true;
}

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

// The reports of a run, kept until the input has been read to its end.
struct KeptReports {
  std::string rows;
  std::string forecastRows;
  std::string notes;  // lines for standard error
  bool allOk = true;

  void Add(WellReport&& report) {
    rows += report.rows;
    forecastRows += report.forecastRows;
    if (!report.plotNote.empty()) notes += "declfit-batch: " + report.plotNote + "\n";
    allOk = allOk && report.allOk;
  }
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
    Progress progress(showProgress, std::nullopt);
    ReportAll(reporter, threads, [&] { return stream.Next(); },
              [&](WellReport&& r) { kept.Add(std::move(r)); }, progress);
    progress.Finish();
    if (!stream.failed()) return true;
    if (!o.tables) {
      error = stream.error();
      return false;
    }
    kept = KeptReports{};
  }
  std::vector<wells::Well> all;
  if (!ReadAllTableWells(o, all, error)) return false;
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

}  // namespace

bool ReportInputs(const BatchOptions& o, const WellReporter& reporter, std::string& rows,
                  std::string& notes, std::string& error) {
  KeptReports kept;
  const int threads = o.threads > 0 ? o.threads : declfit::AvailableProcessors();
  if (!ReportKept(o, reporter, threads, false, kept, error)) return false;
  rows = std::move(kept.rows);
  notes = std::move(kept.notes);
  return true;
}

int RunBatch(const BatchOptions& o) {
  std::string error;
  if (!o.forecast.plotDir.empty() && !PreparePlotDir(o.forecast.plotDir, error)) {
    Complain(error);
    return kBatchError;
  }
  const WellReporter reporter(o);
  const int threads = o.threads > 0 ? o.threads : declfit::AvailableProcessors();
  const bool showProgress = !o.quiet && isatty(STDERR_FILENO) != 0;

  // Without --grouped, everything is read before a byte is written.
  KeptReports kept;
  if (!o.grouped && !ReportKept(o, reporter, threads, showProgress, kept, error)) {
    Complain(error);
    return kBatchError;
  }

  // The results, then the forecast file, both opened before a byte is
  // written to either.
  Output out(o.output);
  std::optional<Output> forecastFile;
  if (!o.forecast.forecastFile.empty()) forecastFile.emplace(o.forecast.forecastFile);
  const std::array<Output*, 2> outputs{&out, forecastFile ? &*forecastFile : nullptr};
  for (Output* output : outputs) {
    if (output != nullptr && !output->Open()) {
      Complain(output->error());
      return kBatchError;
    }
  }
  const auto write = [&](const std::string& rows, const std::string& forecastRows) {
    out.Write(rows);
    if (forecastFile) forecastFile->Write(forecastRows);
  };
  write(reporter.Header(), reporter.ForecastHeader());

  int status = kBatchOk;
  if (o.grouped) {
    // Streamed: each well's rows are written as soon as they are in turn.
    WellStream stream(o);
    Progress progress(showProgress, std::nullopt);
    bool allOk = true;
    ReportAll(reporter, threads, [&] { return stream.Next(); },
              [&](WellReport&& report) {
                write(report.rows, report.forecastRows);
                if (!report.plotNote.empty()) Complain(report.plotNote);
                allOk = allOk && report.allOk;
              },
              progress);
    progress.Finish();
    if (!allOk) status = kBatchNotAllOk;
    if (stream.failed()) {
      Complain(stream.error());
      status = kBatchError;
    }
  } else {
    write(kept.rows, kept.forecastRows);
    std::fputs(kept.notes.c_str(), stderr);
    if (!kept.allOk) status = kBatchNotAllOk;
  }

  for (Output* output : outputs) {
    if (output != nullptr && !output->Close()) {
      Complain(output->error());
      status = kBatchError;
    }
  }
  return status;
}

}  // namespace declfit::batch
