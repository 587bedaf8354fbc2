#include "app/output.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"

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

// Runs at every end of the process after start-up: the return from main and
// std::exit alike (the fatal model path). Exit handlers run before stdio's own
// flush, so this flush is the last write of standard output, and a write that
// failed here or earlier (a full disk, a closed descriptor) leaves the error
// flag set. A report that did not reach its destination is no success: the
// status becomes 1 whatever it was, and the one line goes to standard error,
// since standard output is what failed. std::_Exit ends the process at once,
// as calling exit again from an exit handler may not.
void CheckStandardOutput() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
  std::fputs("declfit: write error on standard output\n", stderr);
  std::_Exit(kStatusError);
}

}  // namespace

void SetUpStandardOutput() {
  // A null buffer lets stdio allocate it; it is flushed by every exit path.
  std::setvbuf(stdout, nullptr, _IOFBF, kStdoutBuffer);
  std::atexit(CheckStandardOutput);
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

void PrintListing(const double* t, const double* q, int npts) {
  char chunk[kListingChunk];
  char* out = chunk;
  for (int i = 0; i < npts; ++i) {
    if (static_cast<std::size_t>(chunk + sizeof chunk - out) < 2 * kMaxFixedLength + 2) {
      std::fwrite(chunk, 1, static_cast<std::size_t>(out - chunk), stdout);
      out = chunk;
    }
    out = AppendFixed(out, t[i]);
    *out++ = ' ';
    out = AppendFixed(out, q[i]);
    *out++ = '\n';
  }
  std::fwrite(chunk, 1, static_cast<std::size_t>(out - chunk), stdout);
}

}  // namespace declfit
