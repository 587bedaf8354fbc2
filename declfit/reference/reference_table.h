// A deliberately literal reading of delimited tables and of the numbers in
// their fields, kept as the oracle of the table reader's fuzz target and
// tests. It walks the whole input in memory one byte at a time, looks ahead
// for CR LF instead of taking a CR back, and builds every field as a string
// of its own: no blocks, no decoding in place. It is slow and obvious on
// purpose; wells::TableReader must agree with it on every input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace declfit::reference {

struct TableCell {
  std::string text;
  bool quoted = false;
  friend bool operator==(const TableCell&, const TableCell&) = default;
};

struct TableRow {
  std::int64_t line = 0;
  std::vector<TableCell> cells;
  friend bool operator==(const TableRow&, const TableRow&) = default;
};

// What reading a whole table gives: its records in order and, when the input
// ends inside quotes or the delimiter is not allowed, the error (the records
// before it are kept).
struct TableOutcome {
  std::vector<TableRow> rows;
  std::string error;  // empty when the input was read to its end
};

TableOutcome ReadTable(std::string_view bytes, char delimiter);

// The number in a field by its rules: white space around it dropped, then the
// integer digits split at their separators into groups (one to three digits
// first, exactly three after; one kind of separator), the separators removed,
// a decimal comma right after them made a point, and what remains must be one
// finite number (NumberLength, NumberValue of reference_reader.h). The
// separators are commas in a quoted field; with `decimalComma` they are
// points and spaces, quoted or not.
std::optional<double> TableNumber(std::string_view text, bool quoted, bool decimalComma = false);

}  // namespace declfit::reference
