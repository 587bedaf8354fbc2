// The data file reader: bytes to records, records to points, the warnings
// about improper records and the bail-out after too many of them.
//
// The format, in the order its rules apply:
//  - each CR LF pair is read as LF; the first Ctrl-Z byte (26) ends the file;
//    every other byte is an ordinary character;
//  - a record is the characters up to and including the next LF, but never
//    more than 1023 characters, so a longer line takes several records;
//    records are numbered from 1, and warnings carry record numbers;
//  - a NUL character ends the part of a record that is looked at;
//  - a proper record is white space, a number, white space, a second number,
//    then anything (datafile/number_syntax.h); every other record is improper.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

namespace declfit {

inline constexpr int kMaxRecordLength = 1023;  // characters, the LF included
inline constexpr std::size_t kReadBlockSize = 64 * 1024;  // bytes fetched per read
inline constexpr int kGrowthStep = 200;        // entries added to t and q at a time
inline constexpr int kMaxWarnings = 500;       // the 501st improper record ends the run
inline constexpr int kBailOutWarnings = 10;    // warnings printed on the bail-out
// The largest capacity that a signed 32-bit count reaches in steps of 200.
inline constexpr int kMaxCapacity =
    std::numeric_limits<int>::max() / kGrowthStep * kGrowthStep;

// Results of ReadDataPoints and ReadDataFile.
enum class ReadResult {
  kOk,        // end of file
  kBailOut,   // more than 500 improper records
  kFailed,    // the file could not be read
  kNoMemory,  // an array could not grow
};

struct FreeDeleter {
  void operator()(void* p) const noexcept { std::free(p); }
};
struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using DoubleArray = std::unique_ptr<double[], FreeDeleter>;
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The data series: entry i of t and q is the i-th proper record of the file.
// Both arrays hold `capacity` entries, a multiple of 200 greater than npts.
struct DataSeries {
  DoubleArray t;
  DoubleArray q;
  int npts = 0;
  int capacity = 0;
};

// Records are counted in 64 bits: the points stop short of 2^31
// (kMaxCapacity), but up to 500 improper records come on top of them, so on a
// machine with the memory for that many points a record number can pass
// INT_MAX.
using RecordNumber = std::int64_t;
using RecordNumberArray = std::unique_ptr<RecordNumber[], FreeDeleter>;

// The record numbers of the improper records, in file order.
struct ImproperRecords {
  RecordNumberArray lines;
  int count = 0;  // at most kMaxWarnings + 1
};

// Reads the whole of `file`, which it takes over and closes on every outcome,
// and prints nothing: the caller decides where the warnings go.
//  - kOk: `series` holds the points and `improper` the record number of every
//    improper record.
//  - kBailOut: the reader stopped at the 501st improper record; `series` is
//    empty and `improper` holds the first 501 record numbers.
//  - kFailed, kNoMemory: as for ReadDataFile; both are empty.
ReadResult ReadDataPoints(FilePtr file, DataSeries& series, ImproperRecords& improper,
                          int maxCapacity = kMaxCapacity);

// ReadDataPoints, then declfit's warnings on standard output.
//  - kOk: `series` holds the points; one "Warning: improper line N" has been
//    printed per improper record, in file order, after the file was closed.
//  - kBailOut: at the 501st improper record the reader stopped, printed the
//    two bail-out lines and the first ten warnings, and released everything;
//    `series` is empty.
//  - kFailed, kNoMemory: reading failed, or t, q or the list of improper
//    records could not grow (or t and q would pass maxCapacity entries);
//    nothing is printed and `series` is empty.
ReadResult ReadDataFile(FilePtr file, DataSeries& series, int maxCapacity = kMaxCapacity);

}  // namespace declfit
