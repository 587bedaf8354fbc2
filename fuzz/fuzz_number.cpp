// libFuzzer target: the data file's number and record scanners on arbitrary
// bytes, checked against the reference syntax and strtod, and the %.17g round
// trip.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string error = declfit::oracles::CheckNumberScanner({data, size});
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return 0;
}
