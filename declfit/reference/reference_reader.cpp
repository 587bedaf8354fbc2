#include "declfit/reference/reference_reader.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace declfit::reference {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::size_t kRecordLength = 1023;
constexpr std::size_t kWarningLimit = 500;

bool IsSpace(char c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

}  // namespace

bool ScanRecord(std::string_view record, double* t, double* q) {
  std::size_t i = SkipSpace(record, 0);
  const std::size_t tLength = NumberLength(record.substr(i));
  if (tLength == 0) return false;
  *t = NumberValue(record.substr(i, tLength));
  i = SkipSpace(record, i + tLength);
  const std::size_t qLength = NumberLength(record.substr(i));
  if (qLength == 0) return false;
  *q = NumberValue(record.substr(i, qLength));
  return true;
}

ReaderOutcome ReadDataFile(std::string_view bytes) {
  // Rule 1: bytes to characters. CR LF is one LF, the first Ctrl-Z ends the
  // file, every other byte is a character.
  std::string chars;
  chars.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == kCtrlZ) break;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    chars += bytes[i];
  }

  ReaderOutcome outcome;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < chars.size()) {
    // Rule 2: a record is the characters up to and including the next LF,
    // but never more than 1023 of them.
    const std::size_t lf = chars.find('\n', pos);
    const std::size_t toLineEnd = lf == std::string::npos ? chars.size() - pos : lf + 1 - pos;
    std::string_view record = std::string_view(chars).substr(pos, std::min(toLineEnd, kRecordLength));
    pos += record.size();
    ++lineNo;
    // Rule 3: a NUL ends what is looked at.
    record = record.substr(0, record.find('\0'));
    // Rules 4 to 6.
    double t = 0.0;
    double q = 0.0;
    if (ScanRecord(record, &t, &q)) {
      outcome.t.push_back(t);
      outcome.q.push_back(q);
      continue;
    }
    outcome.badLines.push_back(lineNo);
    if (outcome.badLines.size() > kWarningLimit) {
      outcome.result = 500;
      break;
    }
  }
  return outcome;
}

std::size_t NumberLength(std::string_view text) {
  std::size_t i = 0;
  const auto at = [&](auto predicate) { return i < text.size() && predicate(text[i]); };
  const auto isSign = [](char c) { return c == '+' || c == '-'; };
  if (at(isSign)) ++i;
  std::size_t digits = 0;
  for (; at(IsDigit); ++i) ++digits;
  if (at([](char c) { return c == '.'; })) {
    ++i;
    for (; at(IsDigit); ++i) ++digits;
  }
  if (digits == 0) return 0;
  if (at([](char c) { return c == 'e' || c == 'E'; })) {
    ++i;
    if (at(isSign)) ++i;
    while (at(IsDigit)) ++i;
  }
  return i;
}

double NumberValue(std::string_view token) {
  const std::string copy(token);
  return std::strtod(copy.c_str(), nullptr);
}

int ParseModelNumber(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::size_t i = SkipSpace(text, 0);
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Leading zeros add nothing; more than ten significant digits pass any
  // 32-bit value, ten or fewer fit in 64 bits.
  while (i < text.size() && text[i] == '0') ++i;
  std::size_t end = i;
  while (end < text.size() && IsDigit(text[end])) ++end;
  if (end - i > 10) {
    return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  }
  long long value = 0;
  for (; i < end; ++i) value = value * 10 + (text[i] - '0');
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace declfit::reference
