#include "app/output.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace declfit {
namespace {

// One fwrite per this many bytes of listing, and stdout's own buffer.
constexpr std::size_t kListingChunk = 64 * 1024;
constexpr std::size_t kStdoutBuffer = 1024 * 1024;
// The longest "%f" text of a double: a sign, 309 integer digits, the point
// and 6 decimals.
constexpr std::size_t kMaxFixedLength = 1 + 309 + 1 + 6;

// std::to_chars in fixed form with precision 6 is defined to give the text of
// printf("%f"), infinities included ("inf", "-inf").
char* AppendFixed(char* out, double value) {
  return std::to_chars(out, out + kMaxFixedLength, value, std::chars_format::fixed, 6).ptr;
}

}  // namespace

void SetUpStandardOutput() {
  // A null buffer lets stdio allocate it; it is flushed by every exit path.
  std::setvbuf(stdout, nullptr, _IOFBF, kStdoutBuffer);
}

ExponentText FormatExponent(double value, int digits) {
  ExponentText text{};
  const int length = std::snprintf(text.data(), text.size(), "%.*E", digits, value);
  // The C library writes at least two exponent digits; the report wants at
  // least three. Infinities and NaNs have no 'E' and pass unchanged.
  char* const e = std::strchr(text.data(), 'E');
  if (e == nullptr) return text;
  char* const expDigits = e + 2;  // past the letter and the sign
  const std::size_t count = static_cast<std::size_t>(text.data() + length - expDigits);
  if (count < 3) {
    const std::size_t pad = 3 - count;
    std::memmove(expDigits + pad, expDigits, count + 1);  // with the NUL
    std::memset(expDigits, '0', pad);
  }
  return text;
}

void PrintListing(std::FILE* out, const double* t, const double* q, int npts) {
  char chunk[kListingChunk];
  char* end = chunk;
  for (int i = 0; i < npts; ++i) {
    if (static_cast<std::size_t>(chunk + sizeof chunk - end) < 2 * kMaxFixedLength + 2) {
      std::fwrite(chunk, 1, static_cast<std::size_t>(end - chunk), out);
      end = chunk;
    }
    end = AppendFixed(end, t[i]);
    *end++ = ' ';
    end = AppendFixed(end, q[i]);
    *end++ = '\n';
  }
  std::fwrite(chunk, 1, static_cast<std::size_t>(end - chunk), out);
}

}  // namespace declfit
