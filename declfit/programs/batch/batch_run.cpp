#include "declfit/programs/batch/batch_run.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "declfit/cli/program_files.h"
#include "declfit/cli/progress.h"
#include "declfit/cli/stop_signals.h"
#include "declfit/cli/threads.h"
#include "declfit/report/economics_inputs.h"
#include "declfit/report/economics_rollup.h"
#include "declfit/report/forecast_rollup.h"
#include "declfit/report/hindcast_run.h"
#include "declfit/report/report_inputs.h"
#include "declfit/report/well_plot.h"
#include "declfit/report/well_report.h"
#include "declfit/report/well_settings.h"
#include "declfit/report/well_source.h"
#include "declfit/report/well_values.h"
#include "declfit/wells/table_wells.h"

namespace declfit::batch_program {
namespace {

void Complain(const std::string& message) {
  std::fprintf(stderr, "declfit-batch: %s\n", message.c_str());
}

// Whether SIGINT or SIGTERM asked the run to stop.
bool Stopped() { return cli::StopSignal() != 0; }

}  // namespace

int RunBatch(const BatchOptions& o) {
  std::string error;
  // Every output is checked against every input before anything is read or
  // made: an output opened for writing would truncate its input.
  std::vector<std::string> outputs{o.output};
  if (!o.forecast.forecastFile.empty()) outputs.push_back(o.forecast.forecastFile);
  if (!o.forecast.groupFile.empty()) outputs.push_back(o.forecast.groupFile);
  if (!o.hindcast.file.empty()) outputs.push_back(o.hindcast.file);
  if (!o.economics.cashflowFile.empty()) outputs.push_back(o.economics.cashflowFile);
  if (!o.economics.groupFile.empty()) outputs.push_back(o.economics.groupFile);
  if (!o.economics.groupCashflowFile.empty()) outputs.push_back(o.economics.groupCashflowFile);
  for (const std::optional<std::string>& clash :
       {cli::OutputOverwritesInput(report::FilesRead(o), outputs), cli::OutputsAreOneFile(outputs)}) {
    if (clash) {
      Complain(*clash);
      return kBatchError;
    }
  }
  report::PlotFolders folders;
  if (!o.forecast.plotDir.empty() && !report::PreparePlotDir(o.forecast.plotDir, folders.made, error)) {
    Complain(error);
    return kBatchError;
  }
  report::WellFiles files;
  if (!files.Read(o, error)) {
    Complain(error);
    return kBatchError;
  }
  std::string threadNote;
  const int threads = cli::RunThreads(o.threads, threadNote);
  if (!threadNote.empty()) Complain(threadNote);
  // The hindcasts come first: their errors calibrate the ranges of the rows.
  std::optional<report::HindcastRun> hindcasts;
  if (!o.hindcast.cuts.empty() &&
      !report::RunHindcasts(o, files.overrides(), o.hindcast, threads, hindcasts.emplace(), error,
                            Stopped)) {
    if (const int signal = cli::StopSignal()) return cli::StopStatus(signal);
    Complain(error);
    return kBatchError;
  }
  const report::WellReporter reporter(o, files.overrides(), o.hindcast.calibrate ? &hindcasts->errors : nullptr,
                                      files.economics());
  const bool showProgress = !o.quiet && isatty(STDERR_FILENO) != 0;
  report::PlotPlacer placer;

  // The groups of a roll-up, read before any output is opened (with the
  // economics' roll-up, before the wells: it sums them as they come).
  std::unordered_map<std::string, std::string> groups;
  const bool groupsFirst = o.economics.RollsUp();
  if (groupsFirst && !report::ReadWellValues(o, o.forecast.group, groups, error)) {
    Complain(error);
    return kBatchError;
  }
  std::optional<report::EconomicsRollup> economicsRollup;
  std::string economicsRollupError;
  if (groupsFirst) economicsRollup.emplace(o.economics, groups);
  const auto rollUpEconomics = [&](const report::WellReport& r) {
    if (economicsRollup && r.cashFlow && economicsRollupError.empty()) {
      economicsRollup->Add(r.wellId, *r.cashFlow, economicsRollupError);
    }
  };

  // Without --grouped, everything is read before a byte is written, and a
  // run that fails leaves nothing: no results, no forecast file, no plot.
  report::KeptReports kept;
  if (economicsRollup) {
    kept.onAdd = rollUpEconomics;
    kept.onDiscard = [&] {
      economicsRollup->Clear();
      economicsRollupError.clear();
    };
  }
  const report::RunVoice voice{"declfit-batch", showProgress, Complain};
  if (!o.grouped && !(report::ReportKept(o, reporter, threads, voice, kept, error, Stopped) && kept.Finish(error))) {
    if (const int signal = cli::StopSignal()) return cli::StopStatus(signal);
    Complain(error);
    return kBatchError;
  }
  if (!o.grouped) {
    // A well of the overrides or of the economics file that the input does
    // not hold (in this shard) is an error: its name is likely mistyped.
    if (const std::optional<std::string> unseen = files.Unseen(o)) {
      Complain(*unseen);
      return kBatchError;
    }
  }

  // The groups of a roll-up, read before any output is opened.
  if (!groupsFirst && !o.forecast.group.empty() && !report::ReadWellValues(o, o.forecast.group, groups, error)) {
    Complain(error);
    return kBatchError;
  }

  if (const int signal = cli::StopSignal()) return cli::StopStatus(signal);

  // The results, then the forecast file, both opened before a byte is
  // written to either.
  cli::Output out(o.output);
  std::optional<cli::Output> forecastFile, groupFile, hindcastFile, cashflowFile, groupEconomicsFile,
      groupCashflowFile;
  if (!o.forecast.forecastFile.empty()) forecastFile.emplace(o.forecast.forecastFile);
  if (!o.forecast.groupFile.empty()) groupFile.emplace(o.forecast.groupFile);
  if (!o.hindcast.file.empty()) hindcastFile.emplace(o.hindcast.file);
  if (!o.economics.cashflowFile.empty()) cashflowFile.emplace(o.economics.cashflowFile);
  if (!o.economics.groupFile.empty()) groupEconomicsFile.emplace(o.economics.groupFile);
  if (!o.economics.groupCashflowFile.empty()) groupCashflowFile.emplace(o.economics.groupCashflowFile);
  const std::array<cli::Output*, 7> opened{&out,
                                           forecastFile ? &*forecastFile : nullptr,
                                           groupFile ? &*groupFile : nullptr,
                                           hindcastFile ? &*hindcastFile : nullptr,
                                           cashflowFile ? &*cashflowFile : nullptr,
                                           groupEconomicsFile ? &*groupEconomicsFile : nullptr,
                                           groupCashflowFile ? &*groupCashflowFile : nullptr};
  for (cli::Output* output : opened) {
    if (output != nullptr && !output->Open()) {
      Complain(output->error());
      return kBatchError;
    }
  }
  // The roll-up by group reads the forecast rows as they are written.
  std::optional<report::ForecastRollup> rollup;
  std::string rollupError;
  const auto writeForecast = [&](std::string_view forecastRows) {
    if (forecastFile) forecastFile->Write(forecastRows);
    if (rollup && rollupError.empty()) rollup->Add(forecastRows, rollupError);
  };
  const auto writeCashflow = [&](std::string_view rows) {
    if (cashflowFile) cashflowFile->Write(rows);
  };
  out.Write(reporter.Header());
  if (hindcastFile) hindcastFile->Write(hindcasts->rows);
  writeForecast(reporter.ForecastHeader());
  writeCashflow(reporter.CashflowHeader());
  if (!o.forecast.group.empty()) rollup.emplace(reporter.ForecastHeader(), groups);

  int status = kBatchOk;
  report::RunSummary summary;
  if (o.grouped) {
    // Streamed: each well's rows are written, and its plots placed, as soon
    // as they are in turn.
    report::WellStream stream(o);
    cli::Progress progress("declfit-batch", showProgress, std::nullopt);
    bool allOk = true;
    std::atomic<bool> stopped{false};
    report::ReportAll(reporter, threads,
              [&]() -> std::optional<wells::Well> {
                if (Stopped()) {
                  stopped.store(true);
                  return std::nullopt;
                }
                return stream.Next();
              },
              [&](report::WellReport&& report) {
                // Stopped: the wells in flight are reported no more.
                if (Stopped()) {
                  for (const report::DrawnPlot& plot : report.plots) report::DiscardPlot(plot);
                  return;
                }
                out.Write(report.rows);
                writeForecast(report.forecastRows);
                writeCashflow(report.cashflowRows);
                rollUpEconomics(report);
                if (!report.plotNote.empty()) Complain(report.plotNote);
                for (const report::DrawnPlot& plot : report.plots) {
                  if (const std::optional<std::string> note = placer.Place(plot)) Complain(*note);
                }
                allOk = allOk && report.allOk;
                summary.Add(report);
                progress.Done();
              },
              &stopped);
    progress.Finish();
    for (const std::string& line : report::SkippedRowsLines(stream.badRows())) Complain(line);
    if (!allOk) status = kBatchNotAllOk;
    if (stream.failed()) {
      Complain(stream.error());
      status = kBatchError;
    } else if (const std::optional<std::string> unseen = Stopped() ? std::nullopt : files.Unseen(o)) {
      Complain(*unseen);
      status = kBatchError;
    }
  } else {
    if (!kept.Write([&](std::string_view rows) { out.Write(rows); }, writeForecast, error, writeCashflow)) {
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
  if (economicsRollup) {
    if (!economicsRollupError.empty()) {
      Complain(economicsRollupError);
      status = kBatchError;
    } else {
      if (groupEconomicsFile) groupEconomicsFile->Write(economicsRollup->Table(o.format));
      if (groupCashflowFile) groupCashflowFile->Write(economicsRollup->CashflowTable());
    }
  }
  for (cli::Output* output : opened) {
    if (output != nullptr && !output->Close()) {
      Complain(output->error());
      status = kBatchError;
    }
  }
  // The named outputs are put in place once the run has succeeded; a run
  // that failed or was stopped leaves none (their temporary files go with
  // them).
  const int signal = cli::StopSignal();
  if (status != kBatchError && signal == 0) {
    for (cli::Output* output : opened) {
      if (output != nullptr && !output->Commit()) {
        Complain(output->error());
        status = kBatchError;
      }
    }
  }
  const bool failed = status == kBatchError || signal != 0;
  // The plots of a run kept whole are placed once its results are written:
  // a run that fails writes none. Streamed, the plots of the wells before
  // an error stay; the run says so.
  if (!o.grouped) {
    if (!failed) kept.PlacePlots(placer);
    if (signal == 0) {
      for (const std::string& note : kept.notes()) Complain(note);
    }
  } else if (failed && placer.placed() > 0) {
    const std::size_t n = placer.placed();
    Complain("the " + std::to_string(n) + (n == 1 ? " plot" : " plots") + " of the wells before the " +
             (signal != 0 ? "signal" : "error") + " " + (n == 1 ? "is" : "are") + " in " + o.forecast.plotDir);
  }
  if (showProgress && signal == 0) {
    for (const std::string& line : summary.Lines()) Complain(line);
  }
  // The hindcasts' summary is what --hindcast asks for: said even --quiet.
  if (hindcasts && signal == 0 && status != kBatchError) {
    for (const std::string& line : hindcasts->summary.Lines()) Complain(line);
  }
  folders.keep = !failed;
  return signal != 0 ? cli::StopStatus(signal) : status;
}

}  // namespace declfit::batch_program
