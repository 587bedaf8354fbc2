#include "declfit/batch/batch_run.h"

#include <sched.h>
#include <unistd.h>

#include <cinttypes>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "declfit/batch/ordered_pool.h"
#include "declfit/batch/well_plot.h"
#include "declfit/batch/well_report.h"
#include "declfit/wells/data_file_well.h"
#include "declfit/wells/table_wells.h"

namespace declfit::batch {
namespace {

constexpr std::size_t kOutputBufferSize = 1 << 20;
// Wells in flight per thread: produced and not yet written. Enough that a
// thread preempted for a while does not hold up the others.
constexpr std::size_t kWellsInFlightPerThread = 16;

void Complain(const std::string& message) {
  std::fprintf(stderr, "declfit-batch: %s\n", message.c_str());
}

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens an input for reading; "-" is a duplicate of standard input, so that
// closing it leaves standard input alone.
File OpenInput(const std::string& name, std::string& error) {
  std::FILE* f = name == "-" ? fdopen(dup(STDIN_FILENO), "rb") : std::fopen(name.c_str(), "rb");
  if (f == nullptr) error = name + ": " + std::strerror(errno);
  return File(f);
}

// The name of an input in messages and, for two-column files, of its well.
std::string InputName(const std::string& name) {
  return name == "-" ? "(standard input)" : name;
}

bool InShard(const BatchOptions& o, const std::string& id) {
  return o.shards == 0 ||
         wells::WellIdHash(id) % static_cast<std::uint64_t>(o.shards) ==
             static_cast<std::uint64_t>(o.shard - 1);
}

// Every well of two-column files or of tables read whole, before any fit.
bool ReadAllWells(const BatchOptions& o, std::vector<wells::Well>& all, std::string& error) {
  if (o.tables) {
    wells::TableCollector collector(o.layout);
    for (const std::string& input : o.inputs) {
      File file = OpenInput(input, error);
      if (!file || !collector.Read(file.get(), InputName(input), error)) return false;
    }
    return collector.Finish(all, error);
  }
  for (const std::string& input : o.inputs) {
    File file = OpenInput(input, error);
    if (!file) return false;
    wells::Well well;
    ImproperRecords improper;
    const std::string name = InputName(input);
    if (!wells::ReadDataFileWell(FilePtr(file.release()), name, well, improper, error)) return false;
    for (int i = 0; i < improper.count; ++i) {
      std::fprintf(stderr, "%s: Warning: improper line %" PRId64 "\n", name.c_str(), improper.lines[i]);
    }
    all.push_back(std::move(well));
  }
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

}  // namespace

int AvailableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return 1;
}

int RunBatch(const BatchOptions& o) {
  std::string error;
  // Inputs read whole are read before anything is written, so that bad
  // input leaves no partial output behind.
  std::vector<wells::Well> all;
  std::optional<wells::GroupedTableWells> grouped;
  if (o.grouped) {
    grouped.emplace(o.layout);
  } else if (!ReadAllWells(o, all, error)) {
    Complain(error);
    return kBatchError;
  }

  if (!o.forecast.plotDir.empty() && !PreparePlotDir(o.forecast.plotDir, error)) {
    Complain(error);
    return kBatchError;
  }

  File outputFile;
  std::FILE* out = stdout;
  if (!o.output.empty()) {
    outputFile.reset(std::fopen(o.output.c_str(), "wb"));
    if (!outputFile) {
      Complain(o.output + ": " + std::strerror(errno));
      return kBatchError;
    }
    out = outputFile.get();
  }
  std::setvbuf(out, nullptr, _IOFBF, kOutputBufferSize);
  File forecastFile;
  if (!o.forecast.forecastFile.empty()) {
    forecastFile.reset(std::fopen(o.forecast.forecastFile.c_str(), "wb"));
    if (!forecastFile) {
      Complain(o.forecast.forecastFile + ": " + std::strerror(errno));
      return kBatchError;
    }
  }

  const WellReporter reporter(o);
  const std::string header = reporter.Header();
  std::fwrite(header.data(), 1, header.size(), out);
  if (forecastFile) {
    const std::string forecastHeader = reporter.ForecastHeader();
    std::fwrite(forecastHeader.data(), 1, forecastHeader.size(), forecastFile.get());
  }

  // The wells, one at a time: from the wells read, or streamed from the
  // grouped tables; those of other shards are passed over.
  std::size_t nextWell = 0;
  std::size_t nextInput = 0;
  File input;
  bool inputFailed = false;
  const std::function<std::optional<wells::Well>()> next = [&]() -> std::optional<wells::Well> {
    for (;;) {
      std::optional<wells::Well> well;
      if (!grouped) {
        if (nextWell == all.size()) return std::nullopt;
        well = std::move(all[nextWell++]);
      } else {
        wells::Well streamed;
        switch (grouped->Next(streamed, error)) {
          case wells::GroupedTableWells::Status::kWell:
            well = std::move(streamed);
            break;
          case wells::GroupedTableWells::Status::kNeedTable:
            if (nextInput == o.inputs.size()) {
              grouped->Close();
              continue;
            }
            input = OpenInput(o.inputs[nextInput], error);
            if (!input || !grouped->Open(input.get(), InputName(o.inputs[nextInput]), error)) {
              inputFailed = true;
              return std::nullopt;
            }
            ++nextInput;
            continue;
          case wells::GroupedTableWells::Status::kEnd:
            return std::nullopt;
          case wells::GroupedTableWells::Status::kError:
            inputFailed = true;
            return std::nullopt;
        }
      }
      if (InShard(o, well->id)) return well;
    }
  };

  std::size_t total = 0;
  if (!grouped) {
    for (const wells::Well& w : all) total += InShard(o, w.id) ? 1 : 0;
  }
  Progress progress(!o.quiet && isatty(STDERR_FILENO) != 0,
                    grouped ? std::nullopt : std::optional<std::size_t>(total));
  bool allOk = true;
  const std::function<WellReport(wells::Well&)> work = [&](wells::Well& well) {
    return reporter.Report(well);
  };
  const std::function<void(WellReport&&)> consume = [&](WellReport&& report) {
    std::fwrite(report.rows.data(), 1, report.rows.size(), out);
    if (forecastFile) {
      std::fwrite(report.forecastRows.data(), 1, report.forecastRows.size(), forecastFile.get());
    }
    if (!report.plotNote.empty()) Complain(report.plotNote);
    allOk = allOk && report.allOk;
    progress.Done();
  };
  const int threads = o.threads > 0 ? o.threads : AvailableProcessors();
  RunOrdered<wells::Well, WellReport>(threads, kWellsInFlightPerThread * static_cast<std::size_t>(threads),
                                      next, work, consume);
  progress.Finish();

  int status = allOk ? kBatchOk : kBatchNotAllOk;
  if (inputFailed) {
    Complain(error);
    status = kBatchError;
  }
  const auto closeChecked = [&](std::FILE* f, const std::string& name) {
    if (std::fflush(f) != 0 || std::ferror(f) != 0) {
      Complain("write error on " + name);
      status = kBatchError;
    }
  };
  closeChecked(out, o.output.empty() ? "standard output" : o.output);
  if (forecastFile) closeChecked(forecastFile.get(), o.forecast.forecastFile);
  return status;
}

}  // namespace declfit::batch
