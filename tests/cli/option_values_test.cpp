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

}  // namespace
}  // namespace declfit::cli
