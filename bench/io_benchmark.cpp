// Throughput of the reader and the listing, each beside the plain C loop it
// replaces, on the same synthetic wells.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <unistd.h>

#include "declfit/datafile/data_file.h"
#include "declfit/programs/declfit/output.h"
#include "synthetic_well.h"

namespace declfit::bench {
namespace {

// The synthetic well of a model and size as a file in the temporary folder,
// written once and then read from the page cache; removed at exit.
struct WellFiles {
  // Keyed by model and point count; an empty path marks a well whose file has not been written
  // yet, which is what WellFile tests.
  std::map<std::pair<DeclineModel, int>, std::string> paths;
  // Runs at program exit, since the only instance is WellFile's function-local static, and removes
  // every file that was written during the run.
  ~WellFiles() {
    for (const auto& entry : paths) std::remove(entry.second.c_str());
  }
};

const std::string& WellFile(DeclineModel model, int npts) {
  // A single static store shared by all four benchmarks, so each model and size is generated and
  // written once per process, however many benchmarks use it.
  static WellFiles files;
  std::string& path = files.paths[{model, npts}];
  if (path.empty()) {
    const char* dir = std::getenv("TMPDIR");
    // The process id in the name keeps two runs at once from sharing files; TMPDIR is used when
    // set, "/tmp" otherwise.
    path = std::string(dir ? dir : "/tmp") + "/declfit-bench-" + std::to_string(getpid()) + "-" +
           std::to_string(model) + "-" + std::to_string(npts) + ".txt";
    // The whole well is formatted in memory first, so the file holds exactly FormatWell's text.
    const std::string text = FormatWell(MakeWell(model, npts));
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return path;
}

// Size in bytes, from seeking to the end: the byte counts of both readers use it, so their
// throughputs compare directly.
long FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

void BM_ReadDataFile(benchmark::State& state) {
  const std::string& path = WellFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    DataSeries series;
    // Each iteration opens the file again and hands it to ReadDataFile through FilePtr, into a
    // fresh series, so every pass pays for the open and for the allocations the program makes.
    const ReadResult result = ReadDataFile(FilePtr(std::fopen(path.c_str(), "r")), series);
    benchmark::DoNotOptimize(result);
    // Keeps the parsed times observed, so the read cannot be dropped as unused.
    benchmark::DoNotOptimize(series.t.get());
  }
  state.SetBytesProcessed(state.iterations() * FileSize(path));
}

// The plain loop: one fgets and two strtod per line into growing arrays.
void BM_FgetsStrtodBaseline(benchmark::State& state) {
  const std::string& path = WellFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    char buffer[1024];
    std::size_t capacity = 0;
    std::size_t npts = 0;
    double* t = nullptr;
    double* q = nullptr;
    while (std::fgets(buffer, sizeof buffer, f)) {
      // Grows by a fixed 200 entries, not by doubling: 100000 points take 500 reallocations of
      // each array.
      if (npts == capacity) {
        capacity += 200;
        t = static_cast<double*>(std::realloc(t, capacity * sizeof(double)));
        q = static_cast<double*>(std::realloc(q, capacity * sizeof(double)));
      }
      char* end;
      // The first strtod leaves end just past the time, and the second parses the rate from there.
      t[npts] = std::strtod(buffer, &end);
      q[npts] = std::strtod(end, nullptr);
      ++npts;
    }
    std::fclose(f);
    benchmark::DoNotOptimize(t);
    std::free(t);
    std::free(q);
  }
  state.SetBytesProcessed(state.iterations() * FileSize(path));
}

// One stream, opened on first use and kept, with a 1 MiB full buffer, so the listing benchmarks
// time formatting and buffered writes rather than a system call per line.
std::FILE* DevNull() {
  static std::FILE* f = [] {
    std::FILE* out = std::fopen("/dev/null", "w");
    std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
    return out;
  }();
  return f;
}

void BM_PrintListing(benchmark::State& state) {
  const SyntheticWell well = MakeWell(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int npts = static_cast<int>(well.t.size());
  // Items are points, the same count as in the fprintf baseline, so the two rates compare
  // directly.
  for (auto _ : state) PrintListing(DevNull(), well.t.data(), well.q.data(), npts);
  state.SetItemsProcessed(state.iterations() * npts);
}

void BM_FprintfBaseline(benchmark::State& state) {
  const SyntheticWell well = MakeWell(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    // The baseline: one fprintf per point in the "%f %f\n" format, to the same stream.
    for (std::size_t i = 0; i < well.t.size(); ++i) std::fprintf(DevNull(), "%f %f\n", well.t[i], well.q[i]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(well.t.size()));
}

// Arguments: model, points.
void WellSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"model", "npts"})->Unit(benchmark::kMillisecond);
  // Three models times three sizes: nine runs of each benchmark, timed in milliseconds.
  for (int model : {kExponentialModel, kHyperbolicModel, kHarmonicModel}) {
    for (int npts : {1000, 100000, 1000000}) b->Args({model, npts});
  }
}

BENCHMARK(BM_ReadDataFile)->Apply(WellSizes);
BENCHMARK(BM_FgetsStrtodBaseline)->Apply(WellSizes);
BENCHMARK(BM_PrintListing)->Apply(WellSizes);
BENCHMARK(BM_FprintfBaseline)->Apply(WellSizes);

}  // namespace
}  // namespace declfit::bench
