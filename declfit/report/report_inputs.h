// The wells of a run's inputs reported in input order, on threads: streamed
// as they are read, or kept whole until the input has been read to its end,
// so that bad input ends a run before it writes a byte.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "declfit/datafile/data_file.h"
#include "declfit/report/report_options.h"
#include "declfit/report/well_plot.h"
#include "declfit/report/well_report.h"
#include "declfit/wells/table_wells.h"
#include "declfit/wells/well.h"

namespace declfit::report {

// The wells of the inputs one at a time, as they are read: two-column files
// one by one, tables through GroupedTableWells, which takes a well for
// complete when a row of another well follows it. Fails on bad input, and on
// a well that comes back after other wells. Only wells of the shard come out.
class WellStream {
 public:
  explicit WellStream(const ReportSettings& o) : o_(o), grouped_(o.layout) {}

  // The next well; nothing at the end or on failure.
  std::optional<wells::Well> Next();

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  const wells::BadRows& badRows() const { return grouped_.badRows(); }

 private:
  std::optional<wells::Well> Fail();
  std::optional<wells::Well> NextFile();
  std::optional<wells::Well> NextOfTables();

  const ReportSettings& o_;
  wells::GroupedTableWells grouped_;
  FilePtr input_;
  std::size_t nextInput_ = 0;
  bool failed_ = false;
  std::string error_;
};

// The number of wells of two-column files, one per file of the shard; not
// known for tables until they are read.
std::optional<std::size_t> FileWellCount(const ReportSettings& o);

// Wells in flight per thread: produced and not yet written. Enough that a
// thread preempted for a while does not hold up the others.
inline constexpr std::size_t kWellsInFlightPerThread = 16;

// The reports of the wells of `next`, made on `threads` threads, handed to
// `consume` in input order; once `skip` (when not null) is set, the wells
// still in flight get an empty report, not made.
void ReportAll(const WellReporter& reporter, int threads,
               const std::function<std::optional<wells::Well>()>& next,
               const std::function<void(WellReport&&)>& consume, const std::atomic<bool>* skip = nullptr);

// Asked on the calling thread before each well is read: true stops the
// reading (a signal, an interrupt); the wells in flight are then left
// unreported and the run reports nothing. Empty: never.
using StopCheck = std::function<bool()>;

// What the end of a run says: the rows by status, and the first rows that
// are not ok with their reasons.
class RunSummary {
 public:
  void Add(const WellReport& report);
  // The lines, without the program's name.
  std::vector<std::string> Lines() const;

 private:
  static constexpr std::size_t kListed = 10;
  std::size_t wells_ = 0, rows_ = 0, ok_ = 0, failed_ = 0, skipped_ = 0;
  std::vector<std::string> listed_;
};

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

// The reports of a run, kept until the input has been read to its end. The
// forecast file's rows, thousands per well, go to a temporary file (in
// $TMPDIR) as they come, so that memory holds one results row per well and
// no more.
class KeptReports {
 public:
  KeptReports() = default;
  KeptReports(const KeptReports&) = delete;
  KeptReports& operator=(const KeptReports&) = delete;
  ~KeptReports() { Discard(); }

  void Add(WellReport&& report);

  // Forgets every report, and removes the plots drawn.
  void Discard();

  // Handed each report as it is added, and told when they are discarded:
  // for what is summed as the reports come (a roll-up of cash flows).
  std::function<void(const WellReport&)> onAdd;
  std::function<void()> onDiscard;

  // Ends the keeping: the forecast rows all in their temporary file, read
  // back from its start. false, with `error` set, when that file failed, so
  // that the run can stop before it writes anything.
  bool Finish(std::string& error);

  // Writes the rows with `write` and, after Finish, hands the forecast rows
  // to `take`, one well's rows at a time in the order of the wells, so that
  // each piece holds whole rows; false, with `error` set, when the temporary
  // file cannot be read back.
  // The rows of the cash-flow file go to `takeCashflow` likewise, each
  // well's after its forecast rows.
  bool Write(const std::function<void(std::string_view)>& write,
             const std::function<void(std::string_view)>& take, std::string& error,
             const std::function<void(std::string_view)>& takeCashflow = {});

  // Puts the drawn plots under their names, in the order of the wells.
  void PlacePlots(PlotPlacer& placer);

  // Lines for standard error, without the program's name.
  const std::vector<std::string>& notes() const { return notes_; }
  std::string TakeRows() { return std::move(rows_); }
  bool allOk() const { return allOk_; }
  const RunSummary& summary() const { return summary_; }

 private:
  std::string rows_;
  FilePtr spill_;
  // The sizes of each well's forecast rows and cash-flow rows in it, in order.
  std::vector<std::pair<std::size_t, std::size_t>> spilled_;
  std::string spillError_;  // why the temporary file could not be made
  std::vector<DrawnPlot> plots_;
  std::vector<std::string> notes_;
  bool allOk_ = true;
  RunSummary summary_;
};

// How a run shows itself while it reads: its progress line on a terminal
// (Progress, cli/progress.h) under `program` when `showProgress`, and the
// lines about table rows that were skipped, each handed to `warn`.
struct RunVoice {
  std::string program;
  bool showProgress = false;
  std::function<void(const std::string&)> warn;
};

// The wells of the input, reported and kept, without a byte written: bad
// input ends the run before any output. Tables are first streamed as if each
// well's rows were contiguous, which lets the fits run while the input is
// read; when a well comes back (or the input is bad) they are read again,
// whole, and that reading decides. Inputs that are not regular files cannot
// be read twice, and plots would be drawn twice: with either, tables are
// read whole at once.
// False, with `error` empty and nothing kept, when `stop` stopped it.
bool ReportKept(const ReportSettings& o, const WellReporter& reporter, int threads, const RunVoice& voice,
                KeptReports& kept, std::string& error, const StopCheck& stop = {});

// The rows of every well of the inputs, in input order, read and reported
// as declfit-batch does without --grouped, into `rows`, and their plots
// placed; `notes` gets the lines it would print on standard error about
// threads, skipped rows and plots, each ending in a line feed, without the
// program's name. Nothing is printed. False, with `error` (without the
// program's name), on bad input, and with `error` empty when `stop`
// stopped it; then no plot is left. `cashflowRows`, when not null, gets
// the rows of the cash-flow file in the order of the wells (the reporter's
// options name one).
bool ReportInputs(const FieldOptions& options, const WellReporter& reporter, std::string& rows,
                  std::string& notes, std::string& error, const StopCheck& stop = {},
                  std::string* cashflowRows = nullptr);

}  // namespace declfit::report
