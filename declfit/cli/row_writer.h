// Rows of results as CSV or JSON Lines: the one way the field tools write
// their tables.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace declfit::cli {

// kCells keeps each row's cells as they are, for a caller in the same
// process (the Python module) that wants the values and not their text: see
// ReadCellRow.
enum class OutputFormat { kCsv, kJsonLines, kCells };

// One value of a row. A number that is not finite is written as an empty
// field (CSV) or null (JSON), like a value that does not exist.
struct Cell {
  enum class Kind { kEmpty, kText, kNumber, kInteger };
  Kind kind = Kind::kEmpty;
  std::string_view text;
  double number = 0.0;
  std::int64_t integer = 0;

  static Cell Empty() { return {}; }
  static Cell Text(std::string_view t) { return {Kind::kText, t, 0.0, 0}; }
  static Cell Number(double v) { return {Kind::kNumber, {}, v, 0}; }
  static Cell Integer(std::int64_t v) { return {Kind::kInteger, {}, 0.0, v}; }
};

// Appends the shortest decimal text that reads back to the same double
// ("0.1", "1e+300", "-0"); nothing for a value that is not finite.
void AppendNumber(std::string& out, double value);

// The length of the valid UTF-8 sequence of one non-ASCII character at the
// start of `s` (not empty), or 0 when the bytes there are not one.
std::size_t Utf8Length(std::string_view s);

class RowWriter {
 public:
  RowWriter(OutputFormat format, std::vector<std::string> columns);

  // The header line of a CSV table, LF included; empty for the other formats.
  std::string Header() const;

  // Appends one row: a CSV line, or a JSON object keyed by the column
  // names, LF included; or for kCells the cells themselves. `cells` holds
  // one cell per column.
  void AppendRow(std::string& out, std::span<const Cell> cells) const;

  const std::vector<std::string>& columns() const { return columns_; }

 private:
  OutputFormat format_;
  std::vector<std::string> columns_;
  std::vector<std::string> jsonKeys_;  // "name": of each column, for JSON Lines
};

// Takes the first row off `rows`, text that AppendRow wrote in the kCells
// format, into `cells` (whose texts point into `rows`); false when `rows` is
// empty. The format holds each cell's kind and its value's bytes as they are
// in memory: it is read back in the process that wrote it, never stored.
bool ReadCellRow(std::string_view& rows, std::vector<Cell>& cells);

}  // namespace declfit::cli
