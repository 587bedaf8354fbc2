#include "declfit/wells/field_value.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "declfit/datafile/number_syntax.h"
#include "declfit/datafile/white_space.h"

namespace declfit::wells {
namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The date of the given fields when they name a valid one.
std::optional<CalendarDate> ValidDate(int year, int month, int day, bool hasDay) {
  // chrono's month and day keep only 8 bits: range them first.
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return CalendarDate{year, month, day, hasDay};
}

// The date at a time of day, when the hour, minute and second are valid.
std::optional<CalendarDate> WithTime(CalendarDate date, int hour, int minute, int second) {
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  date.hasTime = true;
  date.seconds = (hour * 60 + minute) * 60 + second;
  return date;
}

// Reads `min` to `max` digits at text[*i], as many as there are, into *value.
bool ReadDigits(std::string_view text, std::size_t* i, int min, int max, int* value) {
  int count = 0;
  int number = 0;
  for (; count < max && *i < text.size() && IsDigit(text[*i]); ++count, ++*i) {
    number = number * 10 + (text[*i] - '0');
  }
  *value = number;
  return count >= min;
}

// The month (1 to 12) of an English three-letter abbreviation in any case.
int MonthOfName(std::string_view name) {
  static constexpr char kNames[] = "janfebmaraprmayjunjulaugsepoctnovdec";
  if (name.size() != 3) return 0;
  char lower[3];
  for (int k = 0; k < 3; ++k) {
    const char c = name[static_cast<std::size_t>(k)];
    lower[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (int month = 1; month <= 12; ++month) {
    if (std::memcmp(lower, kNames + 3 * (month - 1), 3) == 0) return month;
  }
  return 0;
}

// The offset from UTC of an ISO 8601 zone after a time of day, in seconds:
// "Z" is 0; "+HH:MM", "+HHMM" and "+HH" (or '-') are ahead of (behind) UTC
// by that much, hours 00 to 23 and minutes 00 to 59. Nothing for any other
// text.
std::optional<int> ZoneOffsetSeconds(std::string_view zone) {
  if (zone == "Z") return 0;
  if (zone.size() < 3 || (zone[0] != '+' && zone[0] != '-') || !IsDigit(zone[1]) || !IsDigit(zone[2])) {
    return std::nullopt;
  }
  std::string_view minutes = zone.substr(3);
  if (!minutes.empty() && minutes[0] == ':' && minutes.size() == 3) minutes.remove_prefix(1);
  if (!minutes.empty() && !(minutes.size() == 2 && IsDigit(minutes[0]) && IsDigit(minutes[1]))) {
    return std::nullopt;
  }
  const int hh = (zone[1] - '0') * 10 + (zone[2] - '0');
  const int mm = minutes.empty() ? 0 : (minutes[0] - '0') * 10 + (minutes[1] - '0');
  if (hh > 23 || mm > 59) return std::nullopt;
  const int offset = (hh * 60 + mm) * 60;
  return zone[0] == '-' ? -offset : offset;
}

// The UTC date and time of a local date and time `offset` seconds ahead of
// UTC: the day moves where the time crosses midnight.
CalendarDate InUtc(CalendarDate local, int offset) {
  const int seconds = local.seconds - offset;  // within (-86400, 2 x 86400)
  const int shift = seconds < 0 ? -1 : seconds >= 86400 ? 1 : 0;
  CalendarDate utc = shift == 0 ? local : DateFromDays(DaysSinceEpoch(local) + shift);
  utc.hasTime = true;
  utc.seconds = seconds - shift * 86400;
  return utc;
}

// The three automatic forms: YYYY-MM-DD, YYYY-MM and YYYYMM.
std::optional<CalendarDate> ParseAutomaticDate(std::string_view text) {
  const auto digitsAt = [&](std::initializer_list<std::size_t> positions) {
    for (const std::size_t k : positions) {
      if (!IsDigit(text[k])) return false;
    }
    return true;
  };
  const auto number = [&](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t k = from; k < from + count; ++k) value = value * 10 + (text[k] - '0');
    return value;
  };
  if (text.size() >= 10 && text[4] == '-' && text[7] == '-' && digitsAt({0, 1, 2, 3, 5, 6, 8, 9})) {
    std::optional<CalendarDate> date = ValidDate(number(0, 4), number(5, 2), number(8, 2), true);
    if (text.size() == 10 || !date) return date;
    // A time of day: 'T' or one space, then HH:MM or HH:MM:SS.
    if (text.size() < 16 || (text[10] != 'T' && text[10] != ' ') || text[13] != ':' ||
        !digitsAt({11, 12, 14, 15})) {
      return std::nullopt;
    }
    const bool withSeconds = text.size() >= 19 && text[16] == ':' && digitsAt({17, 18});
    date = WithTime(*date, number(11, 2), number(14, 2), withSeconds ? number(17, 2) : 0);
    const std::string_view zone = text.substr(withSeconds ? 19 : 16);
    if (zone.empty() || !date) return date;
    const std::optional<int> offset = ZoneOffsetSeconds(zone);
    if (!offset) return std::nullopt;
    return InUtc(*date, *offset);
  }
  if (text.size() == 7 && text[4] == '-' && digitsAt({0, 1, 2, 3, 5, 6})) {
    return ValidDate(number(0, 4), number(5, 2), 1, false);
  }
  if (text.size() == 6 && digitsAt({0, 1, 2, 3, 4, 5})) {
    return ValidDate(number(0, 4), number(4, 2), 1, false);
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> ParseTableNumber(const TableField& field, bool decimalComma) {
  const std::string_view text = TrimWhiteSpace(field.text);
  const char* const first = text.data();
  const char* const last = first + text.size();
  // A value too large for a double is no value: an infinity would pass every
  // later test of size (it would become the peak rate).
  const auto finite = [](std::optional<double> value) {
    return value && std::isfinite(*value) ? value : std::nullopt;
  };
  // The marks that may group the integer digits, and the decimal mark.
  const std::string_view separators = decimalComma ? ". " : field.quoted ? "," : "";
  const char decimal = decimalComma ? ',' : '.';
  if (text.find_first_of(separators) == std::string_view::npos && decimal == '.') {
    return finite(ScanWholeNumber(first, last));
  }

  // Step 1: the separators among the integer digits must group them in
  // threes (the first group one to three digits), one kind of separator in a
  // number. A separator elsewhere is left in place for the scanner to refuse.
  const char* p = first;
  if (p != last && (*p == '+' || *p == '-')) ++p;
  const char* const integer = p;
  int group = 0;  // digits since the last separator
  char separator = '\0';
  for (; p != last && (IsDigit(*p) || separators.find(*p) != std::string_view::npos); ++p) {
    if (IsDigit(*p)) {
      ++group;
      continue;
    }
    if (group == 0 || group > 3 || (separator != '\0' && (group != 3 || *p != separator))) {
      return std::nullopt;
    }
    separator = *p;
    group = 0;
  }
  if (separator != '\0' && group != 3) return std::nullopt;

  // Step 2: the text without those separators and with a decimal comma made
  // a point, in a buffer on the stack unless it is very long, scanned as a
  // whole.
  char small[64];
  std::string large;
  char* out = small;
  if (text.size() > sizeof small) {
    large.resize(text.size());
    out = large.data();
  }
  char* end = std::copy(first, integer, out);
  for (const char* c = integer; c != p; ++c) {
    if (IsDigit(*c)) *end++ = *c;
  }
  if (p != last && *p == decimal) {
    *end++ = '.';
    ++p;
  }
  end = std::copy(p, last, end);
  return finite(ScanWholeNumber(out, end));
}

std::optional<DateFormat> DateFormat::Parse(std::string_view pattern, std::string& error) {
  const auto fail = [&](const std::string& reason) {
    error = "date format \"" + std::string(pattern) + "\": " + reason;
    return std::nullopt;
  };
  DateFormat format;
  bool haveYear = false;
  bool haveMonth = false;
  bool haveHour = false;
  bool haveMinute = false;
  bool haveSecond = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      format.items_.push_back({Step::kLiteral, pattern[i]});
      continue;
    }
    if (++i == pattern.size()) return fail("a lone % at the end");
    bool* seen = nullptr;
    const char* field = "";
    Step step = Step::kLiteral;
    switch (pattern[i]) {
      case '%':
        format.items_.push_back({Step::kLiteral, '%'});
        continue;
      case 'Y':
      case 'y':
        step = pattern[i] == 'Y' ? Step::kYear4 : Step::kYear2;
        seen = &haveYear;
        field = "year";
        break;
      case 'm':
      case 'b':
        step = pattern[i] == 'm' ? Step::kMonth : Step::kMonthName;
        seen = &haveMonth;
        field = "month";
        break;
      case 'd':
        step = Step::kDay;
        seen = &format.hasDay_;
        field = "day";
        break;
      case 'H':
        step = Step::kHour;
        seen = &haveHour;
        field = "hour";
        break;
      case 'M':
        step = Step::kMinute;
        seen = &haveMinute;
        field = "minute";
        break;
      case 'S':
        step = Step::kSecond;
        seen = &haveSecond;
        field = "second";
        break;
      default:
        return fail(std::string("unknown directive %") + pattern[i]);
    }
    if (*seen) return fail(std::string("the ") + field + " is given twice");
    *seen = true;
    format.items_.push_back({step, '\0'});
  }
  if (!haveYear) return fail("no year (%Y or %y)");
  if (!haveMonth) return fail("no month (%m or %b)");
  format.hasTime_ = haveHour || haveMinute || haveSecond;
  if (format.hasTime_ && !format.hasDay_) return fail("a time of day needs the day (%d)");
  if (haveMinute && !haveHour) return fail("minutes need the hour (%H)");
  if (haveSecond && !haveMinute) return fail("seconds need the minutes (%M)");
  return format;
}

std::optional<CalendarDate> DateFormat::Match(std::string_view text) const {
  text = TrimWhiteSpace(text);
  std::size_t i = 0;
  int year = 0;
  int month = 0;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  for (const Item& item : items_) {
    bool matched = true;
    switch (item.step) {
      case Step::kLiteral:
        matched = i < text.size() && text[i] == item.literal;
        ++i;
        break;
      case Step::kYear4:
        matched = ReadDigits(text, &i, 4, 4, &year);
        break;
      case Step::kYear2:
        matched = ReadDigits(text, &i, 2, 2, &year);
        year += year >= 69 ? 1900 : 2000;
        break;
      case Step::kMonth:
        matched = ReadDigits(text, &i, 1, 2, &month);
        break;
      case Step::kMonthName:
        month = MonthOfName(text.substr(i, 3));
        matched = month != 0;
        i += 3;
        break;
      case Step::kDay:
        matched = ReadDigits(text, &i, 1, 2, &day);
        break;
      case Step::kHour:
        matched = ReadDigits(text, &i, 1, 2, &hour);
        break;
      case Step::kMinute:
        matched = ReadDigits(text, &i, 1, 2, &minute);
        break;
      case Step::kSecond:
        matched = ReadDigits(text, &i, 1, 2, &second);
        break;
    }
    if (!matched) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  const std::optional<CalendarDate> date = ValidDate(year, month, day, hasDay_);
  if (!date || !hasTime_) return date;
  return WithTime(*date, hour, minute, second);
}

std::optional<CalendarDate> ParseDate(std::string_view text, const DateFormat* format) {
  if (format != nullptr) return format->Match(text);
  return ParseAutomaticDate(TrimWhiteSpace(text));
}

int DaysInMonth(int year, int month) {
  const std::chrono::year_month_day_last last{
      std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
      std::chrono::last};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

std::int64_t DaysSinceEpoch(CalendarDate date) {
  const std::chrono::sys_days day{std::chrono::year{date.year} /
                                  std::chrono::month{static_cast<unsigned>(date.month)} /
                                  std::chrono::day{static_cast<unsigned>(date.day)}};
  return day.time_since_epoch().count();
}

double DayNumber(CalendarDate date) {
  return static_cast<double>(DaysSinceEpoch(date)) + date.seconds / 86400.0;
}

std::chrono::year_month_day YearMonthDay(std::int64_t days) {
  return std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{days}}};
}

std::int64_t DaysSinceEpoch(std::chrono::year_month_day date) {
  return std::chrono::sys_days{date}.time_since_epoch().count();
}

CalendarDate DateFromDays(std::int64_t days) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())), true};
}

CalendarDate DateOfDayNumber(double dayNumber) {
  return DateFromDays(static_cast<std::int64_t>(std::floor(dayNumber)));
}

std::string FormatDate(CalendarDate date) {
  char text[40];
  const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month,
                                   date.day);
  return {text, static_cast<std::size_t>(length)};
}

}  // namespace declfit::wells
