#include "declfit/reference/table_oracles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "declfit/datafile/number_syntax.h"
#include "declfit/datafile/white_space.h"
#include "declfit/reference/hex_float.h"
#include "declfit/wells/field_value.h"

namespace declfit::oracles {
namespace {

using testing::Bits;
using testing::HexFloat;

std::string Describe(const std::optional<double>& value) {
  return value ? HexFloat(*value) : "missing";
}

std::string Describe(const reference::TableCell& cell) {
  return Printable(cell.text) + (cell.quoted ? " (quoted)" : "");
}

std::string TrimSpace(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// A date that ParseDate gave for `text`: valid, and unchanged through its day
// number.
std::string CheckDate(const wells::CalendarDate& date, std::string_view text) {
  const std::string what = "ParseDate(" + Printable(text) + ") gave " +
                           std::to_string(date.year) + "/" + std::to_string(date.month) + "/" +
                           std::to_string(date.day);
  if (date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > wells::DaysInMonth(date.year, date.month) || (!date.hasDay && date.day != 1) ||
      date.seconds < 0 || date.seconds >= 86400 || (!date.hasTime && date.seconds != 0) ||
      (date.hasTime && !date.hasDay)) {
    return what + ", which is no valid date";
  }
  wells::CalendarDate day = date;
  day.hasDay = true;
  day.hasTime = false;
  day.seconds = 0;
  if (wells::DateFromDays(wells::DaysSinceEpoch(date)) != day) {
    return what + ", which does not come back from its day number";
  }
  return {};
}

// The offset from UTC, in seconds, of a date and time that ends in a zone
// (Z, +HH:MM, +HHMM or +HH, or '-'), read by character positions from the
// end; nothing for text without one.
std::optional<long long> ZoneOffset(const std::string& text) {
  if (text.size() <= 16) return std::nullopt;
  if (text.back() == 'Z') return 0;
  for (const std::size_t length : {6, 5, 3}) {  // +HH:MM, +HHMM, +HH
    if (text.size() < 16 + length) continue;
    const std::string zone = text.substr(text.size() - length);
    if (zone[0] != '+' && zone[0] != '-') continue;
    const std::string digits = length == 6 ? zone.substr(1, 2) + zone.substr(4, 2) : zone.substr(1);
    const long long hours = std::stoll(digits.substr(0, 2));
    const long long minutes = digits.size() == 4 ? std::stoll(digits.substr(2, 2)) : 0;
    const long long offset = (hours * 60 + minutes) * 60;
    return zone[0] == '-' ? -offset : offset;
  }
  return std::nullopt;
}

std::string CheckFieldValues(const reference::TableCell& cell,
                             const std::vector<wells::DateFormat>& formats) {
  for (const bool decimalComma : {false, true}) {
    const std::optional<double> number =
        wells::ParseTableNumber({cell.text, cell.quoted}, decimalComma);
    const std::optional<double> expected =
        reference::TableNumber(cell.text, cell.quoted, decimalComma);
    if (number.has_value() != expected.has_value() ||
        (number && Bits(*number) != Bits(*expected))) {
      return std::string("ParseTableNumber(") + Describe(cell) +
             (decimalComma ? ", decimal comma" : "") + ") is " + Describe(number) +
             ", expected " + Describe(expected);
    }
  }
  if (const std::optional<wells::CalendarDate> date = wells::ParseDate(cell.text, nullptr)) {
    if (std::string error = CheckDate(*date, cell.text); !error.empty()) return error;
    // The date part of the text, without its time of day; with a zone, the
    // same instant as the local date and time less the offset.
    const std::string text = TrimSpace(cell.text);
    const std::optional<long long> offset = ZoneOffset(text);
    if (offset) {
      const std::optional<wells::CalendarDate> local = wells::ParseDate(text.substr(0, 10), nullptr);
      const long long clock = std::stoll(text.substr(11, 2)) * 3600 + std::stoll(text.substr(14, 2)) * 60 +
                              (text.size() > 16 && text[16] == ':' ? std::stoll(text.substr(17, 2)) : 0);
      if (!local || !date->hasTime ||
          wells::DaysSinceEpoch(*date) * 86400 + date->seconds !=
              wells::DaysSinceEpoch(*local) * 86400 + clock - *offset) {
        return "the date " + Printable(cell.text) + " is not its local time less its offset";
      }
    } else if (date->hasDay && wells::FormatDate(*date) != text.substr(0, 10)) {
      return "the date " + Printable(cell.text) + " formats as " + wells::FormatDate(*date);
    }
  }
  for (const wells::DateFormat& format : formats) {
    if (const std::optional<wells::CalendarDate> date = wells::ParseDate(cell.text, &format)) {
      if (std::string error = CheckDate(*date, cell.text); !error.empty()) return error;
      if (date->hasDay != format.HasDay() || date->hasTime != format.HasTime()) {
        return "ParseDate(" + Printable(cell.text) + ") disagrees with its format on the day";
      }
    }
  }
  return {};
}

}  // namespace

reference::TableOutcome RunTableReader(std::string_view bytes, char delimiter,
                                       std::size_t blockSize) {
  std::string copy(bytes);
  // glibc takes a size of 0 as an empty stream.
  std::FILE* const file = fmemopen(copy.data(), copy.size(), "r");
  if (file == nullptr) {
    std::perror("fmemopen");
    std::abort();
  }
  wells::TableReader reader(file, delimiter, blockSize);
  wells::TableRecord record;
  reference::TableOutcome outcome;
  wells::TableStatus status;
  while ((status = reader.Next(record)) == wells::TableStatus::kRecord) {
    reference::TableRow& row = outcome.rows.emplace_back();
    row.line = record.line;
    for (const wells::TableField& field : record.fields) {
      row.cells.push_back({std::string(field.text), field.quoted});
    }
  }
  if (status == wells::TableStatus::kError) outcome.error = reader.Error();
  std::fclose(file);
  return outcome;
}

std::string TableDifference(const reference::TableOutcome& got,
                            const reference::TableOutcome& expected) {
  const std::size_t common = std::min(got.rows.size(), expected.rows.size());
  for (std::size_t r = 0; r < common; ++r) {
    const reference::TableRow& row = got.rows[r];
    const reference::TableRow& want = expected.rows[r];
    const std::string where = "record " + std::to_string(r + 1);
    if (row.line != want.line) {
      return where + " starts on line " + std::to_string(row.line) + ", expected " +
             std::to_string(want.line);
    }
    if (row.cells.size() != want.cells.size()) {
      return where + " has " + std::to_string(row.cells.size()) + " fields, expected " +
             std::to_string(want.cells.size());
    }
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      if (row.cells[c] != want.cells[c]) {
        return where + " field " + std::to_string(c + 1) + " is " + Describe(row.cells[c]) +
               ", expected " + Describe(want.cells[c]);
      }
    }
  }
  if (got.rows.size() != expected.rows.size()) {
    return std::to_string(got.rows.size()) + " records, expected " +
           std::to_string(expected.rows.size());
  }
  if (got.error != expected.error) {
    return "error " + Printable(got.error) + ", expected " + Printable(expected.error);
  }
  return {};
}

std::string CheckTableReader(Bytes input) {
  if (input.empty()) return {};
  static constexpr char kDelimiters[] = {',', ';', '\t', '}'};
  const std::uint8_t mode = input[0];
  Bytes rest = input.subspan(1);
  char delimiter;
  if (mode % 5 < 4) {
    delimiter = kDelimiters[mode % 5];
  } else {
    if (rest.empty()) return {};
    delimiter = static_cast<char>(rest[0]);
    rest = rest.subspan(1);
  }
  const std::string_view bytes(reinterpret_cast<const char*>(rest.data()), rest.size());

  const reference::TableOutcome expected = reference::ReadTable(bytes, delimiter);
  // One block that holds the whole input (the reader's own block size would
  // do the same, but an allocation of that size per input slows a sanitized
  // fuzzer by a factor of five), and small blocks.
  for (const std::size_t blockSize :
       {bytes.size() + 1, static_cast<std::size_t>(1 + mode / 5 % 16)}) {
    const std::string difference =
        TableDifference(RunTableReader(bytes, delimiter, blockSize), expected);
    if (!difference.empty()) {
      return "with blocks of " + std::to_string(blockSize) + " bytes, " + difference;
    }
  }

  std::vector<wells::DateFormat> formats;
  std::string error;
  for (const char* pattern : {"%d-%b-%y", "%m/%d/%Y", "%m/%d/%Y %H:%M:%S"}) {
    formats.push_back(*wells::DateFormat::Parse(pattern, error));
  }
  if (!expected.rows.empty()) {
    const std::string& pattern = expected.rows[0].cells[0].text;
    if (std::optional<wells::DateFormat> format = wells::DateFormat::Parse(pattern, error)) {
      formats.push_back(*format);
    } else if (error.empty()) {
      return "DateFormat::Parse(" + Printable(pattern) + ") failed without a reason";
    }
  }
  for (const reference::TableRow& row : expected.rows) {
    for (const reference::TableCell& cell : row.cells) {
      if (std::string problem = CheckFieldValues(cell, formats); !problem.empty()) return problem;
    }
  }
  return {};
}

}  // namespace declfit::oracles
