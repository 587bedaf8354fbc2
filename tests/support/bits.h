// Bit-exact comparison of doubles for the tests: -0.0 and 0.0 differ, and a
// failure prints both values in %a form.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "declfit/reference/hex_float.h"

namespace declfit::testing {

// Same bit pattern, or both NaN. The sign and payload of a NaN are not
// reproducible: the compiler may swap the operands of an addition or a
// multiplication, and of two NaN operands the processor passes on the first.
inline ::testing::AssertionResult SameBits(const char* expectedText, const char* actualText,
                                           double expected, double actual) {
  if (Bits(expected) == Bits(actual) || (std::isnan(expected) && std::isnan(actual))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << actualText << " is " << HexFloat(actual) << ", expected " << expectedText << " = "
         << HexFloat(expected);
}

}  // namespace declfit::testing

#define EXPECT_SAME_BITS(expected, actual) \
  EXPECT_PRED_FORMAT2(::declfit::testing::SameBits, expected, actual)
#define ASSERT_SAME_BITS(expected, actual) \
  ASSERT_PRED_FORMAT2(::declfit::testing::SameBits, expected, actual)
