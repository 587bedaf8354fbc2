// libFuzzer target: the data file's number and record scanners on arbitrary
// bytes, checked against the reference syntax and strtod, and the %.17g round
// trip.
#include <cstdint>

#include "declfit/reference/oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return declfit::oracles::FuzzVerdict(declfit::oracles::CheckNumberScanner({data, size}));
}
