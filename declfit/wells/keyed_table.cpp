/*
 * Reads the header and rows of a per-well side file on top of TableReader. ReadHeader must run
 * first: it maps each header field to a layout column index, or to the well or comment marker, in
 * fieldColumn_, keeps the header order of the layout columns in order_, and finds the well field.
 * Next then uses that map to place each row's trimmed fields into cells indexed by layout column,
 * so callers find a cell by column whatever the header's order. Both skip blank lines through
 * NextFilledRecord and give errors as "NAME:LINE: ...".
 */
#include "declfit/wells/keyed_table.h"

#include <algorithm>
#include <utility>

#include "declfit/datafile/white_space.h"

namespace declfit::wells {
namespace {

// The header's fields that are not one of the layout's columns.
constexpr int kWell = -1;
// The markers are negative, so they never collide with a layout column index, which fieldColumn_
// holds as 0 and up.
constexpr int kComment = -2;
constexpr int kUnknown = -3;

std::string Where(const std::string& name, std::int64_t line) { return name + ":" + std::to_string(line); }

}  // namespace

TableStatus NextFilledRecord(TableReader& reader, TableRecord& record, const std::string& name,
                             std::string& error) {
  TableStatus status;
  // Only a line read as one field of white space is blank; ",," gives three empty fields and is
  // returned, to fail later on the field count or the missing well.
  do {
    status = reader.Next(record);
  } while (status == TableStatus::kRecord && record.fields.size() == 1 &&
           TrimWhiteSpace(record.fields[0].text).empty());
  if (status == TableStatus::kError) error = name + ": " + reader.Error();
  return status;
}

KeyedTableReader::KeyedTableReader(std::FILE* file, std::string name, KeyedTableLayout layout)
    : name_(std::move(name)), layout_(std::move(layout)), reader_(file, layout_.delimiter) {}

bool KeyedTableReader::ReadHeader(std::string& error) {
  const TableStatus status = NextFilledRecord(reader_, record_, name_, error);
  if (status == TableStatus::kError) return false;
  if (status == TableStatus::kEnd) {
    error = name_ + ": no header row: " + std::string(layout_.theFile) + " is empty";
    return false;
  }
  const std::string at = Where(name_, record_.line) + ": ";
  bool hasWell = false;
  for (const TableField& f : record_.fields) {
    const std::string_view text = TrimWhiteSpace(f.text);
    // The well column is tested before the comment column and the layout's columns, so a header
    // text equal to several names takes the first match.
    int column = text == layout_.wellColumn ? kWell : text == layout_.commentColumn ? kComment : kUnknown;
    for (std::size_t c = 0; column == kUnknown && c < layout_.columns.size(); ++c) {
      if (text == layout_.columns[c]) column = static_cast<int>(c);
    }
    if (column == kUnknown) {
      std::string known;
      for (const std::string_view c : layout_.columns) {
        if (!known.empty()) known += ", ";
        known += c;
      }
      error = at + "unknown column \"" + std::string(text) + "\"; " + std::string(layout_.aFile) +
              " has the well column \"" + layout_.wellColumn + "\", any of " + known + " and a " +
              std::string(layout_.commentColumn);
      return false;
    }
    // Markers count too: a second well or comment column fails here like a repeated layout column.
    if (std::find(fieldColumn_.begin(), fieldColumn_.end(), column) != fieldColumn_.end()) {
      error = at + "the column \"" + std::string(text) + "\" appears twice";
      return false;
    }
    if (column == kWell) {
      wellField_ = fieldColumn_.size();
      hasWell = true;
    }
    // order_ keeps only layout columns; the well and comment fields stay in fieldColumn_ alone.
    if (column >= 0) order_.push_back(column);
    fieldColumn_.push_back(column);
  }
  if (!hasWell) {
    error = at + "no column \"" + layout_.wellColumn + "\" (the well column)";
    return false;
  }
  return true;
}

TableStatus KeyedTableReader::Next(KeyedRow& row, std::string& error) {
  const TableStatus status = NextFilledRecord(reader_, record_, name_, error);
  if (status != TableStatus::kRecord) return status;
  row.where = Where(name_, record_.line);
  // A row must have exactly the header's field count, so wellField_ and every fieldColumn_ entry
  // index a real field.
  if (record_.fields.size() != fieldColumn_.size()) {
    error = row.where + ": " + std::to_string(record_.fields.size()) + " fields, but the header has " +
            std::to_string(fieldColumn_.size());
    return TableStatus::kError;
  }
  row.id = TrimWhiteSpace(record_.fields[wellField_].text);
  if (row.id.empty()) {
    error = row.where + ": no well identifier";
    return TableStatus::kError;
  }
  // Reset for each row: a layout column absent from the header keeps empty, unquoted text, which
  // the caller reads as not given.
  row.cells.assign(layout_.columns.size(), KeyedCell{});
  for (std::size_t k = 0; k < fieldColumn_.size(); ++k) {
    if (fieldColumn_[k] < 0) continue;
    KeyedCell& cell = row.cells[static_cast<std::size_t>(fieldColumn_[k])];
    cell.text = TrimWhiteSpace(record_.fields[k].text);
    cell.quoted = record_.fields[k].quoted;
  }
  return TableStatus::kRecord;
}

}  // namespace declfit::wells
