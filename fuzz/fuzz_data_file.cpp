// libFuzzer target: the data file reader on arbitrary bytes, checked against
// the reference reader. The first byte of an input chooses how the rest is
// read (declfit/reference/oracles.h).
#include <cstdint>

#include "declfit/reference/oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return declfit::oracles::FuzzVerdict(declfit::oracles::CheckDataFileReader({data, size}));
}
