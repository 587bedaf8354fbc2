// declfit-batch: fits decline curves to many wells, from two-column files or
// production tables, and writes one row per well and model.

#include <cstdio>
#include <string_view>

#include <glog/logging.h>

#include "declfit/cli/run_failure.h"
#include "declfit/cli/stop_signals.h"
#include "declfit/programs/batch/batch_options.h"
#include "declfit/programs/batch/batch_run.h"

int main(int argc, char* argv[]) {
  using namespace declfit::batch_program;
  // The solver's library logs through glog; its messages are not the
  // program's output.
  FLAGS_minloglevel = google::GLOG_FATAL;
  FLAGS_logtostderr = true;

  const ParsedBatchCommandLine command = ParseBatchCommandLine(argc, argv);
  switch (command.action) {
    case ParsedBatchCommandLine::Action::kHelp: {
      const std::string_view usage = BatchUsage();
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      return std::fflush(stdout) == 0 ? kBatchOk : kBatchError;
    }
    case ParsedBatchCommandLine::Action::kVersion:
      std::printf("declfit-batch %s\n", DECLFIT_VERSION);
      return std::fflush(stdout) == 0 ? kBatchOk : kBatchError;
    case ParsedBatchCommandLine::Action::kError:
      std::fprintf(stderr, "declfit-batch: %s\nTry 'declfit-batch --help' for more information.\n",
                   command.error.c_str());
      return kBatchError;
    case ParsedBatchCommandLine::Action::kRun:
      break;
  }
  declfit::cli::CatchStopSignals();
  return declfit::cli::RunOrFail("declfit-batch", kBatchError, [&] { return RunBatch(command.options); });
}
