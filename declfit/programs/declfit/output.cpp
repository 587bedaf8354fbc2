#include "declfit/programs/declfit/output.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "declfit/programs/declfit/exit_status.h"

namespace declfit {
namespace {

// One fwrite per this many bytes of listing, and stdout's own buffer.
constexpr std::size_t kListingChunk = 64 * 1024;
constexpr std::size_t kStdoutBuffer = 1024 * 1024;
// The longest "%f" text of a double: a sign, 309 integer digits, the point
// and 6 decimals.
constexpr std::size_t kMaxFixedLength = 1 + 309 + 1 + 6;

__extension__ using Uint128 = unsigned __int128;

// The text of printf("%f", value): six decimals of the exact binary value,
// rounded to nearest with ties to even.
//
// Most values take a short exact path: value = m * 2^e with m < 2^53, so
// m * 10^6 < 2^73, and value * 10^6 rounded to an integer is that product
// shifted by e, rounded by the bits shifted out. The rest (infinities and
// magnitudes from 2^44 on) go to std::to_chars in fixed form with precision
// 6, which is defined to give printf's text.
char* AppendFixed(char* out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>(bits >> 52) & 0x7ff;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int e = biased == 0 ? -1074 : biased - 1075;
  if (e > -9) {  // 2^44 and above, infinities and NaNs
    return std::to_chars(out, out + kMaxFixedLength, value, std::chars_format::fixed, 6).ptr;
  }
  const Uint128 scaled = static_cast<Uint128>(m) * 1'000'000;
  std::uint64_t micro = 0;  // value * 10^6, rounded
  if (-e < 128) {
    const int shift = -e;
    const Uint128 remainder = scaled & ((Uint128{1} << shift) - 1);
    const Uint128 half = Uint128{1} << (shift - 1);
    micro = static_cast<std::uint64_t>(scaled >> shift);
    if (remainder > half || (remainder == half && (micro & 1) != 0)) ++micro;
  }
  if (bits >> 63) *out++ = '-';
  out = std::to_chars(out, out + 20, micro / 1'000'000).ptr;
  *out++ = '.';
  std::uint64_t decimals = micro % 1'000'000;
  for (int i = 5; i >= 0; --i) {
    out[i] = static_cast<char>('0' + decimals % 10);
    decimals /= 10;
  }
  return out + 6;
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
  // The buffer is the program's own (glibc ignores the size of a buffer it
  // allocates itself and uses the file's block size); static, so that it
  // outlives every flush, the one at the very end of the process included.
  static char buffer[kStdoutBuffer];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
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
