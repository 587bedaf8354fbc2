// Throughput of the reader and the listing, each beside the plain C loop it
// replaces, on the same synthetic wells.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/data_file.h"
#include "app/output.h"
#include "synthetic_well.h"

namespace declfit::bench {
namespace {

// A data file of npts points of the hyperbolic well in the temporary folder,
// written once per size and then read from the page cache.
const std::string& WellFile(DeclineModel model, int npts) {
  static std::string paths[16];
  static int keys[16];
  const int key = npts * 4 + model;
  for (int i = 0; i < 16; ++i) {
    if (keys[i] == key) return paths[i];
    if (keys[i] == 0) {
      const char* dir = std::getenv("TMPDIR");
      paths[i] = std::string(dir ? dir : "/tmp") + "/declfit-bench-" + std::to_string(getpid()) +
                 "-" + std::to_string(key) + ".txt";
      const std::string text = FormatWell(MakeWell(model, npts));
      std::FILE* f = std::fopen(paths[i].c_str(), "w");
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      keys[i] = key;
      if (i == 0) std::atexit([] {
        for (const std::string& p : paths) if (!p.empty()) std::remove(p.c_str());
      });
      return paths[i];
    }
  }
  std::abort();
}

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
    const int result = ReadDataFile(FilePtr(std::fopen(path.c_str(), "r")), series);
    benchmark::DoNotOptimize(result);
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
      if (npts == capacity) {
        capacity += 200;
        t = static_cast<double*>(std::realloc(t, capacity * sizeof(double)));
        q = static_cast<double*>(std::realloc(q, capacity * sizeof(double)));
      }
      char* end;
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
  for (auto _ : state) PrintListing(DevNull(), well.t.data(), well.q.data(), npts);
  state.SetItemsProcessed(state.iterations() * npts);
}

void BM_FprintfBaseline(benchmark::State& state) {
  const SyntheticWell well = MakeWell(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    for (std::size_t i = 0; i < well.t.size(); ++i) std::fprintf(DevNull(), "%f %f\n", well.t[i], well.q[i]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(well.t.size()));
}

// Arguments: model, points.
void WellSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"model", "npts"})->Unit(benchmark::kMillisecond);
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
