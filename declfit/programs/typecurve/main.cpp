// declfit-typecurve: a type curve from many wells, read and fitted as
// declfit-batch reads and fits them: per period the P90, P50, P10 and mean
// rate, the Arps curves fitted to them and the wells' EUR distribution.

#include <cstdio>
#include <string_view>

#include <glog/logging.h>

#include "declfit/cli/run_failure.h"
#include "declfit/cli/stop_signals.h"
#include "declfit/programs/typecurve/typecurve_options.h"
#include "declfit/programs/typecurve/typecurve_run.h"

int main(int argc, char* argv[]) {
  using namespace declfit::typecurve_program;
  // The solver's library logs through glog; its messages are not the
  // program's output.
  FLAGS_minloglevel = google::GLOG_FATAL;
  FLAGS_logtostderr = true;

  const ParsedTypeCurveCommandLine command = ParseTypeCurveCommandLine(argc, argv);
  switch (command.action) {
    case declfit::cli::CommandAction::kHelp: {
      const std::string_view usage = TypeCurveUsage();
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      return std::fflush(stdout) == 0 ? kTypeCurveOk : kTypeCurveError;
    }
    case declfit::cli::CommandAction::kVersion:
      std::printf("declfit-typecurve %s\n", DECLFIT_VERSION);
      return std::fflush(stdout) == 0 ? kTypeCurveOk : kTypeCurveError;
    case declfit::cli::CommandAction::kError:
      std::fprintf(stderr, "declfit-typecurve: %s\nTry 'declfit-typecurve --help' for more information.\n",
                   command.error.c_str());
      return kTypeCurveError;
    case declfit::cli::CommandAction::kRun:
      break;
  }
  declfit::cli::CatchStopSignals();
  return declfit::cli::RunOrFail("declfit-typecurve", kTypeCurveError,
                                 [&] { return RunTypeCurve(command.options); });
}
