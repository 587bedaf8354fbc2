// The numbers of the data file: their syntax and their conversion to double.
//
// A number is, in this order: an optional sign; zero or more digits;
// optionally a point followed by zero or more digits; optionally an exponent,
// the letter e or E, an optional sign and zero or more digits. At least one
// digit must stand before the exponent. The exponent letter and its sign
// belong to the number even when no digit follows them ("1e" and "1e+" read
// as 1). There are no other forms: no infinity or not-a-number words, no
// hexadecimal. A number ends at the first character that cannot continue it.
//
// The value is the double nearest to the decimal text (ties to even); a value
// too large becomes an infinity of the number's sign, one too small the
// nearest subnormal or a zero of the number's sign. The conversion does not
// depend on the locale.
#pragma once

#include <optional>

namespace declfit {

// Scans one number at the start of [first, last). On success stores its value
// in *value and returns the position just past it; when no number starts at
// `first`, returns nullptr and leaves *value alone.
const char* ScanNumber(const char* first, const char* last, double* value);

// The value of [first, last) when it is exactly one number, nothing before
// or after it.
std::optional<double> ScanWholeNumber(const char* first, const char* last);

// Scans a data record [first, last): white space (IsWhiteSpace,
// datafile/white_space.h), a number, white space, a second number, then anything.
// Returns true and stores both numbers when the record has that form; a NUL
// character ends what is looked at.
bool ScanRecord(const char* first, const char* last, double* t, double* q);

}  // namespace declfit
