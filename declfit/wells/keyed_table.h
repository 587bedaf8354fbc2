// Files of one row per well that go beside the production tables (the
// overrides, the economics terms): a header that names the well column, any
// of the file's own columns once each and a column of free text, which is
// ignored; then one row per well. Blank lines are passed over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/wells/table_reader.h"

namespace declfit::wells {

// The next record of `reader` that is not a blank line (one field of white
// space); on kError, `error` is "NAME: " and the reader's message.
TableStatus NextFilledRecord(TableReader& reader, TableRecord& record, const std::string& name,
                             std::string& error);

struct KeyedTableLayout {
  std::string_view aFile;    // in messages: "an overrides file"
  std::string_view theFile;  // "the overrides file"
  std::string wellColumn;
  std::span<const std::string_view> columns;  // the file's own columns
  std::string_view commentColumn;
  char delimiter = ',';
};

// A cell as the file gives it: trimmed, and whether it was quoted (a quoted
// number may group its digits with commas).
struct KeyedCell {
  std::string text;
  bool quoted = false;
};

struct KeyedRow {
  std::string id;                // the well, never empty
  std::string where;             // "FILE:LINE"
  std::vector<KeyedCell> cells;  // one per layout column; empty text where not given
};

class KeyedTableReader {
 public:
  // `name` is the file's name in messages.
  KeyedTableReader(std::FILE* file, std::string name, KeyedTableLayout layout);

  // The header. False, with `error` naming the file and line, on an empty
  // file, an unknown column, a column twice or no well column.
  bool ReadHeader(std::string& error);

  // The layout's columns (indices into `columns`) in the order of the header.
  const std::vector<int>& order() const { return order_; }

  // The next row into `row` (kRecord), the end (kEnd), or kError with
  // `error` naming the file and line: the reader's fault, a row of another
  // field count than the header's, or one without a well identifier.
  TableStatus Next(KeyedRow& row, std::string& error);

 private:
  std::string name_;
  KeyedTableLayout layout_;
  TableReader reader_;
  TableRecord record_;
  std::vector<int> fieldColumn_;  // per field: a layout column, kWell or kComment
  std::vector<int> order_;
  std::size_t wellField_ = 0;
};

}  // namespace declfit::wells
