#include "declfit/programs/batch/batch_run.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "declfit/cli/program_files.h"
#include "declfit/cli/progress.h"
#include "declfit/cli/threads.h"
#include "declfit/report/forecast_rollup.h"
#include "declfit/report/report_inputs.h"
#include "declfit/report/well_plot.h"
#include "declfit/report/well_report.h"
#include "declfit/report/well_settings.h"
#include "declfit/report/well_source.h"
#include "declfit/report/well_values.h"
#include "declfit/wells/overrides.h"
#include "declfit/wells/table_wells.h"

namespace declfit::batch_program {
namespace {

void Complain(const std::string& message) {
  std::fprintf(stderr, "declfit-batch: %s\n", message.c_str());
}

// The overrides file of --overrides.
bool ReadOverrides(const BatchOptions& o, wells::OverrideTable& overrides, std::string& error) {
  const FilePtr file = cli::OpenInput(o.overrides, error);
  return file && overrides.Read(file.get(), cli::InputName(o.overrides), o.layout, report::OverrideNameChecks(), error);
}

}  // namespace

int RunBatch(const BatchOptions& o) {
  std::string error;
  // Every output is checked against every input before anything is read or
  // made: an output opened for writing would truncate its input.
  std::vector<std::string> outputs{o.output};
  if (!o.forecast.forecastFile.empty()) outputs.push_back(o.forecast.forecastFile);
  if (!o.forecast.groupFile.empty()) outputs.push_back(o.forecast.groupFile);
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
  std::optional<wells::OverrideTable> overrides;
  if (!o.overrides.empty() && !ReadOverrides(o, overrides.emplace(), error)) {
    Complain(error);
    return kBatchError;
  }
  const report::WellReporter reporter(o, overrides ? &*overrides : nullptr);
  // A well of the overrides that the input does not hold (in this shard) is
  // an error: its name is likely mistyped.
  const auto unseenOverride = [&]() -> std::optional<std::string> {
    if (!overrides) return std::nullopt;
    return overrides->Unseen([&](std::string_view id) { return report::InShard(o, std::string(id)); });
  };
  std::string threadNote;
  const int threads = cli::RunThreads(o.threads, threadNote);
  if (!threadNote.empty()) Complain(threadNote);
  const bool showProgress = !o.quiet && isatty(STDERR_FILENO) != 0;
  report::PlotPlacer placer;

  // Without --grouped, everything is read before a byte is written, and a
  // run that fails leaves nothing: no results, no forecast file, no plot.
  report::KeptReports kept;
  const report::RunVoice voice{"declfit-batch", showProgress, Complain};
  if (!o.grouped && !(report::ReportKept(o, reporter, threads, voice, kept, error) && kept.Finish(error))) {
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
  if (!o.forecast.group.empty() && !report::ReadWellValues(o, o.forecast.group, groups, error)) {
    Complain(error);
    return kBatchError;
  }

  // The results, then the forecast file, both opened before a byte is
  // written to either.
  cli::Output out(o.output);
  std::optional<cli::Output> forecastFile, groupFile;
  if (!o.forecast.forecastFile.empty()) forecastFile.emplace(o.forecast.forecastFile);
  if (!o.forecast.groupFile.empty()) groupFile.emplace(o.forecast.groupFile);
  const std::array<cli::Output*, 3> opened{&out, forecastFile ? &*forecastFile : nullptr,
                                      groupFile ? &*groupFile : nullptr};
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
  out.Write(reporter.Header());
  writeForecast(reporter.ForecastHeader());
  if (!o.forecast.group.empty()) rollup.emplace(reporter.ForecastHeader(), groups);

  int status = kBatchOk;
  report::RunSummary summary;
  if (o.grouped) {
    // Streamed: each well's rows are written, and its plots placed, as soon
    // as they are in turn.
    report::WellStream stream(o);
    cli::Progress progress("declfit-batch", showProgress, std::nullopt);
    bool allOk = true;
    report::ReportAll(reporter, threads, [&] { return stream.Next(); },
              [&](report::WellReport&& report) {
                out.Write(report.rows);
                writeForecast(report.forecastRows);
                if (!report.plotNote.empty()) Complain(report.plotNote);
                for (const report::DrawnPlot& plot : report.plots) {
                  if (const std::optional<std::string> note = placer.Place(plot)) Complain(*note);
                }
                allOk = allOk && report.allOk;
                summary.Add(report);
                progress.Done();
              });
    progress.Finish();
    for (const std::string& line : report::SkippedRowsLines(stream.badRows())) Complain(line);
    if (!allOk) status = kBatchNotAllOk;
    if (stream.failed()) {
      Complain(stream.error());
      status = kBatchError;
    } else if (const std::optional<std::string> unseen = unseenOverride()) {
      Complain(*unseen);
      status = kBatchError;
    }
  } else {
    if (!kept.Write([&](std::string_view rows) { out.Write(rows); }, writeForecast, error)) {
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
  for (cli::Output* output : opened) {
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
    for (const std::string& note : kept.notes()) Complain(note);
  } else if (status == kBatchError && placer.placed() > 0) {
    const std::size_t n = placer.placed();
    Complain("the " + std::to_string(n) + (n == 1 ? " plot" : " plots") + " of the wells before the error " +
             (n == 1 ? "is" : "are") + " in " + o.forecast.plotDir);
  }
  if (showProgress) {
    for (const std::string& line : summary.Lines()) Complain(line);
  }
  folders.keep = status != kBatchError;
  return status;
}

}  // namespace declfit::batch_program
