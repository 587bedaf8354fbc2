/*
 * Tests the decimal scanner. ScanNumber reads one number from the front of a [begin, end) range
 * and returns the end of what it consumed, storing the rounded double; on a rejected text it
 * returns nullptr and leaves the output untouched. ScanRecord reads t and q from the front of a
 * record and says whether the record is proper. The tables pin the grammar case by case, and the
 * strtod tests check rounding on fixed and random texts.
 */
#include "declfit/datafile/number_syntax.h"

#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/bits.h"

namespace declfit {
namespace {


constexpr double kInf = std::numeric_limits<double>::infinity();

struct NumberCase {
  const char* name;
  std::string_view text;
  bool accepted;
  // Value and length matter only for accepted rows; length counts from the start of text.
  double value;     // when accepted
  int length;       // characters consumed, when accepted
};

// Each row scans one number at the start of `text`.
const NumberCase kNumberCases[] = {
    // Plain forms.
    {"integer", "42", true, 42.0, 2},
    {"plus sign", "+3", true, 3.0, 2},
    {"minus sign", "-7.25", true, -7.25, 5},
    {"leading point", ".5", true, 0.5, 2},
    {"trailing point", "5.", true, 5.0, 2},
    {"exponent", "1.5e3", true, 1500.0, 5},
    {"capital exponent", "2E-2", true, 0.02, 4},
    {"exponent with plus", "1e+2", true, 100.0, 4},
    // An exponent without digits is still part of the number and worth nothing.
    {"bare exponent", "1e", true, 1.0, 2},
    {"bare exponent sign", "1e+", true, 1.0, 3},
    {"bare negative exponent", "2.5E-", true, 2.5, 5},
    {"exponent then text", "1ex", true, 1.0, 2},
    // The number stops at the first character that cannot continue it.
    {"second point", "1.5.5", true, 1.5, 3},
    {"sign after digits", "1-2", true, 1.0, 1},
    {"exponent then sign", "1e5-3", true, 100000.0, 3},
    {"hexadecimal prefix", "0x10", true, 0.0, 1},
    {"windows infinity", "1.#INF", true, 1.0, 2},
    // No digit before the exponent: no number.
    {"lone minus", "-", false, 0, 0},
    {"lone point", ".", false, 0, 0},
    {"signed point", "+.", false, 0, 0},
    {"exponent only", "e5", false, 0, 0},
    {"point exponent", ".e5", false, 0, 0},
    {"double sign", "--1", false, 0, 0},
    {"space after sign", "- 1", false, 0, 0},
    {"infinity word", "inf", false, 0, 0},
    {"not-a-number word", "nan", false, 0, 0},
    {"empty", "", false, 0, 0},
    {"non-breaking space", "\xA0" "1", false, 0, 0},
    // Range: overflow to a signed infinity, underflow to a subnormal or a signed zero.
    {"overflow", "1e999", true, kInf, 5},
    {"negative overflow", "-1e999", true, -kInf, 6},
    {"huge exponent", "1e99999999999999999999999", true, kInf, 25},
    {"just above the largest double", "1.8e308", true, kInf, 7},
    {"underflow", "1e-999", true, 0.0, 6},
    {"negative underflow", "-1e-999", true, -0.0, 7},
    {"negative zero", "-0", true, -0.0, 2},
    {"zero with huge exponent", "0e999999999999", true, 0.0, 14},
    {"subnormal", "4e-324", true, 0x1p-1074, 6},
    {"below half the least subnormal", "2e-324", true, 0.0, 6},
    {"largest double", "1.7976931348623157e308", true, 0x1.fffffffffffffp+1023, 22},
    // Correct rounding, ties to even.
    {"tie rounds to even", "9007199254740993", true, 9007199254740992.0, 16},
    {"just above the tie", "9007199254740993.0000000001", true, 9007199254740994.0, 27},
    {"one tenth", "0.1", true, 0.1, 3},
};

TEST(ScanNumber, Table) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(c.name);
    // A sentinel no row produces shows whether a rejected scan wrote to the output.
    double value = -12345.0;
    const char* end = ScanNumber(c.text.data(), c.text.data() + c.text.size(), &value);
    if (!c.accepted) {
      EXPECT_EQ(end, nullptr);
      EXPECT_SAME_BITS(-12345.0, value) << "value must be left alone";
      continue;
    }
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end - c.text.data(), c.length);
    // Bits, not values, so the rows expecting -0.0 fail if the sign is lost.
    EXPECT_SAME_BITS(c.value, value);
  }
}

TEST(ScanNumber, StopsAtTheEndOfTheRange) {
  const std::string_view text = "123e45";
  double value = 0;
  // Only "12" is in the range: the rest of the text is not looked at.
  const char* end = ScanNumber(text.data(), text.data() + 2, &value);
  // The scan never reads past end: with the range ending after 12, the 3 and the exponent are not
  // seen.
  EXPECT_EQ(end, text.data() + 2);
  EXPECT_EQ(value, 12.0);
  // An exponent letter at the end of the range belongs to the number.
  end = ScanNumber(text.data(), text.data() + 4, &value);
  // With the range ending after 123e, the bare exponent letter is consumed, as in the bare
  // exponent row, and adds nothing to the value.
  EXPECT_EQ(end, text.data() + 4);
  EXPECT_EQ(value, 123.0);
}

// The conversion agrees with the C library's strtod (the program never sets a
// locale, so strtod reads '.' here) on text that both read the same way.
TEST(ScanNumber, AgreesWithStrtod) {
  const char* texts[] = {"3.14159265358979323846", "2.2250738585072011e-308", "2.2250738585072014e-308",
                         "1e23", "8.98846567431158e307", "4.9406564584124654e-324",
                         "2.4703282292062328e-324", "2.4703282292062327e-324",
                         "0.000000000000000000000000000000000000001", "123456789012345678901234567890",
                         "-0.0", "6.02214076e23", "1e-320", "1e308", "1.8e308"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string_view view(text);
    double value = 0;
    // The whole text must be consumed first, so a mismatch lies in the conversion and not in how
    // much was read.
    ASSERT_EQ(ScanNumber(view.data(), view.data() + view.size(), &value), view.data() + view.size());
    EXPECT_SAME_BITS(std::strtod(text, nullptr), value);
  }
}

// Random decimal texts of every length and scale, through the exact short
// path and the general one alike.
TEST(ScanNumber, AgreesWithStrtodOnRandomText) {
  std::mt19937_64 random(1234567);
  // Up to 25 digits goes past the 19 that always fit a 64-bit integer, so long mantissas take the
  // general path.
  std::uniform_int_distribution<int> digitCount(1, 25);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> exponent(-340, 340);
  // A value of 0, drawn a quarter of the time, adds a minus sign or picks the full exponent range;
  // any other value adds an exponent.
  std::uniform_int_distribution<int> coin(0, 3);
  for (int i = 0; i < 200000; ++i) {
    std::string text = coin(random) == 0 ? "-" : "";
    const int count = digitCount(random);
    // Position count is never reached by the loop, so it yields an integer; position 0 yields a
    // leading point such as .37.
    const int point = std::uniform_int_distribution<int>(0, count)(random);
    for (int d = 0; d < count; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + digit(random));
    }
    if (coin(random) != 0) {
      text += 'e';
      // Most exponents are divided by 20, truncating toward zero, so -339 becomes -16 and the
      // value stays near ordinary magnitudes. The full range reaches overflow and the subnormals.
      // to_string writes a minus for negatives and no plus.
      text += std::to_string(coin(random) == 0 ? exponent(random) : exponent(random) / 20);
    }
    double value = 0;
    const char* end = ScanNumber(text.data(), text.data() + text.size(), &value);
    // Each text has at least one digit and nothing but number, so the scan must reach its end.
    ASSERT_EQ(end, text.data() + text.size()) << text;
    ASSERT_SAME_BITS(std::strtod(text.c_str(), nullptr), value) << text;
  }
}

struct RecordCase {
  const char* name;
  std::string_view text;
  bool proper;
  double t;
  // t and q are compared only for proper rows.
  double q;
};

// The second number must start right after the first, past white space. So 1-2 and 1.5.5 split
// into two numbers. 0x10 5 fails because x cannot begin one, and 5 0x10 is proper with q from its
// leading 0. A NUL after q leaves the record proper, a NUL before it makes the record improper,
// and text after q is ignored.
const RecordCase kRecordCases[] = {
    {"tabs and CR LF", " \t1.5e3\t-2\r\n", true, 1500.0, -2.0},
    {"no line end", "1 2", true, 1.0, 2.0},
    {"text after", "1 2abc\n", true, 1.0, 2.0},
    {"third number", "1 2 3\n", true, 1.0, 2.0},
    {"comment", "1 2 # comment\n", true, 1.0, 2.0},
    {"hexadecimal second", "5 0x10\n", true, 5.0, 0.0},
    {"infinity text second", "2 1.#INF\n", true, 2.0, 1.0},
    {"bare exponent", "1e 2\n", true, 1.0, 2.0},
    {"bare exponent sign", "1e+ 2\n", true, 1.0, 2.0},
    {"exponent then sign", "1e5-3\n", true, 100000.0, -3.0},
    {"signs", "+3 +4\n", true, 3.0, 4.0},
    {"points", ".5 5.\n", true, 0.5, 5.0},
    {"no space before sign", "1-2\n", true, 1.0, -2.0},
    {"no space before point", "1.5.5\n", true, 1.5, 0.5},
    {"vertical tab and form feed", "\v1\f2\n", true, 1.0, 2.0},
    {"NUL after second", std::string_view("1 2\0x", 5), true, 1.0, 2.0},
    {"empty", "\n", false, 0, 0},
    {"blank", "   \n", false, 0, 0},
    {"one number", "5\n", false, 0, 0},
    {"word first", "abc 1\n", false, 0, 0},
    {"comma", "1,2\n", false, 0, 0},
    {"semicolon", "1;2\n", false, 0, 0},
    {"lone minus", "- 1 2\n", false, 0, 0},
    {"lone point", ". 5\n", false, 0, 0},
    {"infinity word", "inf 1\n", false, 0, 0},
    {"not-a-number words", "nan nan\n", false, 0, 0},
    {"windows infinity first", "1.#INF 2\n", false, 0, 0},
    {"hexadecimal first", "0x10 5\n", false, 0, 0},
    {"non-breaking space", "1\xA0" "2\n", false, 0, 0},
    {"byte-order mark", "\xEF\xBB\xBF" "1 2\n", false, 0, 0},
    {"NUL after first", std::string_view("1\0 2\n", 5), false, 0, 0},
    {"NUL first", std::string_view("\0" "1 2\n", 5), false, 0, 0},
};

TEST(ScanRecord, Table) {
  for (const RecordCase& c : kRecordCases) {
    SCOPED_TRACE(c.name);
    double t = 0;
    double q = 0;
    const bool proper = ScanRecord(c.text.data(), c.text.data() + c.text.size(), &t, &q);
    EXPECT_EQ(proper, c.proper);
    // Values are compared only when both say proper; a wrong verdict is reported above and its
    // values would mean nothing.
    if (proper && c.proper) {
      EXPECT_SAME_BITS(c.t, t);
      EXPECT_SAME_BITS(c.q, q);
    }
  }
}

}  // namespace
}  // namespace declfit
