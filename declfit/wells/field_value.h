// What the text of a table field means: numbers and calendar dates.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/wells/table_reader.h"

namespace declfit::wells {

// The number in a field, or nullopt for a missing value (an empty field,
// text that is not a number: "NR", "n/a", "12 bbl", or a number too large for
// a double: "1e400" is missing, never an infinity).
//
// White space (datafile/white_space.h IsWhiteSpace) around the number is ignored;
// the rest must be exactly one number of the data file's syntax (ScanNumber):
// "1e" is 1, "inf" and "0x10" are not numbers. In a quoted field the integer
// digits may also be grouped by commas in threes: "1,166", "12,345.5",
// "-1,000,000", "0,100" (100); the first group holds one to three digits and
// every later one exactly three, and no comma may stand after the point or in
// the exponent, so "1,16", "1,,000", ",100", "1234,567" and "1.5,5" are not
// numbers. An unquoted "1,166" (a file delimited by ';' or tabs) is not one
// either.
//
// With `decimalComma` (European files), quoted or not, the comma is the
// decimal mark and the integer digits may be grouped in threes by points or
// by spaces, one kind in a number: "931,75", "1.198" (1198), "1.198,5",
// "1 198,5", "-0,5", ",5", "1,5e3"; but "1.5", "1.19", "1.198 765" and
// "1,5.3" are not numbers.
std::optional<double> ParseTableNumber(const TableField& field, bool decimalComma = false);

// A day of the proleptic Gregorian calendar, or a month (hasDay false, day
// stored as 1), and the time of day when the text gave one.
struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to the month's length
  bool hasDay = false;
  bool hasTime = false;
  int seconds = 0;  // since the day's start, 0 to 86399; 0 without a time
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// A date pattern in the style of strftime. Directives:
//   %Y  the year, exactly 4 digits
//   %y  the year, exactly 2 digits: 69 to 99 are 1969 to 1999, 00 to 68 are
//       2000 to 2068
//   %m  the month, 1 or 2 digits
//   %b  the month as its English three-letter abbreviation, in any case
//   %d  the day, 1 or 2 digits
//   %H  the hour, 0 to 23, 1 or 2 digits
//   %M  the minute, 0 to 59, 1 or 2 digits
//   %S  the second, 0 to 59, 1 or 2 digits
//   %%  a '%'
// Every other character must be matched by the same character. A 1-or-2
// digit field takes two digits when two follow (no backtracking: "%m%d"
// reads "1112" as November 12 and "112" as November 2). A pattern needs a
// year and a month, holds each field once, and without %d reads months. A
// time of day needs the day, minutes the hour and seconds the minutes.
class DateFormat {
 public:
  // The format of `pattern`; when the pattern is not one, nullopt and the
  // reason in `error`, for example
  //   date format "%d.%m": no year (%Y or %y)
  //   date format "%Y-%m-%m": the month is given twice
  //   date format "%Y-%q": unknown directive %q
  //   date format "%Y-%m %H": a time of day needs the day (%d)
  static std::optional<DateFormat> Parse(std::string_view pattern, std::string& error);

  // The date that `text` (white space around it ignored) spells in this
  // format, or nullopt when it does not match or names no valid date.
  std::optional<CalendarDate> Match(std::string_view text) const;

  bool HasDay() const { return hasDay_; }
  bool HasTime() const { return hasTime_; }

 private:
  enum class Step : char { kLiteral, kYear4, kYear2, kMonth, kMonthName, kDay, kHour, kMinute, kSecond };
  struct Item {
    Step step;
    char literal;  // for kLiteral
  };
  std::vector<Item> items_;
  bool hasDay_ = false;
  bool hasTime_ = false;
};

// The date in `text` (white space around it ignored): in `format`, or when
// `format` is null in one of exactly three forms, YYYY-MM-DD, YYYY-MM and
// YYYYMM (all digits required: "2014-4-7" and "20140407" are not dates); the
// first may carry a time of day after a 'T' or one space, HH:MM or HH:MM:SS,
// two digits each ("2023-03-01T06:00:00", "2023-03-01 06:00"; hours 00 to
// 23, minutes and seconds 00 to 59), and the time an ISO 8601 zone: Z, or
// an offset +HH:MM, +HHMM or +HH ('-' behind UTC; hours 00 to 23, minutes
// 00 to 59). A time with a zone is read as the UTC date and time it names:
// "2021-03-01T01:00:00+02:00" is 2021-02-28 23:00, the day moved where the
// offset crosses midnight.
// nullopt when the text is no such date or names an invalid one (a month
// outside 1 to 12, February 29 of a common year, ...). A year 0000 is valid.
std::optional<CalendarDate> ParseDate(std::string_view text, const DateFormat* format);

// The number of days of a month (1 to 12) of a year, leap years counted.
int DaysInMonth(int year, int month);

// Days from 1970-01-01 to a valid date (a month counts as its first day);
// negative before 1970. The time of day is not counted.
std::int64_t DaysSinceEpoch(CalendarDate date);

// Days from 1970-01-01 to the date and its time of day, as a day number with
// the fraction of the day elapsed (06:00 adds 0.25).
double DayNumber(CalendarDate date);

// The day that lies `days` days after 1970-01-01 (hasDay true). Valid for the
// years -32767 to 32767.
CalendarDate DateFromDays(std::int64_t days);

// The same day as the standard library's calendar date, both ways (for the
// economics, which count calendar months).
std::chrono::year_month_day YearMonthDay(std::int64_t days);
std::int64_t DaysSinceEpoch(std::chrono::year_month_day date);

// The day a day number (DayNumber: the fraction is the time of day) falls in.
// Its floor, not its truncation: before 1970 a time of day makes the number
// negative with a fraction, and -0.5 is 1969-12-31 12:00, not 1970-01-01.
CalendarDate DateOfDayNumber(double dayNumber);

// "YYYY-MM-DD" (a month as its first day, the time of day left out); years 0
// to 9999 take four digits.
std::string FormatDate(CalendarDate date);

}  // namespace declfit::wells
