#include "declfit/wells/table_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace declfit::wells {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkSize = sizeof kByteOrderMark - 1;

// Where the reader stands inside a field.
enum class FieldState {
  kStart,          // nothing of the field read yet
  kUnquoted,       // outside quotes: the delimiter and LF end the field
  kQuoted,         // inside quotes: only '"' is special
  kQuoteInQuoted,  // just after a '"' inside quotes: "" or the closing quote
};

}  // namespace

TableReader::TableReader(std::FILE* file, char delimiter, std::size_t blockSize)
    : file_(file),
      delimiter_(delimiter),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      buffer_(new char[2 * blockSize_]),
      capacity_(2 * blockSize_) {
  if (!IsTableDelimiter(delimiter)) Fail("the delimiter cannot be a double quote, CR or LF");
}

TableStatus TableReader::Fail(std::string message) {
  error_ = std::move(message);
  status_ = TableStatus::kError;
  return status_;
}

void TableReader::Fetch() {
  // The record being read moves to the front; the next block goes after it.
  const std::size_t kept = end_ - begin_;
  if (capacity_ - kept < blockSize_) {
    const std::size_t grown = std::max(2 * capacity_, kept + blockSize_);
    std::unique_ptr<char[]> larger(new char[grown]);
    std::memcpy(larger.get(), buffer_.get() + begin_, kept);
    buffer_ = std::move(larger);
    capacity_ = grown;
  } else if (begin_ != 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, kept);
  }
  begin_ = 0;
  const std::size_t got = std::fread(buffer_.get() + kept, 1, blockSize_, file_);
  end_ = kept + got;
  if (got < blockSize_) {
    atEnd_ = true;
    readFailed_ = std::ferror(file_) != 0;
  }
}

TableStatus TableReader::Next(TableRecord& record) {
  if (status_ != TableStatus::kRecord) return status_;
  record.fields.clear();

  // Step 1: the byte-order mark, once, and the empty lines before the record.
  // Both look at most three bytes ahead; a read error met here shows when the
  // record itself needs the bytes that are missing.
  if (!started_) {
    while (end_ - begin_ < kByteOrderMarkSize && !atEnd_) Fetch();
    if (end_ - begin_ >= kByteOrderMarkSize &&
        std::memcmp(buffer_.get() + begin_, kByteOrderMark, kByteOrderMarkSize) == 0) {
      begin_ += kByteOrderMarkSize;
    }
    started_ = true;
  }
  for (;;) {
    while (end_ - begin_ < 2 && !atEnd_) Fetch();
    const char* const first = buffer_.get() + begin_;
    const std::size_t inView = end_ - begin_;
    std::size_t lineEnd = 0;  // bytes of an empty line's LF, CR LF or lone CR
    if (inView >= 1 && first[0] == '\n') {
      lineEnd = 1;
    } else if (inView >= 1 && first[0] == '\r') {
      lineEnd = inView >= 2 && first[1] == '\n' ? 2 : 1;
    }
    if (lineEnd == 0) break;
    begin_ += lineEnd;
    ++line_;
  }

  // Step 2: the record, resolved in place. Its bytes stay at
  // buffer_[begin_, end_) and every position below is an offset from begin_,
  // so that a fetch, which moves them to the front of the buffer, changes
  // nothing here. The decoded text is written at `w` over bytes already read
  // (w <= r: quotes and "" only shorten it), and each field is recorded as a
  // range of offsets.
  record.line = line_;
  bounds_.clear();
  FieldState state = FieldState::kStart;
  std::size_t r = 0;           // next byte to read
  std::size_t w = 0;           // next byte of decoded text
  std::size_t fieldBegin = 0;  // decoded text of the current field starts here
  bool quoted = false;
  std::int64_t quoteLine = 0;  // line of the current field's opening quote
  for (;;) {
    char* const bytes = buffer_.get() + begin_;
    const std::size_t n = end_ - begin_;
    if (r == n) {
      if (!atEnd_) {
        Fetch();
        continue;
      }
      if (readFailed_) return Fail("read error");
      if (state == FieldState::kQuoted) {
        return Fail("line " + std::to_string(quoteLine) + ": quoted field not closed");
      }
      if (r == 0) {
        status_ = TableStatus::kEnd;
        return status_;
      }
      // The last record, without a line end.
      bounds_.push_back({fieldBegin, w, quoted});
      break;
    }

    if (state == FieldState::kStart) {
      quoted = bytes[r] == '"';
      if (quoted) {
        quoteLine = line_;
        ++r;
      }
      state = quoted ? FieldState::kQuoted : FieldState::kUnquoted;
    } else if (state == FieldState::kQuoted) {
      // A line ends at each CR, and at each LF but the one of a CR LF. The
      // byte before s is always the one read there: decoded text is written
      // only below w <= r, and s - 1 >= r - 1 >= the opening quote.
      std::size_t s = r;
      for (; s < n && bytes[s] != '"'; ++s) {
        line_ += bytes[s] == '\r' || (bytes[s] == '\n' && bytes[s - 1] != '\r');
      }
      if (w != r) std::memmove(bytes + w, bytes + r, s - r);
      w += s - r;
      r = s;
      if (s < n) {
        ++r;
        state = FieldState::kQuoteInQuoted;
      }
    } else if (state == FieldState::kQuoteInQuoted) {
      if (bytes[r] == '"') {
        bytes[w++] = '"';
        ++r;
        state = FieldState::kQuoted;
      } else {
        // The quote closed the field; whatever follows is read as unquoted.
        state = FieldState::kUnquoted;
      }
    } else {  // kUnquoted
      const char delimiter = delimiter_;
      std::size_t s = r;
      while (s < n && bytes[s] != delimiter && bytes[s] != '\n' && bytes[s] != '\r') ++s;
      if (s != r) {
        if (w != r) std::memmove(bytes + w, bytes + r, s - r);
        w += s - r;
        r = s;
      }
      if (s == n) continue;
      if (bytes[s] == delimiter) {
        ++r;
        // The next field starts empty and unquoted: so it stays when the
        // input ends right after the delimiter.
        bounds_.push_back({fieldBegin, w, quoted});
        fieldBegin = w;
        quoted = false;
        state = FieldState::kStart;
        continue;
      }
      // A line end. A CR decides between CR LF and a lone CR by the next
      // byte, which may still have to be read.
      if (bytes[s] == '\r' && s + 1 == n && !atEnd_) {
        Fetch();
        continue;
      }
      r += bytes[s] == '\r' && s + 1 < n && bytes[s + 1] == '\n' ? 2 : 1;
      bounds_.push_back({fieldBegin, w, quoted});
      ++line_;
      break;
    }
  }

  const char* const bytes = buffer_.get() + begin_;
  for (const FieldBounds& field : bounds_) {
    record.fields.push_back({{bytes + field.begin, field.end - field.begin}, field.quoted});
  }
  begin_ += r;
  return TableStatus::kRecord;
}

}  // namespace declfit::wells
