// What economics add to a batch: the same table of synthetic wells read,
// fitted, forecast and reported on one thread as declfit-batch does without
// --grouped (report_inputs.h ReportInputs), without economics and with them
// (terms for every well, a flat price, two discount rates: each well's
// 50-year monthly cash flow, its limit, present values, rate of return and
// payout). The ratio of the two times is the cost of economics; the target
// is at most 1.25.
//
//   economics_batch_bench [--benchmark_filter=...]   (WELLS=10000 by default)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "declfit/report/economics_inputs.h"
#include "declfit/report/economics_options.h"
#include "declfit/report/report_inputs.h"
#include "declfit/report/report_options.h"
#include "declfit/report/well_report.h"

namespace {

using declfit::report::FieldOptions;

// A table of `wells` wells of 120 monthly oil volumes from a hyperbolic
// curve (q0 1000 to 2000 a day, a 1 to 2 years, b 0.3 to 1.2) with 8 %
// noise, fixed seed; and an economics file with defaults and a capital
// cost for every tenth well. Written once, in $TMPDIR.
struct Files {
  std::string table, terms;
  Files() {
    const char* dir = std::getenv("TMPDIR");
    const std::string base = std::string(dir ? dir : "/tmp") + "/economics_batch_bench_" + std::to_string(::getpid());
    table = base + "_table.csv";
    terms = base + "_terms.csv";
    const char* w = std::getenv("WELLS");
    const int wells = w ? std::atoi(w) : 10000;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 0.08);
    std::FILE* f = std::fopen(table.c_str(), "w");
    std::FILE* e = std::fopen(terms.c_str(), "w");
    std::fprintf(f, "well,date,oil\n");
    std::fprintf(e, "well,wi,nri,opex_fixed,opex_oil,severance_oil_pct,ad_valorem_pct,capex,abandonment\n");
    std::fprintf(e, "*,1,0.8,3000,5,4.6,2,,25000\n");
    for (int i = 0; i < wells; ++i) {
      const double q0 = 1000.0 + 1000.0 * unit(random), a = 1.0 + unit(random), b = 0.3 + 0.9 * unit(random);
      for (int m = 0; m < 120; ++m) {
        const double t = (m + 0.5) / 12.0;
        const double q = q0 / std::pow(1.0 + b * t / a, 1.0 / b) * (1.0 + noise(random));
        std::fprintf(f, "W%05d,%04d-%02d-01,%.1f\n", i, 2010 + m / 12, 1 + m % 12, q * 30.4);
      }
      if (i % 10 == 0) std::fprintf(e, "W%05d,0.75,0.6,,,,,2000000,\n", i);
    }
    std::fclose(f);
    std::fclose(e);
  }
  ~Files() {
    std::remove(table.c_str());
    std::remove(terms.c_str());
  }
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

FieldOptions Options(bool economics) {
  const Files& files = TheFiles();
  std::vector<std::string> args{"economics_batch_bench", "--well", "well", "--date", "date", "--volume", "oil",
                                "--limit", "5", "-j", "1", "--quiet"};
  if (economics) {
    for (const char* a : {"--economics", files.terms.c_str(), "--oil-price", "70", "--discount", "10", "--discount",
                          "15"}) {
      args.emplace_back(a);
    }
  }
  args.push_back(files.table);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  // The economics options besides the field options, read as the batch
  // reads them.
  declfit::report::EconomicsOptionParser parser;
  const declfit::report::ExtraOptions extra{
      declfit::report::EconomicsOptionTable(),
      [&](std::string_view name, std::string_view value, std::string& error) {
        return parser.Apply(name, value, error);
      },
      {}};
  FieldOptions o = declfit::report::ParseFieldCommandLine(static_cast<int>(args.size()), argv.data(), extra).options;
  std::string error;
  if (!parser.Check(o, error)) std::fprintf(stderr, "%s\n", error.c_str());
  return o;
}

void BM_Batch(benchmark::State& state) {
  const bool economics = state.range(0) != 0;
  const FieldOptions o = Options(economics);
  declfit::report::EconomicsInputs inputs;
  std::string error;
  if (economics && !inputs.Read(o, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const declfit::report::WellReporter reporter(o, nullptr, nullptr, economics ? &inputs : nullptr);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string rows, notes;
    if (!declfit::report::ReportInputs(o, reporter, rows, notes, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    bytes = rows.size();
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_Batch)->Name("Batch/economics")->Arg(0)->Arg(1)->Iterations(1)->Repetitions(5)
    ->Unit(benchmark::kSecond)->MeasureProcessCPUTime()->UseRealTime();
