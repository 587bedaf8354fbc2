/*
 * Tests the scientific text of FormatExponent, and checks that PrintListing writes byte for byte
 * what the C library's printf("%f %f\n") gives for each point, over hand-picked edge values and
 * 200,000 generated ones.
 */
#include "declfit/programs/declfit/output.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace declfit {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ExponentCase {
  double value;
  int digits;
  const char* text;
};

// Rows show one leading digit, the given number of decimals, then E, a sign and a zero-padded
// three-digit exponent: 0.015625 with 4 is 1.5625E-002, and 9.99996 rounds to 10.0000, so the
// mantissa becomes 1.0000 and the exponent +001.
const ExponentCase kExponentCases[] = {
    {0.015625, 4, "1.5625E-002"},
    {0.0, 4, "0.0000E+000"},
    {-0.0, 15, "-0.000000000000000E+000"},
    {123.25, 15, "1.232500000000000E+002"},
    {1e-300, 15, "1.000000000000000E-300"},
    {2.0 / 3.0, 15, "6.666666666666666E-001"},
    {0.016000032424926758, 4, "1.6000E-002"},
    {0.015000104904174805, 4, "1.5000E-002"},
    {-2.5, 4, "-2.5000E+000"},
    {1e100, 4, "1.0000E+100"},
    {0x1p-1074, 15, "4.940656458412465E-324"},
    {0x1.fffffffffffffp+1023, 15, "1.797693134862316E+308"},
    {9.99996, 4, "1.0000E+001"},  // rounding carries into the exponent
    {1e5, 0, "1E+005"},
    // Infinities and NaNs keep the C library's text.
    {kInf, 15, "INF"},
    {-kInf, 4, "-INF"},
    {kNaN, 15, "NAN"},
    {-kNaN, 15, "-NAN"},
};

TEST(FormatExponent, Table) {
  for (const ExponentCase& c : kExponentCases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(FormatExponent(c.value, c.digits).data(), c.text);
  }
}

// Formats two doubles into a 1024-byte buffer, room for the widest %f of a double (309 integer
// digits and six decimals) twice, and keeps the length snprintf reports.
std::string Printf(const char* format, double a, double b) {
  std::vector<char> text(1024);
  const int length = std::snprintf(text.data(), text.size(), format, a, b);
  return std::string(text.data(), static_cast<std::size_t>(length));
}

std::string CaptureListing(const std::vector<double>& t, const std::vector<double>& q) {
  ::testing::internal::CaptureStdout();
  // The count comes from t, so q must be at least as long; the flush then moves buffered output
  // into the capture before it is read.
  PrintListing(stdout, t.data(), q.data(), static_cast<int>(t.size()));
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// The listing gives exactly the bytes of one printf("%f %f\n") per point.
TEST(PrintListing, SameBytesAsPrintf) {
  std::vector<double> t = {0.0, -0.0, 1.0, 100.0, 0.5e-6, 0.4999999e-6, 1.5e-6, 2.5e-6,
                           123456789.1234565, 1e300, -1.7976931348623157e308, 0x1p-1074,
                           kInf, -kInf, 0.1, 1e22, 1e23,
                           // Ties at the sixth decimal round to even.
                           0x1p-7, 0x3p-7, -0x1p-7, 0x1p-20, 0x1.8p-20, 0x1p-21,
                           // Around the end of the exact short path.
                           0x1p44, 0x1.fffffffffffffp43, -0x1.fffffffffffffp43, 0x1p43 + 0.5,
                           // Below what six decimals show.
                           -1e-9, 0x1p-127, 0x1p-128, 0x1p-1022, -0x1p-1074};
  // A fixed seed repeats the values on each run; mantissas in [-10, 10) scaled by 2^-30 to 2^60
  // mostly reach about 1e-9 to 1e19 in size, from values printed as zeros to ones with many
  // integer digits.
  std::mt19937_64 random(20261213);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 60);
  while (t.size() < 100000) t.push_back(std::ldexp(mantissa(random), exponent(random)));
  // Short decimals, as data files hold them.
  for (int i = 0; i < 100000; ++i) t.push_back(static_cast<double>(random() % 100000000) / 1000.0);
  // The q column is t reversed, so each line pairs unrelated values and every value is printed in
  // both columns.
  std::vector<double> q(t.rbegin(), t.rend());

  std::string expected;
  for (std::size_t i = 0; i < t.size(); ++i) expected += Printf("%f %f\n", t[i], q[i]);
  EXPECT_EQ(CaptureListing(t, q), expected);
}

TEST(PrintListing, NoPointsPrintNothing) { EXPECT_EQ(CaptureListing({}, {}), ""); }

}  // namespace
}  // namespace declfit
