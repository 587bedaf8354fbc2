/*
 * Turns rows of Cells into text: CSV with RFC 4180 quoting, or JSON Lines with each column's key
 * built once by the constructor. The kCells form is binary instead, and ReadCellRow takes it apart
 * again in the same process. Numbers go out as the shortest text that reads back exactly, and
 * Utf8Length decides which high bytes of a text pass into JSON as they are.
 */
#include "declfit/cli/row_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace declfit::cli {
namespace {

// RFC 4180: a field holding the delimiter, a quote or a line end is quoted,
// and its quotes are doubled.
void AppendCsvText(std::string& out, std::string_view text) {
  // A text with none of the four special bytes is written as it is; an empty text gives an empty
  // field.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out += '"';
  for (const char c : text) {
    // Each quote is doubled: say "hi" becomes "say ""hi""" with its outer quotes.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::size_t Utf8Length(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  std::uint32_t code;
  // C0 and C1 could only start overlong two-byte forms, and a lead byte from F5 up would go past
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of `s` is not one character.
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  constexpr std::array<std::uint32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 decodes to U+D800, a
  // surrogate, and is refused too.
  if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

namespace {

// A JSON string. Valid UTF-8 passes as it is; a byte that is not part of
// valid UTF-8 is taken as the Latin-1 character of its value, so that no
// identifier is lost or makes the line invalid JSON.
void AppendJsonText(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c >= 0x80) {
      const std::size_t length = Utf8Length(text.substr(i));
      if (length == 0) {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else {
        out.append(text.substr(i, length));
        i += length;
        // i has already moved past the whole sequence.
        continue;
      }
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
}

}  // namespace

void AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) return;
  std::array<char, 32> buffer;
  // to_chars with no format gives the shortest form that reads back exactly; 32 bytes hold the
  // longest, such as -1.2345678901234567e-308.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

RowWriter::RowWriter(OutputFormat format, std::vector<std::string> columns)
    : format_(format), columns_(std::move(columns)) {
  if (format_ != OutputFormat::kJsonLines) return;
  for (const std::string& column : columns_) {
    // Each key is escaped once here and reused for every row: the column a"b gives "a\"b": as its
    // key.
    std::string& key = jsonKeys_.emplace_back();
    AppendJsonText(key, column);
    key += ':';
  }
}

std::string RowWriter::Header() const {
  std::string out;
  if (format_ != OutputFormat::kCsv) return out;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvText(out, columns_[i]);
  }
  out += '\n';
  return out;
}

namespace {

// The kCells format: per row, the count of cells; per cell, its kind, then
// for text its length and bytes, for a number or an integer its 8 bytes.
template <typename T>
void AppendBytes(std::string& out, const T& value) {
  // The value's bytes in this machine's order and layout, which is why kCells is read back only in
  // the process that wrote it.
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T TakeBytes(std::string_view& in) {
  T value;
  std::memcpy(&value, in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  return value;
}

void AppendCells(std::string& out, std::span<const Cell> cells) {
  AppendBytes(out, static_cast<std::uint64_t>(cells.size()));
  for (const Cell& cell : cells) {
    // The kind goes out as one byte, its enum value.
    out += static_cast<char>(cell.kind);
    switch (cell.kind) {
      case Cell::Kind::kText:
        AppendBytes(out, static_cast<std::uint64_t>(cell.text.size()));
        out.append(cell.text);
        break;
      case Cell::Kind::kNumber:
        AppendBytes(out, cell.number);
        break;
      case Cell::Kind::kInteger:
        AppendBytes(out, cell.integer);
        break;
      case Cell::Kind::kEmpty:
        break;
    }
  }
}

}  // namespace

bool ReadCellRow(std::string_view& rows, std::vector<Cell>& cells) {
  cells.clear();
  // An empty rest means every row has been taken.
  if (rows.empty()) return false;
  const auto count = TakeBytes<std::uint64_t>(rows);
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto kind = static_cast<Cell::Kind>(rows.front());
    rows.remove_prefix(1);
    switch (kind) {
      case Cell::Kind::kText: {
        const auto size = static_cast<std::size_t>(TakeBytes<std::uint64_t>(rows));
        // The cell's text points into `rows`, so the storage behind `rows` must outlive `cells`.
        cells.push_back(Cell::Text(rows.substr(0, size)));
        rows.remove_prefix(size);
        break;
      }
      case Cell::Kind::kNumber:
        cells.push_back(Cell::Number(TakeBytes<double>(rows)));
        break;
      case Cell::Kind::kInteger:
        cells.push_back(Cell::Integer(TakeBytes<std::int64_t>(rows)));
        break;
      case Cell::Kind::kEmpty:
        cells.push_back(Cell::Empty());
        break;
    }
  }
  return true;
}

void RowWriter::AppendRow(std::string& out, std::span<const Cell> cells) const {
  if (format_ == OutputFormat::kCells) {
    AppendCells(out, cells);
    return;
  }
  const bool json = format_ == OutputFormat::kJsonLines;
  if (json) out += '{';
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    // jsonKeys_ holds one key per column, so `cells` may hold no more cells than there are
    // columns.
    if (json) out += jsonKeys_[i];
    const Cell& cell = cells[i];
    // A number that is NaN or infinite counts as missing, as kEmpty does.
    const bool exists = cell.kind == Cell::Kind::kText || cell.kind == Cell::Kind::kInteger ||
                        (cell.kind == Cell::Kind::kNumber && std::isfinite(cell.number));
    if (!exists) {
      // CSV leaves the field empty between its commas; JSON writes null, so the key still appears.
      if (json) out += "null";
      continue;
    }
    switch (cell.kind) {
      case Cell::Kind::kText:
        json ? AppendJsonText(out, cell.text) : AppendCsvText(out, cell.text);
        break;
      case Cell::Kind::kNumber:
        AppendNumber(out, cell.number);
        break;
      case Cell::Kind::kInteger:
        out += std::to_string(cell.integer);
        break;
      case Cell::Kind::kEmpty:
        break;
    }
  }
  out += json ? "}\n" : "\n";
}

}  // namespace declfit::cli
