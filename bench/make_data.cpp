// make_data MODEL NPTS [SEED]: writes a synthetic well (bench/synthetic_well.h)
// to standard output.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "synthetic_well.h"

int main(int argc, char* argv[]) {
  if (argc < 3 || argc > 4) {
    std::fputs("usage: make_data MODEL NPTS [SEED]\n", stderr);
    return 2;
  }
  const int model = std::atoi(argv[1]);
  const int npts = std::atoi(argv[2]);
  // SEED is read in base 10; without it kWellSeed is used, so the same MODEL and NPTS always write
  // the same well.
  const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : declfit::bench::kWellSeed;
  const std::string text = declfit::bench::FormatWell(declfit::bench::MakeWell(model, npts, seed));
  // Status 0 only when every byte of the text was written to standard output, 1 otherwise.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
