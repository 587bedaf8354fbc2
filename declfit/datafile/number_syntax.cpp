#include "declfit/datafile/number_syntax.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "declfit/datafile/white_space.h"

namespace declfit {
namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipSpace(const char* p, const char* last) {
  while (p != last && IsWhiteSpace(*p)) ++p;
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
  // Step 1: one pass over the text by the data file's syntax, gathering the
  // digits into a decimal significand. With at most 19 digits it is exact
  // (unsigned arithmetic wraps harmlessly beyond that, where it is not used),
  // and the number is significand * 10^(exponent - fraction digits).
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (p != last && (*p == '+' || *p == '-')) ++p;
  const char* const digits = p;
  std::uint64_t significand = 0;
  for (; p != last && IsDigit(*p); ++p) significand = significand * 10 + static_cast<unsigned>(*p - '0');
  long long digitCount = p - digits;
  long long fractionDigits = 0;
  if (p != last && *p == '.') {
    const char* const fraction = ++p;
    for (; p != last && IsDigit(*p); ++p) significand = significand * 10 + static_cast<unsigned>(*p - '0');
    fractionDigits = p - fraction;
    digitCount += fractionDigits;
  }
  if (digitCount == 0) return nullptr;
  long long exponent = 0;
  if (p != last && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negativeExponent = p != last && *p == '-';
    if (p != last && (*p == '+' || *p == '-')) ++p;
    for (; p != last && IsDigit(*p); ++p) {
      // Saturate far beyond any double's range.
      if (exponent < 100'000'000) exponent = exponent * 10 + (*p - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }

  // Step 2: convert. A significand below 2^53 and a power of ten up to 10^22
  // are both exact doubles, so one multiplication or division rounds the
  // exact value once, correctly. Anything else goes to std::from_chars, which
  // is correctly rounded and independent of the locale; it takes no '+', and
  // it stops before an exponent without digits, which is what that exponent
  // is worth.
  constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool exact = digitCount <= 19;
  const long long power = exponent - fractionDigits;
  double magnitude = 0.0;
  if (exact && significand == 0) {
    magnitude = 0.0;
  } else if (exact && significand <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) {
    const double m = static_cast<double>(significand);
    magnitude = power < 0 ? m / kPowersOfTen[-power] : m * kPowersOfTen[power];
  } else if (std::from_chars(digits, p, magnitude).ec == std::errc::result_out_of_range) {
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

std::optional<double> ScanWholeNumber(const char* first, const char* last) {
  double value = 0.0;
  if (ScanNumber(first, last, &value) != last) return std::nullopt;
  return value;
}

}  // namespace declfit
