// Bit-exact comparison of doubles for the tests: -0.0 differs from 0.0, and
// NaNs compare by their bits.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace declfit::testing {

inline std::string HexFloat(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

inline ::testing::AssertionResult SameBits(double actual, double expected) {
  if (std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << HexFloat(actual) << " (" << actual
                                       << "), expected " << HexFloat(expected) << " ("
                                       << expected << ")";
}

}  // namespace declfit::testing
