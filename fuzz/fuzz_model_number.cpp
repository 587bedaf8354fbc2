// libFuzzer target: the model-number parser on an arbitrary argument, checked
// against the reference rules and strtoll.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string error = declfit::oracles::CheckModelNumber({data, size});
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return 0;
}
