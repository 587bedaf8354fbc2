// What the text of a table field means: numbers and calendar dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/wells/table_reader.h"

namespace declfit::wells {

// The number in a field, or nullopt for a missing value (an empty field, or
// text that is not a number: "NR", "n/a", "12 bbl").
//
// White space (app/white_space.h IsWhiteSpace) around the number is ignored;
// the rest must be exactly one number of the data file's syntax (ScanNumber):
// "1e" is 1, "inf" and "0x10" are not numbers. In a quoted field the integer
// digits may also be grouped by commas in threes: "1,166", "12,345.5",
// "-1,000,000", "0,100" (100); the first group holds one to three digits and
// every later one exactly three, and no comma may stand after the point or in
// the exponent, so "1,16", "1,,000", ",100", "1234,567" and "1.5,5" are not
// numbers. An unquoted "1,166" (a file delimited by ';' or tabs) is not one
// either.
std::optional<double> ParseTableNumber(const TableField& field);

// A day of the proleptic Gregorian calendar, or a month (hasDay false, day
// stored as 1).
struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to the month's length
  bool hasDay = false;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// A date pattern in the style of strftime. Directives:
//   %Y  the year, exactly 4 digits
//   %y  the year, exactly 2 digits: 69 to 99 are 1969 to 1999, 00 to 68 are
//       2000 to 2068
//   %m  the month, 1 or 2 digits
//   %b  the month as its English three-letter abbreviation, in any case
//   %d  the day, 1 or 2 digits
//   %%  a '%'
// Every other character must be matched by the same character. A 1-or-2
// digit field takes two digits when two follow (no backtracking: "%m%d"
// reads "1112" as November 12 and "112" as November 2). A pattern needs a
// year and a month, holds each field once, and without %d reads months.
class DateFormat {
 public:
  // The format of `pattern`; when the pattern is not one, nullopt and the
  // reason in `error`, for example
  //   date format "%d.%m": no year (%Y or %y)
  //   date format "%Y-%m-%m": the month is given twice
  //   date format "%Y-%q": unknown directive %q
  static std::optional<DateFormat> Parse(std::string_view pattern, std::string& error);

  // The date that `text` (white space around it ignored) spells in this
  // format, or nullopt when it does not match or names no valid date.
  std::optional<CalendarDate> Match(std::string_view text) const;

  bool HasDay() const { return hasDay_; }

 private:
  enum class Step : char { kLiteral, kYear4, kYear2, kMonth, kMonthName, kDay };
  struct Item {
    Step step;
    char literal;  // for kLiteral
  };
  std::vector<Item> items_;
  bool hasDay_ = false;
};

// The date in `text` (white space around it ignored): in `format`, or when
// `format` is null in one of exactly three forms, YYYY-MM-DD, YYYY-MM and
// YYYYMM (all digits required: "2014-4-7" and "20140407" are not dates).
// nullopt when the text is no such date or names an invalid one (a month
// outside 1 to 12, February 29 of a common year, ...). A year 0000 is valid.
std::optional<CalendarDate> ParseDate(std::string_view text, const DateFormat* format);

// The number of days of a month (1 to 12) of a year, leap years counted.
int DaysInMonth(int year, int month);

// Days from 1970-01-01 to a valid date (a month counts as its first day);
// negative before 1970.
std::int64_t DaysSinceEpoch(CalendarDate date);

// The day that lies `days` days after 1970-01-01 (hasDay true). Valid for the
// years -32767 to 32767.
CalendarDate DateFromDays(std::int64_t days);

// "YYYY-MM-DD" (a month as its first day); years 0 to 9999 take four digits.
std::string FormatDate(CalendarDate date);

}  // namespace declfit::wells
