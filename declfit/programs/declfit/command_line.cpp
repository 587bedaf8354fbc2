#include "declfit/programs/declfit/command_line.h"

#include <cstdio>
#include <limits>

#include "declfit/datafile/white_space.h"

namespace declfit {

void PrintUsage() {
  std::fputs("Usage: declfit.exe n filename\n", stdout);
  std::fputs("   where n is 1 for the exponential decline, 2 for the hyperbolic decline, "
             "and 3 for the harmonic decline\n", stdout);
  std::fputs("   filename is just the file to read, which is a simple two column text file "
             "with t in the first column, q in the second column.\n", stdout);
}

DeclineModel ParseModelNumber(const char* text) {
  const char* p = text;
  while (IsWhiteSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // Accumulate the magnitude in 64 bits and stop growing it once it is past
  // the clamp on either side, so that any number of digits is safe.
  constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  long long magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (*p - '0');
  }
  const long long value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<DeclineModel>(value);
}

}  // namespace declfit
