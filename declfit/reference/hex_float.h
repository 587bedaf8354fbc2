// The bits of a double and its %a text, for messages about doubles that must
// agree to the last bit. Free of GoogleTest, so that the fuzz targets' checks
// can use it too.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace declfit::testing {

inline std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

inline std::string HexFloat(double x) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%a", x);
  return buffer;
}

}  // namespace declfit::testing
