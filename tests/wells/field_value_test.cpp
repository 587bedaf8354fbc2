/*
 * Tests the wells field parsers and the calendar arithmetic under them, each test walking a
 * constant table of cases through one call and comparing the result exactly. Numbers go through
 * ParseTableNumber and through the reference parser with the same expectations. Dates go through
 * ParseDate, either in its automatic forms or through a DateFormat built first by
 * DateFormat::Parse, which must succeed before any text is read with it. The calendar tests check
 * DaysSinceEpoch and DateFromDays as inverses, day by day across two centuries. The helpers Day,
 * Month and At build the expected CalendarDate values.
 */
#include "declfit/wells/field_value.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/bits.h"
#include "declfit/reference/reference_table.h"

namespace declfit::wells {

// For GoogleTest's messages.
void PrintTo(const CalendarDate& date, std::ostream* out) {
  *out << FormatDate(date) << (date.hasDay ? "" : " (month)");
  // seconds counts from midnight, as At builds it, so 06:00 prints as 21600 s.
  if (date.hasTime) *out << " at " << date.seconds << " s";
}

namespace {

using namespace std::string_literals;

// One number case: the field's text, whether it was quoted (which allows comma groups when
// decimalComma is false), the value it must give or nullopt for a missing value, and whether a
// comma is the decimal mark.
struct NumberCase {
  const char* name;
  std::string text;
  bool quoted;
  std::optional<double> expected;
  bool decimalComma = false;
};

// The same text can change meaning with the flags. "1,166" quoted is 1166, unquoted is missing,
// and with decimalComma it is 1.166 quoted or not, since the comma then marks the fraction. Cases
// with decimalComma set must name it last, because of the struct's default.
const NumberCase kNumberCases[] = {
    // The data file's syntax, white space around it ignored.
    {"integer", "42", false, 42.0},
    {"padded", " \t42\r ", false, 42.0},
    {"fraction and exponent", "-1.5e3", false, -1500.0},
    {"exponent without digits", "1e", false, 1.0},
    {"negative zero", "-0", false, -0.0},
    {"largest double", "1.7976931348623157e308", false, 0x1.fffffffffffffp1023},
    {"underflow to the smallest subnormal", "5e-324", false, 0x1p-1074},
    {"quoted, no comma", "7.25", true, 7.25},
    // Missing values.
    {"empty", "", false, std::nullopt},
    {"white space", " \t ", true, std::nullopt},
    {"NR", "NR", false, std::nullopt},
    {"n/a", "n/a", false, std::nullopt},
    {"a unit after the number", "12 bbl", false, std::nullopt},
    {"two numbers", "1 2", false, std::nullopt},
    {"a second point", "1.5.5", false, std::nullopt},
    {"infinity word", "inf", false, std::nullopt},
    {"hexadecimal", "0x10", false, std::nullopt},
    {"NUL after the number", "1\0"s, false, std::nullopt},
    {"non-breaking space", "1\xA0", false, std::nullopt},
    // Too large for a double: missing, never an infinity.
    {"overflow", "1e999", false, std::nullopt},
    {"negative overflow", "-1e400", false, std::nullopt},
    {"just above the largest double", "1.7976931348623159e308", false, std::nullopt},
    {"quoted overflow with groups", "1,000e400", true, std::nullopt},
    // Commas group the integer digits of a quoted field in threes.
    {"one group", "1,166", true, 1166.0},
    {"groups and a fraction", "12,345.5", true, 12345.5},
    {"negative groups", "-1,000,000", true, -1000000.0},
    {"plus sign", "+1,000", true, 1000.0},
    {"padded groups", " 1,000\t", true, 1000.0},
    {"groups and an exponent", "1,000e3", true, 1e6},
    {"groups and a point", "1,000.", true, 1000.0},
    {"leading zero group", "0,100", true, 100.0},
    {"many groups", "123,456,789,012,345,678,901", true, 123456789012345678901.0},
    {"longer than the stack buffer", "1,000." + std::string(70, '0') + "1", true, 1000.0},
    // Wrong grouping.
    {"short group", "1,16", true, std::nullopt},
    {"long group", "1,1666", true, std::nullopt},
    {"two commas", "1,,000", true, std::nullopt},
    {"leading comma", ",100", true, std::nullopt},
    {"sign, then comma", "-,100", true, std::nullopt},
    {"long first group", "1234,567", true, std::nullopt},
    {"short last group", "1,000,00", true, std::nullopt},
    {"trailing comma", "1,", true, std::nullopt},
    {"comma after the point", "1.5,5", true, std::nullopt},
    {"comma in the fraction", "1,000.000,1", true, std::nullopt},
    {"comma in the exponent", "1e1,000", true, std::nullopt},
    {"comma before the point", "1,.5", true, std::nullopt},
    {"space after the comma", "1, 000", true, std::nullopt},
    {"decimal comma", "3,5", true, std::nullopt},
    // Only in a quoted field.
    {"unquoted groups", "1,166", false, std::nullopt},
    // A decimal comma; points or spaces group the integer digits, quoted or not.
    {"decimal comma", "931,75", false, 931.75, true},
    {"decimal comma, quoted", "931,75", true, 931.75, true},
    {"thousands point", "1.198", false, 1198.0, true},
    {"thousands points and a decimal comma", "-1.198.000,5", false, -1198000.5, true},
    {"thousands spaces", "1 198 000,25", false, 1198000.25, true},
    {"no integer digits", ",5", false, 0.5, true},
    {"an exponent", "1,5e3", false, 1500.0, true},
    {"plain integer", "42", false, 42.0, true},
    {"decimal comma overflow", "1,5e400", false, std::nullopt, true},
    {"a decimal point is refused", "1.5", false, std::nullopt, true},
    {"short point group", "1.19", false, std::nullopt, true},
    {"mixed separators", "1.198 765", false, std::nullopt, true},
    {"a point after the comma", "1,5.3", false, std::nullopt, true},
    {"two commas", "1,5,3", false, std::nullopt, true},
    {"a comma group is no group", "1,166", true, 1.166, true},
    {"a unit after the number", "12 bbl", false, std::nullopt, true},
};

// Each case holds for ParseTableNumber and for the reference that the fuzz
// target compares it with.
TEST(ParseTableNumber, Cases) {
  // Every case runs twice, once on ParseTableNumber and once on the reference, and both must agree
  // with the table, not merely with each other.
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(c.name);
    // The text and its quoted flag together form the field argument; decimalComma is passed beside
    // it.
    const std::optional<double> value = ParseTableNumber({c.text, c.quoted}, c.decimalComma);
    // ASSERT returns from the whole test on a mismatch. Later cases are then skipped, but *value
    // and *c.expected are never read from an empty optional.
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    if (value) {
      // The value is compared by bits. The negative-zero case needs more than ==, since -0.0 ==
      // 0.0 holds in C++.
      EXPECT_SAME_BITS(*c.expected, *value);
    }
    // The reference gets the same three inputs in plain form.
    const std::optional<double> reference =
        reference::TableNumber(c.text, c.quoted, c.decimalComma);
    // The streamed text tells which of the two parsers failed.
    ASSERT_EQ(reference.has_value(), c.expected.has_value()) << "the reference";
    if (reference) {
      EXPECT_SAME_BITS(*c.expected, *reference) << "the reference";
    }
  }
}

// One automatic-form date case; nullopt means the text must be refused.
struct DateCase {
  const char* name;
  std::string text;
  std::optional<CalendarDate> expected;
};

// Aggregate order is year, month, day, hasDay; hasTime and seconds keep their defaults, so Day
// builds a date without a time.
constexpr CalendarDate Day(int year, int month, int day) { return {year, month, day, true}; }
// A month is stored as its first day with hasDay false. Month(2014, 4) therefore compares unequal
// to Day(2014, 4, 1), though both have the same day number.
constexpr CalendarDate Month(int year, int month) { return {year, month, 1, false}; }
// The day is taken by value and returned with a time. For example, 23:59:59 gives (23 * 60 + 59) *
// 60 + 59 = 86399 seconds.
constexpr CalendarDate At(CalendarDate day, int hour, int minute, int second) {
  day.hasTime = true;
  day.seconds = (hour * 60 + minute) * 60 + second;
  return day;
}

// Without a format, ParseDate accepts only YYYY-MM-DD, YYYY-MM and YYYYMM. A full date may take a
// time after a space or T, then Z or an offset. The offset is subtracted to reach UTC: 01:00 at
// +02:00 is 23:00 on the day before, and 2021-03-01 minus one day is 28 February.
TEST(ParseDate, AutomaticForms) {
  const DateCase cases[] = {
      {"day", "2014-04-07", Day(2014, 4, 7)},
      {"month", "2014-04", Month(2014, 4)},
      {"compact month", "201404", Month(2014, 4)},
      {"padded", " \t2014-04-07\r\n", Day(2014, 4, 7)},
      {"year 0", "0000-01-01", Day(0, 1, 1)},
      {"last day of the year", "9999-12-31", Day(9999, 12, 31)},
      // Leap years: every fourth, but not centuries unless divisible by 400.
      {"leap day", "2016-02-29", Day(2016, 2, 29)},
      {"leap day of 2000", "2000-02-29", Day(2000, 2, 29)},
      {"no leap day in a common year", "2015-02-29", std::nullopt},
      {"no leap day in 1900", "1900-02-29", std::nullopt},
      {"day 31 of a 30-day month", "2014-04-31", std::nullopt},
      {"day 0", "2014-04-00", std::nullopt},
      {"day 32", "2014-01-32", std::nullopt},
      {"month 13", "2014-13", std::nullopt},
      {"month 0", "2014-00", std::nullopt},
      {"compact month 0", "201400", std::nullopt},
      // Exactly these three forms.
      {"one-digit month and day", "2014-4-7", std::nullopt},
      {"compact day", "20140407", std::nullopt},
      {"two-digit year", "14-04-07", std::nullopt},
      {"slashes", "2014/04/07", std::nullopt},
      {"text after it", "2014-04-07x", std::nullopt},
      // A time of day after a full date.
      {"time after a space", "2014-04-07 06:00", At(Day(2014, 4, 7), 6, 0, 0)},
      {"time with seconds after a T", "2014-04-07T23:59:59", At(Day(2014, 4, 7), 23, 59, 59)},
      {"midnight", "2014-04-07T00:00:00", At(Day(2014, 4, 7), 0, 0, 0)},
      {"hour 24", "2014-04-07 24:00", std::nullopt},
      {"minute 60", "2014-04-07 06:60", std::nullopt},
      {"second 60", "2014-04-07 06:00:60", std::nullopt},
      {"one-digit hour", "2014-04-07 6:00", std::nullopt},
      {"hour only", "2014-04-07 06", std::nullopt},
      {"two spaces", "2014-04-07  06:00", std::nullopt},
      // A zone after the time: the UTC date and time it names, the day
      // moved where the offset crosses midnight (and a month or a year).
      {"zone Z", "2021-03-01T00:00:00Z", At(Day(2021, 3, 1), 0, 0, 0)},
      {"zone Z without seconds", "2021-03-01T06:30Z", At(Day(2021, 3, 1), 6, 30, 0)},
      {"offset ahead, the day before", "2021-03-01T01:00:00+02:00", At(Day(2021, 2, 28), 23, 0, 0)},
      {"offset ahead, same day", "2021-03-01T06:00:00+02:00", At(Day(2021, 3, 1), 4, 0, 0)},
      {"offset behind, the day after", "2020-12-31T22:30:00-05:00", At(Day(2021, 1, 1), 3, 30, 0)},
      {"offset behind to midnight", "2021-02-28T19:00-05:00", At(Day(2021, 3, 1), 0, 0, 0)},
      {"offset of a leap year", "2016-03-01T00:15:00+00:30", At(Day(2016, 2, 29), 23, 45, 0)},
      {"offset HHMM", "2021-03-01 00:00:00+0530", At(Day(2021, 2, 28), 18, 30, 0)},
      {"offset HH", "2021-03-01 23:00:00-01", At(Day(2021, 3, 2), 0, 0, 0)},
      {"offset zero, as pandas writes it", "2021-03-01 00:00:00+00:00", At(Day(2021, 3, 1), 0, 0, 0)},
      {"offset 23:59", "2021-03-01T00:00:00+23:59", At(Day(2021, 2, 28), 0, 1, 0)},
      {"offset hour 24", "2021-03-01T00:00:00+24:00", std::nullopt},
      {"offset minute 60", "2021-03-01T00:00:00+01:60", std::nullopt},
      {"offset of one digit", "2021-03-01T00:00:00+1", std::nullopt},
      {"offset HHM", "2021-03-01T00:00:00+010", std::nullopt},
      {"offset with seconds", "2021-03-01T00:00:00+01:00:00", std::nullopt},
      {"lower-case z", "2021-03-01T00:00:00z", std::nullopt},
      {"zone after a space", "2021-03-01T00:00:00 Z", std::nullopt},
      {"zone without a time", "2021-03-01Z", std::nullopt},
      {"zone of an invalid time", "2021-03-01T24:00:00Z", std::nullopt},
      {"fraction of a second", "2021-03-01T00:00:00.000Z", std::nullopt},
      {"time after a month", "2014-04 06:00", std::nullopt},
      {"time of an invalid day", "2014-02-30 06:00", std::nullopt},
      {"signed year", "+014-04-07", std::nullopt},
      {"five digits", "20144", std::nullopt},
      {"empty", "", std::nullopt},
  };
  // Each case runs alone under its name, so a failing row is identified in the message.
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A null format pointer selects the automatic forms.
    EXPECT_EQ(ParseDate(c.text, nullptr), c.expected);
  }
}

// One case of a date read through a strftime-like pattern.
struct FormatCase {
  const char* name;
  const char* pattern;
  std::string text;
  std::optional<CalendarDate> expected;
};

// The cases show how %y pivots: 00 to 68 read as 20xx and 69 to 99 as 19xx. Numeric fields take
// two digits when they can and never give one back. So "%Y%m%d" on "201411" takes 11 as the month
// and then fails for want of a day, rather than reading month 1, day 1.
TEST(ParseDate, Formats) {
  const FormatCase cases[] = {
      {"day, month name, two-digit year", "%d-%b-%y", "07-Apr-14", Day(2014, 4, 7)},
      {"month name in capitals, one-digit day", "%d-%b-%y", "7-APR-69", Day(1969, 4, 7)},
      {"month name in lower case, last year of 20xx", "%d-%b-%y", "31-dec-68", Day(2068, 12, 31)},
      {"year 00", "%d-%b-%y", "01-Jan-00", Day(2000, 1, 1)},
      {"year 99", "%d-%b-%y", "01-Jan-99", Day(1999, 1, 1)},
      {"four-digit year for %y", "%d-%b-%y", "07-Apr-2014", std::nullopt},
      {"full month name", "%d-%b-%y", "07-April-14", std::nullopt},
      {"unknown month name", "%d-%b-%y", "07-Foo-14", std::nullopt},
      {"text after it", "%d-%b-%y", "07-Sep-14x", std::nullopt},
      {"US order, short", "%m/%d/%Y", "4/7/2014", Day(2014, 4, 7)},
      {"US order, padded", "%m/%d/%Y", " 04/07/2014 ", Day(2014, 4, 7)},
      {"invalid day", "%m/%d/%Y", "4/31/2014", std::nullopt},
      {"two-digit year for %Y", "%m/%d/%Y", "4/7/14", std::nullopt},
      {"text after it", "%m/%d/%Y", "4/7/20145", std::nullopt},
      {"three-digit month", "%m/%d/%Y", "004/7/2014", std::nullopt},
      {"missing literal", "%m/%d/%Y", "4/7-2014", std::nullopt},
      {"no digits", "%m/%d/%Y", "/7/2014", std::nullopt},
      {"two digits taken first", "%Y%m%d", "20141107", Day(2014, 11, 7)},
      {"then one", "%Y%m%d", "2014117", Day(2014, 11, 7)},
      {"no backtracking", "%Y%m%d", "201411", std::nullopt},
      {"month without day", "%b %Y", "Apr 2014", Month(2014, 4)},
      {"compact month", "%Y%m", "201404", Month(2014, 4)},
      {"percent sign", "%%%Y-%m", "%2014-04", Month(2014, 4)},
      {"literal matched exactly", "%Y-%m", "2014_04", std::nullopt},
      {"month 13", "%Y-%m", "2014-13", std::nullopt},
      {"SCADA time of day", "%m/%d/%Y %H:%M", "03/01/2023 06:00", At(Day(2023, 3, 1), 6, 0, 0)},
      {"one-digit hour", "%m/%d/%Y %H:%M", "3/1/2023 6:05", At(Day(2023, 3, 1), 6, 5, 0)},
      {"seconds", "%d.%m.%Y %H:%M:%S", "01.03.2023 23:59:58", At(Day(2023, 3, 1), 23, 59, 58)},
      {"hour alone", "%Y-%m-%d %H", "2023-03-01 7", At(Day(2023, 3, 1), 7, 0, 0)},
      {"hour 24", "%m/%d/%Y %H:%M", "03/01/2023 24:00", std::nullopt},
      {"minute 60", "%m/%d/%Y %H:%M", "03/01/2023 06:60", std::nullopt},
      {"second 60", "%d.%m.%Y %H:%M:%S", "01.03.2023 23:59:60", std::nullopt},
      {"time missing", "%m/%d/%Y %H:%M", "03/01/2023", std::nullopt},
  };
  // Every pattern here is valid; only the text varies in whether it is accepted.
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // The pattern is parsed once per case, and error holds the message when parsing fails.
    const std::optional<DateFormat> format = DateFormat::Parse(c.pattern, error);
    // ASSERT stops before &*format could point into an empty optional.
    ASSERT_TRUE(format.has_value()) << error;
    // ParseDate borrows the format through a pointer; the optional outlives the call.
    EXPECT_EQ(ParseDate(c.text, &*format), c.expected);
  }
}

// Each bad pattern must be refused with this exact message, which quotes the pattern and names the
// first rule broken. Year is checked before month, so "" reports the missing year.
TEST(DateFormat, PatternErrors) {
  const struct {
    const char* pattern;
    const char* error;
  } cases[] = {
      {"", "date format \"\": no year (%Y or %y)"},
      {"%d.%m", "date format \"%d.%m\": no year (%Y or %y)"},
      {"%Y-%d", "date format \"%Y-%d\": no month (%m or %b)"},
      {"%Y-%m-%m", "date format \"%Y-%m-%m\": the month is given twice"},
      {"%Y-%b-%m", "date format \"%Y-%b-%m\": the month is given twice"},
      {"%y%Y-%m", "date format \"%y%Y-%m\": the year is given twice"},
      {"%Y-%m-%d-%d", "date format \"%Y-%m-%d-%d\": the day is given twice"},
      {"%Y-%q", "date format \"%Y-%q\": unknown directive %q"},
      {"%H:%Y-%m", "date format \"%H:%Y-%m\": a time of day needs the day (%d)"},
      {"%Y-%m-%d %M", "date format \"%Y-%m-%d %M\": minutes need the hour (%H)"},
      {"%Y-%m-%d %H %S", "date format \"%Y-%m-%d %H %S\": seconds need the minutes (%M)"},
      {"%Y-%m-%d %H %H", "date format \"%Y-%m-%d %H %H\": the hour is given twice"},
      {"%Y-%m-%d %I", "date format \"%Y-%m-%d %I\": unknown directive %I"},
      {"%Y-%m%", "date format \"%Y-%m%\": a lone % at the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::string error;
    // A refused pattern yields no DateFormat; the reason comes back only through error.
    EXPECT_FALSE(DateFormat::Parse(c.pattern, error).has_value());
    EXPECT_EQ(error, c.error);
  }
}

// HasDay follows from the pattern alone: true only when %d appears.
TEST(DateFormat, DayOrMonth) {
  std::string error;
  // The patterns are valid, so -> on the returned optional is used without a check.
  EXPECT_TRUE(DateFormat::Parse("%Y-%m-%d", error)->HasDay());
  EXPECT_FALSE(DateFormat::Parse("%Y-%m", error)->HasDay());
  EXPECT_FALSE(DateFormat::Parse("%b %y", error)->HasDay());
}

// The time of day is the fraction of the day elapsed, before 1970 too.
TEST(Calendar, DayNumber) {
  // The time adds its fraction of a day to the floor day. 1970-01-02 06:00 is 1 + 6/24 = 1.25, and
  // 1969-12-31 18:00 is -1 + 18/24 = -0.25. All these fractions are exact in binary, which is why
  // EXPECT_EQ is used.
  EXPECT_EQ(DayNumber(At(Day(1970, 1, 2), 6, 0, 0)), 1.25);
  EXPECT_EQ(DayNumber(At(Day(1969, 12, 31), 18, 0, 0)), -0.25);
  EXPECT_EQ(DayNumber(At(Day(2023, 3, 1), 0, 0, 0)), 19417.0);
  // A date without a time counts as its midnight.
  EXPECT_EQ(DayNumber(Day(2023, 3, 1)), 19417.0);
  // 86399 / 86400 is not exact, so this line needs DayNumber to add the same rounded fraction the
  // test computes.
  EXPECT_EQ(DayNumber(At(Day(2023, 3, 1), 23, 59, 59)), 19417.0 + 86399.0 / 86400.0);
}

// The cases cover each month length and the leap rule's three branches: 2016 by four, 1900 and
// 2100 as centuries, and 2000 and year 0 as multiples of 400.
TEST(Calendar, DaysInMonth) {
  const struct {
    int year;
    int month;
    int days;
  } cases[] = {
      {2014, 1, 31}, {2014, 2, 28}, {2014, 4, 30}, {2014, 12, 31}, {2016, 2, 29},
      {2000, 2, 29}, {1900, 2, 28}, {2100, 2, 28}, {0, 2, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days);
  }
}

// Day numbers computed independently (Python's datetime.date differences).
TEST(Calendar, DaysSinceEpoch) {
  // Month(2014, 4) counts as 1 April: 16161, six days before the 16167 of 7 April.
  const struct {
    CalendarDate date;
    std::int64_t days;
  } cases[] = {
      {Day(1970, 1, 1), 0},          {Day(1969, 12, 31), -1},
      {Day(2000, 2, 29), 11016},     {Day(2000, 3, 1), 11017},
      {Day(2014, 4, 7), 16167},      {Month(2014, 4), 16161},
      {Day(1900, 1, 1), -25567},     {Day(2100, 12, 31), 47846},
      {Day(1, 1, 1), -719162},       {Day(9999, 12, 31), 2932896},
  };
  // Each date is checked both ways: to its day number and back again.
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatDate(c.date));
    EXPECT_EQ(DaysSinceEpoch(c.date), c.days);
    // DateFromDays always returns a full day, so the expected value is rebuilt with Day. The Month
    // case thus comes back as Day(2014, 4, 1).
    EXPECT_EQ(DateFromDays(c.days), Day(c.date.year, c.date.month, c.date.day));
  }
}

// Every day from 1899 to 2101 is one after the day before, and months follow
// each other with their DaysInMonth lengths.
TEST(Calendar, ConsecutiveDays) {
  // The walk starts from the library's own count for 1899-01-01, and each later day must be
  // exactly one more. It crosses the centuries 1900, 2000 and 2100.
  std::int64_t expected = DaysSinceEpoch(Day(1899, 1, 1));
  for (int year = 1899; year <= 2101; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(year, month); ++day) {
        // ASSERT stops at the first break, instead of reporting every later day as shifted by one.
        ASSERT_EQ(DaysSinceEpoch(Day(year, month, day)), expected)
            << year << "-" << month << "-" << day;
        ASSERT_EQ(DateFromDays(expected), Day(year, month, day));
        ++expected;
      }
    }
  }
  // 400 Gregorian years hold 146097 days.
  EXPECT_EQ(DaysSinceEpoch(Day(2300, 1, 1)) - DaysSinceEpoch(Day(1900, 1, 1)), 146097);
}

// A month prints as its first day, and the year is padded to four digits.
TEST(Calendar, FormatDate) {
  EXPECT_EQ(FormatDate(Day(2014, 4, 7)), "2014-04-07");
  EXPECT_EQ(FormatDate(Month(2014, 11)), "2014-11-01");
  EXPECT_EQ(FormatDate(Day(5, 1, 1)), "0005-01-01");
  EXPECT_EQ(FormatDate(DateFromDays(-1)), "1969-12-31");
}

// A day number with a time of day falls in the day of its floor, on both
// sides of 1970-01-01.
TEST(Calendar, DateOfDayNumber) {
  // The date is the floor of the day number. -0.5 and -1.0 both fall on day -1 (1969-12-31), while
  // -0.0 floors to day 0. 18262 is 50 years of 365 days plus 12 leap days (1972 to 2016), so it
  // falls on 2020-01-01.
  const struct {
    double dayNumber;
    const char* date;
  } cases[] = {
      {0.0, "1970-01-01"},   {0.999, "1970-01-01"}, {-0.5, "1969-12-31"},
      {-1.0, "1969-12-31"},  {-1.25, "1969-12-30"}, {-0.0, "1970-01-01"},
      {18262.75, "2020-01-01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDate(DateOfDayNumber(c.dayNumber)), c.date) << c.dayNumber;
  }
}

}  // namespace
}  // namespace declfit::wells
