// libFuzzer target: the delimited-table reader on arbitrary bytes, checked
// against the reference table reader, and the number and date parsers on
// every field it gives. The first byte of an input chooses the delimiter and
// the small block size (declfit/reference/table_oracles.h).
#include <cstdint>

#include "declfit/reference/table_oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return declfit::oracles::FuzzVerdict(declfit::oracles::CheckTableReader({data, size}));
}
