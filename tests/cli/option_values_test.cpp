#include "declfit/cli/option_values.h"

#include <gtest/gtest.h>

namespace declfit::cli {
namespace {

TEST(ParseNumberArgument, TheDataFilesSyntaxAndFiniteOnly) {
  EXPECT_EQ(ParseNumberArgument("2.5e1"), 25.0);
  EXPECT_EQ(ParseNumberArgument("+.5"), 0.5);
  for (const char* bad : {"", "1x", " 1", "inf", "nan", "1e999", "0x10", "1,5"}) {
    EXPECT_EQ(ParseNumberArgument(bad), std::nullopt) << bad;
  }
}

TEST(ParseUnsigned, DigitsOnlyOverTheWhole64BitRange) {
  EXPECT_EQ(ParseUnsigned("0"), 0u);
  EXPECT_EQ(ParseUnsigned("18446744073709551615"), 18446744073709551615ULL);
  for (const char* bad : {"", "-1", "+1", "18446744073709551616", " 1", "1 ", "1e3", "0x10"}) {
    EXPECT_EQ(ParseUnsigned(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace declfit::cli
