#include "app/number_syntax.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace declfit {
namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipDigits(const char* p, const char* last) {
  while (p != last && IsDigit(*p)) ++p;
  return p;
}

const char* SkipSpace(const char* p, const char* last) {
  while (p != last && IsDataSpace(*p)) ++p;
  return p;
}

// Called only for a validated token that std::from_chars reported out of
// range, that is with a magnitude at or beyond the largest double or below
// half the smallest subnormal: the two are hundreds of decades apart, so the
// decimal exponent of the leading non-zero digit tells which one it is.
bool Overflows(const char* digits, const char* last) {
  long long exponent = 0;  // decimal exponent of the leading non-zero digit
  bool leadingFound = false;
  bool afterPoint = false;
  const char* p = digits;
  for (; p != last && (IsDigit(*p) || *p == '.'); ++p) {
    if (*p == '.') {
      afterPoint = true;
    } else if (!leadingFound) {
      if (afterPoint) --exponent;
      if (*p != '0') leadingFound = true;
    } else if (!afterPoint) {
      ++exponent;
    }
  }
  if (p != last && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = p != last && *p == '-';
    if (p != last && (*p == '+' || *p == '-')) ++p;
    long long value = 0;
    for (; p != last && IsDigit(*p); ++p) {
      // Saturate far beyond any double's range; only the sign of the sum matters.
      if (value < 1'000'000'000'000LL) value = value * 10 + (*p - '0');
    }
    exponent += negative ? -value : value;
  }
  return exponent > 0;
}

}  // namespace

const char* ScanNumber(const char* first, const char* last, double* value) {
  // Step 1: find the extent of the number by the data file's own syntax.
  const char* p = first;
  if (p != last && (*p == '+' || *p == '-')) ++p;
  const char* const digits = p;
  p = SkipDigits(p, last);
  bool hasDigit = p != digits;
  if (p != last && *p == '.') {
    const char* const fraction = p + 1;
    p = SkipDigits(fraction, last);
    hasDigit = hasDigit || p != fraction;
  }
  if (!hasDigit) return nullptr;
  if (p != last && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != last && (*p == '+' || *p == '-')) ++p;
    p = SkipDigits(p, last);
  }

  // Step 2: convert. std::from_chars is correctly rounded and independent of
  // the locale; it takes no '+', and it stops before an exponent without
  // digits, which is what that exponent is worth.
  const bool negative = *first == '-';
  double magnitude = 0.0;
  const auto [end, ec] = std::from_chars(digits, p, magnitude);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    magnitude = Overflows(digits, p) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  *value = negative ? -magnitude : magnitude;
  return p;
}

bool ScanRecord(const char* first, const char* last, double* t, double* q) {
  const char* p = ScanNumber(SkipSpace(first, last), last, t);
  if (p == nullptr) return false;
  return ScanNumber(SkipSpace(p, last), last, q) != nullptr;
}

}  // namespace declfit
