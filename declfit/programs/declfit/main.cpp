// declfit: fits a decline curve to the (time, rate) points of a data file.
//
// The run sequence: check the arguments, read the model number, announce and
// open the file, read it, list the points, fit and report. Every message goes
// to standard output; the exit status tells the outcome (programs/declfit/exit_status.h).

#include <cstdio>
#include <utility>

#include "declfit/datafile/data_file.h"
#include "declfit/programs/declfit/command_line.h"
#include "declfit/programs/declfit/exit_status.h"
#include "declfit/programs/declfit/fit_run.h"
#include "declfit/programs/declfit/output.h"

int main(int argc, char* argv[]) {
  using namespace declfit;
  SetUpStandardOutput();
  if (argc != 3) {
    PrintUsage();
    return kStatusError;
  }
  const DeclineModel model = ParseModelNumber(argv[1]);
  const char* const fileName = argv[2];
  std::printf("Input file: %s\n", fileName);

  FilePtr file(std::fopen(fileName, "r"));
  if (!file) {
    std::printf("File [%s] not found.\n", fileName);
    return kStatusError;
  }
  DataSeries series;
  switch (ReadDataFile(std::move(file), series)) {
    case ReadResult::kOk:
      break;
    case ReadResult::kBailOut:
      return kStatusTooManyWarnings;
    case ReadResult::kNoMemory:
      std::printf("Not enough memory to read file [%s].\n", fileName);
      return kStatusError;
    case ReadResult::kFailed:
      std::printf("File [%s] could not be read.\n", fileName);
      return kStatusError;
  }

  std::printf("%d data points read.\n", series.npts);
  PrintListing(stdout, series.t.get(), series.q.get(), series.npts);
  return RunFit(model, series);
}
