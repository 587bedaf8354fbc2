// The delimited-table reader: bytes to records of fields, streamed from a file
// in large blocks.
//
// The format, as read here (quoting after RFC 4180, lenient where real files
// are dirty):
//  - A UTF-8 byte-order mark (EF BB BF) at the very start is skipped.
//  - A line ends at LF, CR LF, or a CR not followed by LF (the line ends of
//    old Mac files, which spreadsheets still write), also at the end of the
//    input. Outside quotes a line end ends the record. The last record may
//    lack a line end.
//  - An empty line (nothing before its line end) gives no record, but counts
//    in the line numbers. A line of white space, or of delimiters only, is a
//    record ("," is two empty fields).
//  - Fields are separated by the delimiter, one byte other than '"', CR and LF.
//  - A field whose first character is '"' is quoted. Up to the closing quote
//    the delimiter and line ends are ordinary characters of the field and "" stands for one
//    quote. Characters after the closing quote, up to the next delimiter or
//    line end, are appended to the field as they are ("ab"cd is abcd, and a
//    '"' among them is ordinary).
//  - A '"' anywhere in a field that does not start with one is an ordinary
//    character (a "b" is kept as it is, and so is a field that starts with
//    white space and then a quote).
//  - A quoted field still open at the end of the input is an error naming the
//    line of its opening quote; the records before it are delivered first.
//  - NUL and every byte above 127 are ordinary characters.
//
// Lines are physical lines, numbered from 1 (the byte-order mark belongs to
// line 1): each line end, inside quotes too, starts a new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace declfit::wells {

// Bytes asked of the file per read.
inline constexpr std::size_t kTableBlockSize = 256 * 1024;

// True for the bytes that can separate fields: all but '"', CR and LF.
constexpr bool IsTableDelimiter(char c) { return c != '"' && c != '\r' && c != '\n'; }

struct TableField {
  std::string_view text;  // the field's characters, quotes and "" escapes resolved
  bool quoted = false;    // the field started with a quote
};

struct TableRecord {
  std::int64_t line = 0;  // physical line (from 1) where the record starts
  std::vector<TableField> fields;  // at least one
};

enum class TableStatus {
  kRecord,  // `record` holds the next record
  kEnd,     // the input ended after the last record; every later call says so too
  kError,   // Error() says why; every later call says so too
};

class TableReader {
 public:
  // Reads `file`, which stays the caller's to close, from its current
  // position, asking for `blockSize` bytes (at least 1) per read. A delimiter
  // that IsTableDelimiter refuses makes the first Next an error.
  TableReader(std::FILE* file, char delimiter, std::size_t blockSize = kTableBlockSize);

  // The next record. Its field texts point into the reader's buffer and stay
  // valid until the next call; `record.fields` keeps its capacity from call
  // to call, so that reading allocates nothing per field once it is warm.
  TableStatus Next(TableRecord& record);

  // After kError: "line N: quoted field not closed", "read error" (the file
  // failed; the records read before are delivered first), or the message
  // about the delimiter.
  const std::string& Error() const { return error_; }

 private:
  struct FieldBounds {
    std::size_t begin;  // offsets from the start of the record's bytes
    std::size_t end;
    bool quoted;
  };

  void Fetch();
  TableStatus Fail(std::string message);

  std::FILE* file_;
  char delimiter_;
  std::size_t blockSize_;
  // buffer_[begin_, end_) holds the bytes read and not yet delivered; the
  // record being read starts at begin_. The buffer grows when the record
  // being read and one more block no longer fit in it.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;       // the file has nothing more: end of input or a read error
  bool readFailed_ = false;  // ... and it was a read error
  bool started_ = false;     // the byte-order mark has been looked for
  TableStatus status_ = TableStatus::kRecord;  // kEnd or kError once reached
  std::int64_t line_ = 1;    // line of the byte at begin_
  std::vector<FieldBounds> bounds_;  // the fields of the record being read
  std::string error_;
};

}  // namespace declfit::wells
