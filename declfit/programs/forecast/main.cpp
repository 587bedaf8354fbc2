// declfit-forecast: forecasts a decline curve, given by its coefficients or
// read from the results of declfit-batch: rate and volume over time, the
// limit time, the EUR.

#include <cstdio>
#include <string_view>

#include "declfit/cli/stop_signals.h"
#include "declfit/programs/forecast/forecast_options.h"
#include "declfit/programs/forecast/forecast_run.h"

int main(int argc, char* argv[]) {
  using namespace declfit::forecast_program;
  const ParsedForecastCommandLine parsed = ParseForecastCommandLine(argc, argv);
  switch (parsed.action) {
    case ParsedForecastCommandLine::Action::kHelp: {
      const std::string_view usage = ForecastUsage();
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      return std::fflush(stdout) == 0 ? kForecastOk : kForecastError;
    }
    case ParsedForecastCommandLine::Action::kVersion:
      std::printf("declfit-forecast %s\n", DECLFIT_VERSION);
      return std::fflush(stdout) == 0 ? kForecastOk : kForecastError;
    case ParsedForecastCommandLine::Action::kError:
      std::fprintf(stderr, "declfit-forecast: %s\n", parsed.error.c_str());
      return kForecastError;
    case ParsedForecastCommandLine::Action::kRun:
      break;
  }
  declfit::cli::CatchStopSignals();
  return RunForecast(parsed.command);
}
