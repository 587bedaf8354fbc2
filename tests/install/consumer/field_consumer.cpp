// field_consumer TABLE: reads the production table TABLE (columns well,
// date, oil_bbl, days_on) with the installed library, prepares and fits its
// first well as declfit-batch does by default, and prints that well's row of
// results, without the command line. Any failure ends with status 1 and a
// line on standard error.
#include <declfit/report/report_settings.h>
#include <declfit/report/well_report.h>
#include <declfit/wells/table_wells.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: field_consumer TABLE\n");
    return 1;
  }
  declfit::report::ReportSettings options;
  options.tables = true;
  options.layout.well = "well";
  options.layout.date = "date";
  options.layout.volume = "oil_bbl";
  options.layout.onDays = "days_on";

  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "field_consumer: cannot open %s\n", argv[1]);
    return 1;
  }
  declfit::wells::TableCollector collector(options.layout);
  std::vector<declfit::wells::Well> wells;
  std::string error;
  const bool read = collector.Read(file, argv[1], error) && collector.Finish(wells, error);
  std::fclose(file);
  if (!read || wells.empty()) {
    std::fprintf(stderr, "field_consumer: %s\n", read ? "no well" : error.c_str());
    return 1;
  }
  const declfit::report::WellReporter reporter(options);
  std::fputs(reporter.Report(wells.front()).rows.c_str(), stdout);
  return 0;
}
