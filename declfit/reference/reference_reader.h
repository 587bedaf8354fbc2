// A deliberately literal reading of the data file format and of the model
// number, kept as the oracle of the fuzz targets and the tests. It applies the
// format's rules one after the other over whole strings in memory (bytes to
// characters, characters to records, records to numbers), scanning numbers a
// character at a time: no blocks, no look-ahead window, no from_chars. It is
// slow and obvious on purpose; the program's reader is fast and must agree
// with it on every input.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace declfit::reference {

// What reading a data file gives. On the bail-out, t and q hold the points
// read before it (the program hands none back, but the count tells where a
// lowered capacity limit would have stopped it first).
struct ReaderOutcome {
  int result = 0;             // 0, or 500 on the bail-out
  std::vector<double> t;      // the points, in file order
  std::vector<double> q;
  std::vector<int> badLines;  // improper record numbers, in file order (at most 501)
};

// Reads `bytes` as the whole content of a data file.
ReaderOutcome ReadDataFile(std::string_view bytes);

// Rules 4 to 6 on one record, a NUL already cut off: white space, a number,
// white space, a second number, then anything. True, with the two numbers,
// when the record is proper.
bool ScanRecord(std::string_view record, double* t, double* q);

// The length of the number at the start of `text` by the data file's number
// syntax, or 0 when no number starts there.
std::size_t NumberLength(std::string_view text);

// The value of a number token (as delimited by NumberLength): strtod on a
// NUL-terminated copy. The program never sets a locale, so strtod reads the
// point as the decimal separator; it stops before an exponent letter without
// digits, which is what such an exponent is worth.
double NumberValue(std::string_view token);

// The model number of a command-line argument (the text up to its first NUL),
// by its rules: white space, one optional sign, the longest run of digits,
// clamped to the signed 32-bit range.
int ParseModelNumber(std::string_view text);

}  // namespace declfit::reference
