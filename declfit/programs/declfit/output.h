// The way text leaves the program: standard output through C stdio, given one
// large buffer at start-up, so that std::exit (the fatal model path) and every
// return from main write everything out.
#pragma once

#include <array>
#include <cstdio>

namespace declfit {

// Gives standard output a large, fully buffered stdio buffer and registers
// the exit check of standard output: if anything written to it failed, the
// process prints "declfit: write error on standard output" to standard error
// and ends with status 1 instead of its own. Call once, before anything is
// printed.
void SetUpStandardOutput();

// A number in the report's exponent form: one digit, the point, `digits`
// digits, a capital E, the exponent's sign and at least three exponent digits
// (1.5625E-002, 0.0000E+000, 1.000000000000000E-300). The text of an
// infinity or a NaN is left as the C library formats it. 0 <= digits <= 17.
inline constexpr int kMaxExponentDigits = 17;
using ExponentText = std::array<char, 32>;
ExponentText FormatExponent(double value, int digits);

// Writes "%f %f\n" to `out` for each of the npts points, t[i] then q[i], in
// order: the same bytes as one fprintf per point, without the cost of one.
void PrintListing(std::FILE* out, const double* t, const double* q, int npts);

}  // namespace declfit
