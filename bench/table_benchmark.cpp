// Throughput of the table reader on a production table of a million rows
// (about 50 MB), beside the floor of reading the same file in blocks and
// finding its line ends, and with the numbers and dates of every field read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "declfit/wells/field_value.h"
#include "declfit/wells/table_reader.h"

namespace declfit::bench {
namespace {

constexpr int kRows = 1'000'000;

// The table as a file in the temporary folder, written once and then read
// from the page cache; removed at exit. Rows: a quoted well name (one in
// eight with a doubled quote), a month date, oil with a thousands separator,
// gas, water and days on, CR LF line ends.
struct TableFile {
  std::string path;
  long size = 0;
  TableFile() {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir ? dir : "/tmp") + "/declfit-table-bench-" + std::to_string(getpid()) +
           ".csv";
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("Well,Month,Oil (bbl),Gas (Mscf),Water (bbl),Days\r\n", f);
    for (int i = 0; i < kRows; ++i) {
      const int well = i / 120;
      const int month = i % 120;
      std::fprintf(f, "\"%s %d-%dH\",%d-%02d,\"%d,%03d\",%d.%d,%d,%d\r\n",
                   well % 8 == 0 ? "Smith \"\"A\"\"" : "Jones", well, well % 36, 2010 + month / 12,
                   month % 12 + 1, 1 + month % 7, (i * 37) % 1000, 20000 - month * 100, i % 10,
                   (i * 13) % 5000, 28 + month % 4);
    }
    size = std::ftell(f);
    std::fclose(f);
  }
  ~TableFile() { std::remove(path.c_str()); }
};

const TableFile& File() {
  static const TableFile file;
  return file;
}

// The floor: the file read in blocks of the reader's size and its LFs counted.
void BM_BlocksAndLineEnds(benchmark::State& state) {
  const TableFile& file = File();
  std::unique_ptr<char[]> block(new char[wells::kTableBlockSize]);
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.path.c_str(), "r");
    long lines = 0;
    std::size_t got;
    while ((got = std::fread(block.get(), 1, wells::kTableBlockSize, f)) > 0) {
      for (const char* p = block.get(); (p = static_cast<const char*>(
                                             std::memchr(p, '\n', block.get() + got - p)));
           ++p) {
        ++lines;
      }
    }
    std::fclose(f);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * file.size);
}

// Every record, its fields as views.
void BM_TableReader(benchmark::State& state) {
  const TableFile& file = File();
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.path.c_str(), "r");
    wells::TableReader reader(f, ',');
    wells::TableRecord record;
    std::size_t fields = 0;
    while (reader.Next(record) == wells::TableStatus::kRecord) fields += record.fields.size();
    std::fclose(f);
    benchmark::DoNotOptimize(fields);
  }
  state.SetBytesProcessed(state.iterations() * file.size);
}

// Every record, then the date and the four numbers of each.
void BM_TableReaderAndValues(benchmark::State& state) {
  const TableFile& file = File();
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.path.c_str(), "r");
    wells::TableReader reader(f, ',');
    wells::TableRecord record;
    double sum = 0.0;
    std::int64_t days = 0;
    while (reader.Next(record) == wells::TableStatus::kRecord) {
      if (const auto date = wells::ParseDate(record.fields[1].text, nullptr)) {
        days += wells::DaysSinceEpoch(*date);
      }
      for (std::size_t k = 2; k < record.fields.size(); ++k) {
        sum += wells::ParseTableNumber(record.fields[k]).value_or(0.0);
      }
    }
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(days);
  }
  state.SetBytesProcessed(state.iterations() * file.size);
}

BENCHMARK(BM_BlocksAndLineEnds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableReaderAndValues)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace declfit::bench
