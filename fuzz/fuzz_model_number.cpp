// libFuzzer target: the model-number parser on an arbitrary argument, checked
// against the reference rules and strtoll.
#include <cstdint>

#include "declfit/reference/oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return declfit::oracles::FuzzVerdict(declfit::oracles::CheckModelNumber({data, size}));
}
