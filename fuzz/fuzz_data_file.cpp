// libFuzzer target: the data file reader on arbitrary bytes, checked against
// the reference reader. The first byte of an input chooses how the rest is
// read (tests/support/oracles.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string error = declfit::oracles::CheckDataFileReader({data, size});
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return 0;
}
