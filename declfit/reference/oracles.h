// Checks of the program's parsers against the reference reader, on arbitrary
// bytes. The fuzz targets call them on every input they make, and the
// ordinary tests replay the seed corpora and every input a fuzzer ever found
// failing through them. Each returns an empty string when the program agrees
// with the reference, else a description of the first difference.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "declfit/datafile/data_file.h"

namespace declfit {

// The name of a reader result, "ReadResult::kOk" and so on, for messages.
const char* ReadResultName(ReadResult result);

// GoogleTest prints a reader result by its name (found by argument-dependent
// lookup).
inline void PrintTo(ReadResult result, std::ostream* out) { *out << ReadResultName(result); }

}  // namespace declfit

namespace declfit::oracles {

using Bytes = std::span<const std::uint8_t>;

// `text` written `times` times over: long files for the reader's tests.
inline std::string Repeat(std::string_view text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(times > 0 ? times : 0));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Text for a message: printable ASCII as it is, other bytes as \xNN, cut
// after 200 bytes.
std::string Printable(std::string_view text);

// The verdict of a fuzz target on one input: an empty `error` passes; any
// other is printed to standard error and ends the run with abort(), which
// libFuzzer reports and keeps the input of.
int FuzzVerdict(const std::string& error);

// One call of ReadDataFile on `file` held in memory, and what it printed.
struct ReaderRun {
  ReadResult result = ReadResult::kOk;
  DataSeries series;
  std::string printed;
};
ReaderRun RunReader(std::string_view file, int maxCapacity = kMaxCapacity);

// One call of ReadDataPoints on `file` held in memory, what it handed back
// and what it printed.
struct QuietReaderRun {
  ReadResult result = ReadResult::kOk;
  DataSeries series;
  ImproperRecords improper;
  std::string printed;
};
QuietReaderRun RunQuietReader(std::string_view file, int maxCapacity = kMaxCapacity);

// The data file reader: ReadDataFile must give the reference's result, the
// same points bit for bit, a capacity of the next multiple of 200 above the
// point count, and print exactly the warnings (or the bail-out lines) that the
// reference's improper record numbers call for.
//
// The first byte of `input` chooses how the rest is read; the layout lets a
// fuzzer reach what small inputs alone never would:
//   byte0 % 4 == 1  a lowered capacity limit of 200, 400, 600 or 800 entries
//                   (by (byte0 / 4) % 4): ReadDataFile must fail with
//                   ReadResult::kNoMemory, print nothing and store nothing, exactly
//                   when the reference's point count reaches the limit;
//   byte0 % 4 == 2  the file starts with about 64 KiB of proper lines, cut to
//                   a length chosen by the next two bytes, so that the rest of
//                   the input meets the point where the reader fetches its
//                   second block;
//   byte0 % 4 == 3  the same, but the rest starts within 32 bytes (chosen by
//                   the next byte) of the end of the first block, so that its
//                   first bytes are the first ones fetched in a second read;
//   byte0 % 4 == 0  the rest is the file as it is.
std::string CheckDataFileReader(Bytes input);

// The number scanner on the bytes of `input`: ScanNumber must accept exactly
// the reference's token (and leave its output alone when there is none), with
// the value that strtod gives for the token's text, and ScanRecord must judge
// the bytes as a record as the reference does. When `input` holds at
// least 8 bytes, their bits as a double, if finite, are also written with
// "%.17g" (which must read back to the same bits) and with "%.*e" at a
// precision chosen by the ninth byte (which must read as strtod reads it).
std::string CheckNumberScanner(Bytes input);

// The model number of `input` as a command-line argument (up to its first
// NUL): ParseModelNumber must agree with the reference and with strtoll
// clamped to 32 bits.
std::string CheckModelNumber(Bytes input);

}  // namespace declfit::oracles
