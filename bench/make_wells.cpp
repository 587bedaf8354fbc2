// Writes synthetic production: one long CSV table of many wells with monthly
// dates, and optionally the same wells as two-column files (time in years,
// rate per day) for declfit.
//
//   make_wells [--wells N] [--months M] [--noise F] [--seed S] [--example]
//              [--two-column DIR] > table.csv
//
// Each well declines on a hyperbolic curve q0 (1 + b t / a)^(-1/b), t in
// years from its first month, with q0 in 200..2000 per day, a in 0.3..3
// years, b in 0.2..1.5 and multiplicative Gaussian noise of relative size F
// (0.08 by default). Plain wells have columns well,date,rate and rows that
// are monthly rates. --example draws what real tables hold instead: columns
// well,date,oil_bbl,days_on with monthly volumes (quoted, with thousands
// separators), a ramp-up of two months before the peak, partial months,
// shut-in months with zero days on, one outlier month, and a last well that
// is too short to fit. --phases adds columns gas and water to plain wells:
// the rate times a gas-oil ratio g0 exp(k t) (g0 in 0.5..2, k in 0..0.3 per
// year) and a constant water-oil ratio in 0.3..2, each with 2 % noise of its
// own, drawn from a second generator so that the rates stay those without
// --phases.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "declfit/wells/field_value.h"

namespace {

// "1,234,567" for 1234567.
std::string Grouped(long long value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int wells = 10000;
  int months = 120;
  double noise = 0.08;
  unsigned long long seed = 1;
  bool example = false;
  bool phases = false;
  const char* twoColumnDir = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--wells" && hasValue) {
      wells = std::atoi(argv[++i]);
    } else if (arg == "--months" && hasValue) {
      months = std::atoi(argv[++i]);
    } else if (arg == "--noise" && hasValue) {
      noise = std::atof(argv[++i]);
    } else if (arg == "--seed" && hasValue) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--two-column" && hasValue) {
      twoColumnDir = argv[++i];
    } else if (arg == "--example") {
      example = true;
    } else if (arg == "--phases") {
      phases = true;
    } else {
      std::fprintf(stderr, "usage: make_wells [--wells N] [--months M] [--noise F] [--seed S] "
                           "[--example] [--phases] [--two-column DIR]\n");
      return 2;
    }
  }
  if (twoColumnDir != nullptr) mkdir(twoColumnDir, 0755);

  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  // The phases' draws: their own generator and distributions (a normal
  // distribution keeps the second value of each pair it draws).
  std::mt19937_64 phaseRng(seed + 1);
  std::uniform_real_distribution<double> phaseUniform(0.0, 1.0);
  std::normal_distribution<double> phaseNormal(0.0, 1.0);
  std::printf(example ? "well,date,oil_bbl,days_on\n" : phases ? "well,date,rate,gas,water\n" : "well,date,rate\n");
  for (int w = 0; w < wells; ++w) {
    const double q0 = 200.0 + 1800.0 * uniform(rng);
    const double a = 0.3 + 2.7 * uniform(rng);
    const double b = 0.2 + 1.3 * uniform(rng);
    int year = 2010 + static_cast<int>(8 * uniform(rng));
    int month = 1 + static_cast<int>(12 * uniform(rng));
    const bool shortWell = example && w == wells - 1;
    const int rampUp = example ? 2 : 0;
    const int count = shortWell ? 3 : months;
    char id[32];
    std::snprintf(id, sizeof id, example ? "NS-%02d" : "W-%05d", w + 1);
    std::FILE* twoColumn = nullptr;
    if (twoColumnDir != nullptr) {
      const std::string path = std::string(twoColumnDir) + "/" + id + ".txt";
      twoColumn = std::fopen(path.c_str(), "w");
    }
    const int outlier = example && w == 1 ? rampUp + 20 : -1;
    const double g0 = phases ? 0.5 + 1.5 * phaseUniform(phaseRng) : 0.0;
    const double growth = phases ? 0.3 * phaseUniform(phaseRng) : 0.0;
    const double wor = phases ? 0.3 + 1.7 * phaseUniform(phaseRng) : 0.0;
    for (int k = 0; k < rampUp + count; ++k) {
      const double t = (k - rampUp) / 12.0;
      double rate = k < rampUp ? q0 * (k + 1) / (rampUp + 1.5)
                               : q0 * std::pow(1.0 + b * t / a, -1.0 / b);
      rate *= 1.0 + noise * normal(rng);
      if (k == outlier) rate *= 0.3;
      const int days = declfit::wells::DaysInMonth(year, month);
      if (example) {
        // One month in twelve is shut in, one in eight partly produced.
        int on = days;
        const double draw = uniform(rng);
        if (k >= rampUp && draw < 1.0 / 12) on = 0;
        else if (draw < 1.0 / 12 + 1.0 / 8) on = 5 + static_cast<int>((days - 6) * uniform(rng));
        const long long volume = std::llround(rate * on);
        std::printf("%s,%04d-%02d-01,\"%s\",%d\n", id, year, month, Grouped(volume).c_str(), on);
      } else {
        if (phases) {
          const double gas = rate * g0 * std::exp(growth * t) * (1.0 + 0.02 * phaseNormal(phaseRng));
          const double water = rate * wor * (1.0 + 0.02 * phaseNormal(phaseRng));
          std::printf("%s,%04d-%02d-01,%.2f,%.2f,%.2f\n", id, year, month, rate, gas, water);
        } else {
          std::printf("%s,%04d-%02d-01,%.2f\n", id, year, month, rate);
        }
        if (twoColumn != nullptr) std::fprintf(twoColumn, "%.6f %.2f\n", t, rate);
      }
      if (++month > 12) month = 1, ++year;
    }
    if (twoColumn != nullptr) std::fclose(twoColumn);
  }
  return 0;
}
