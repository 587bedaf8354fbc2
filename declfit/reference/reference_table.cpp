#include "declfit/reference/reference_table.h"

#include <cmath>

#include "declfit/reference/reference_reader.h"

namespace declfit::reference {
namespace {

bool IsSpace(char c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TableOutcome ReadTable(std::string_view bytes, char delimiter) {
  TableOutcome outcome;
  if (delimiter == '"' || delimiter == '\r' || delimiter == '\n') {
    outcome.error = "the delimiter cannot be a double quote, CR or LF";
    return outcome;
  }
  std::size_t i = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  const auto lineEndAt = [&](std::size_t k) {
    if (bytes[k] == '\n') return std::size_t{1};
    if (bytes[k] != '\r') return std::size_t{0};
    return k + 1 < bytes.size() && bytes[k + 1] == '\n' ? std::size_t{2} : std::size_t{1};
  };

  std::int64_t line = 1;
  while (i < bytes.size()) {
    // An empty line: no record.
    if (const std::size_t lineEnd = lineEndAt(i)) {
      i += lineEnd;
      ++line;
      continue;
    }
    TableRow row;
    row.line = line;
    TableCell cell;
    bool atFieldStart = true;
    bool inQuotes = false;
    std::int64_t quoteLine = 0;
    bool ended = false;  // by a line end
    while (i < bytes.size() && !ended) {
      const char c = bytes[i];
      if (inQuotes) {
        if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
          cell.text += '"';
          i += 2;
        } else if (c == '"') {
          inQuotes = false;
          ++i;
        } else {
          // Inside quotes a line end is part of the field, and still a line.
          const std::size_t lineEnd = lineEndAt(i);
          if (lineEnd != 0) {
            ++line;
            cell.text += bytes.substr(i, lineEnd);
            i += lineEnd;
            continue;
          }
          cell.text += c;
          ++i;
        }
      } else if (atFieldStart && c == '"') {
        cell.quoted = true;
        inQuotes = true;
        quoteLine = line;
        atFieldStart = false;
        ++i;
      } else if (c == delimiter) {
        row.cells.push_back(cell);
        cell = TableCell{};
        atFieldStart = true;
        ++i;
      } else if (const std::size_t lineEnd = lineEndAt(i)) {
        i += lineEnd;
        ++line;
        ended = true;
      } else {
        cell.text += c;
        atFieldStart = false;
        ++i;
      }
    }
    if (inQuotes) {
      outcome.error = "line " + std::to_string(quoteLine) + ": quoted field not closed";
      return outcome;
    }
    row.cells.push_back(cell);
    outcome.rows.push_back(row);
  }
  return outcome;
}

std::optional<double> TableNumber(std::string_view text, bool quoted, bool decimalComma) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  std::string number(text);
  const std::string separators = decimalComma ? ". " : quoted ? "," : "";
  // The integer part: an optional sign, then digits and separators.
  const std::size_t start = !number.empty() && (number[0] == '+' || number[0] == '-') ? 1 : 0;
  std::size_t stop = start;
  while (stop < number.size() &&
         (IsDigit(number[stop]) || separators.find(number[stop]) != std::string::npos)) {
    ++stop;
  }
  const std::string integer = number.substr(start, stop - start);
  if (integer.find_first_of(separators) != std::string::npos) {
    std::vector<std::string> groups(1);
    std::string used;  // the separators met, in order
    for (const char c : integer) {
      if (IsDigit(c)) {
        groups.back() += c;
      } else {
        groups.emplace_back();
        used += c;
      }
    }
    if (used.find_first_not_of(used[0]) != std::string::npos) return std::nullopt;
    if (groups[0].empty() || groups[0].size() > 3) return std::nullopt;
    for (std::size_t g = 1; g < groups.size(); ++g) {
      if (groups[g].size() != 3) return std::nullopt;
    }
    std::string joined;
    for (const std::string& group : groups) joined += group;
    number = number.substr(0, start) + joined + number.substr(stop);
    stop = start + joined.size();
  }
  if (decimalComma && stop < number.size() && number[stop] == ',') number[stop] = '.';
  const std::size_t length = NumberLength(number);
  if (length == 0 || length != number.size()) return std::nullopt;
  const double value = NumberValue(number);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace declfit::reference
