/*
 * Checks ParseModelNumber against a table of strings and the model numbers they must give, and
 * checks that PrintUsage writes exactly the three-line usage text to standard output.
 */
#include "declfit/programs/declfit/command_line.h"

#include <gtest/gtest.h>

namespace declfit {
namespace {

struct ModelCase {
  const char* text;
  DeclineModel model;
};

// The rows fix the parse: leading whitespace is skipped, one optional sign is taken, digits are
// read to the first other character, text without leading digits gives 0, and values beyond int
// saturate, so "2147483648" gives 2147483647.
const ModelCase kModelCases[] = {
    {"2", 2},
    {"+2", 2},
    {"2abc", 2},
    {"2.7", 2},
    {"  2", 2},
    {"\t\n\v\f\r 3", 3},
    {"1.9", 1},  // the digits, not the rounded value
    {"03", 3},
    {"-3", -3},
    {"0", 0},
    {"4", 4},
    {"x", 0},
    {"", 0},
    {"0x2", 0},
    {"+-2", 0},
    {"- 2", 0},
    {"2147483647", 2147483647},
    {"2147483648", 2147483647},
    {"99999999999", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"-2147483649", -2147483647 - 1},
    {"-99999999999999999999999999999", -2147483647 - 1},
    {"00000000000000000000000000000001", 1},
};

TEST(ParseModelNumber, Table) {
  for (const ModelCase& c : kModelCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseModelNumber(c.text), c.model);
  }
}

TEST(PrintUsage, PrintsTheThreeLines) {
  ::testing::internal::CaptureStdout();
  PrintUsage();
  // Flushing first moves any text still buffered by stdio into the capture before it is read.
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Usage: declfit.exe n filename\n"
            "   where n is 1 for the exponential decline, 2 for the hyperbolic decline, and 3 for "
            "the harmonic decline\n"
            "   filename is just the file to read, which is a simple two column text file with t "
            "in the first column, q in the second column.\n");
}

}  // namespace
}  // namespace declfit
