#include "declfit/reference/oracles.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "declfit/datafile/data_file.h"
#include "declfit/datafile/number_syntax.h"
#include "declfit/programs/declfit/command_line.h"
#include "declfit/reference/hex_float.h"
#include "declfit/reference/reference_reader.h"

namespace declfit {

const char* ReadResultName(ReadResult result) {
  switch (result) {
    case ReadResult::kOk:
      return "ReadResult::kOk";
    case ReadResult::kBailOut:
      return "ReadResult::kBailOut";
    case ReadResult::kFailed:
      return "ReadResult::kFailed";
    case ReadResult::kNoMemory:
      return "ReadResult::kNoMemory";
  }
  return "a ReadResult out of range";
}

}  // namespace declfit

namespace declfit::oracles {
namespace {

// The padded modes put the rest of the input around the end of the reader's
// first block (kReadBlockSize), within these distances of it.
constexpr std::size_t kPadSpread = 2048;
constexpr std::size_t kBlockEndSpread = 32;
// The padding is made of long proper lines, so that it costs few records.
constexpr std::size_t kPadLineLength = 1000;

using testing::Bits;
using testing::HexFloat;

// Strictly the same bits: the reader and the scanner must store exactly what
// the reference does, NaN sign included (they never make a NaN).
bool SameBits(double a, double b) { return Bits(a) == Bits(b); }

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

// Runs `body` with file descriptor 1 sent to an in-memory file and returns
// what it printed. One file serves every call and is emptied after each.
template <typename Body>
std::string CaptureStdout(Body body) {
  static const int sink = memfd_create("captured-stdout", 0);
  if (sink < 0) Fail("memfd_create");
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  if (saved < 0 || dup2(sink, STDOUT_FILENO) < 0) Fail("dup");
  body();
  std::fflush(stdout);
  const off_t size = lseek(sink, 0, SEEK_CUR);
  std::string printed(static_cast<std::size_t>(size), '\0');
  if (size < 0 || pread(sink, printed.data(), printed.size(), 0) != size) Fail("pread");
  if (ftruncate(sink, 0) != 0 || lseek(sink, 0, SEEK_SET) != 0) Fail("ftruncate");
  if (dup2(saved, STDOUT_FILENO) < 0) Fail("dup2");
  close(saved);
  return printed;
}

// The bytes of an in-memory file for `file`: fmemopen refuses a size of 0, and
// a lone Ctrl-Z is the same empty file.
std::string StreamBytes(std::string_view file) {
  return file.empty() ? std::string(1, '\x1a') : std::string(file);
}

// A stream that reads `bytes`, which must outlive it.
FilePtr OpenBytes(std::string& bytes) {
  FilePtr handle(fmemopen(bytes.data(), bytes.size(), "r"));
  if (!handle) Fail("fmemopen");
  return handle;
}

std::string Warning(int lineNo) {
  return "Warning: improper line " + std::to_string(lineNo) + "\n";
}

// The reader's result for the reference's outcome.
ReadResult ExpectedResult(const reference::ReaderOutcome& outcome) {
  return outcome.result == 0 ? ReadResult::kOk : ReadResult::kBailOut;
}

// What the reader prints for the reference's outcome.
std::string ExpectedPrint(const reference::ReaderOutcome& outcome) {
  if (ExpectedResult(outcome) != ReadResult::kBailOut) {
    std::string text;
    for (const int lineNo : outcome.badLines) text += Warning(lineNo);
    return text;
  }
  std::string text =
      "Maximum number of warnings reached (500).  Bailing out...\n"
      "First ten warnings printed below:\n";
  for (int i = 0; i < kBailOutWarnings; ++i) text += Warning(outcome.badLines[i]);
  return text;
}

// The scan of [first, last) by ScanNumber against the reference.
std::string CheckScan(const char* first, const char* last) {
  const std::string_view text(first, static_cast<std::size_t>(last - first));
  // A signalling NaN that no scan produces: a rejected text must leave it.
  constexpr std::uint64_t kUntouched = 0x7ff4'dead'beef'0001;
  double value = std::bit_cast<double>(kUntouched);
  const char* const end = ScanNumber(first, last, &value);
  const std::size_t length = reference::NumberLength(text);
  if (length == 0) {
    if (end != nullptr) return "ScanNumber accepted " + Printable(text) + ", which holds no number";
    if (Bits(value) != kUntouched) {
      return "ScanNumber rejected " + Printable(text) + " but changed its output";
    }
    return {};
  }
  if (end == nullptr) return "ScanNumber rejected " + Printable(text);
  if (end != first + length) {
    return "ScanNumber took " + std::to_string(end - first) + " characters of " +
           Printable(text) + ", the number has " + std::to_string(length);
  }
  const double expected = reference::NumberValue(text.substr(0, length));
  if (!SameBits(value, expected)) {
    return "ScanNumber read " + Printable(text.substr(0, length)) + " as " + HexFloat(value) +
           ", strtod as " + HexFloat(expected);
  }
  return {};
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out = "'";
  for (const char c : text.substr(0, 200)) {
    if (c >= ' ' && c <= '~' && c != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      out += escaped;
    }
  }
  return out + (text.size() > 200 ? "'..." : "'");
}

int FuzzVerdict(const std::string& error) {
  if (error.empty()) return 0;
  std::fprintf(stderr, "%s\n", error.c_str());
  std::abort();
}

ReaderRun RunReader(std::string_view file, int maxCapacity) {
  std::string stream = StreamBytes(file);
  FilePtr handle = OpenBytes(stream);
  ReaderRun run;
  run.printed = CaptureStdout(
      [&] { run.result = ReadDataFile(std::move(handle), run.series, maxCapacity); });
  return run;
}

QuietReaderRun RunQuietReader(std::string_view file, int maxCapacity) {
  std::string stream = StreamBytes(file);
  FilePtr handle = OpenBytes(stream);
  QuietReaderRun run;
  run.printed = CaptureStdout([&] {
    run.result = ReadDataPoints(std::move(handle), run.series, run.improper, maxCapacity);
  });
  return run;
}

std::string CheckDataFileReader(Bytes input) {
  if (input.empty()) return {};
  const std::uint8_t mode = input[0];
  Bytes rest = input.subspan(1);
  int maxCapacity = kMaxCapacity;
  std::string file;
  if (mode % 4 == 1) {
    maxCapacity = kGrowthStep * (1 + (mode / 4) % 4);
  } else {
    std::size_t padLength = 0;
    if (mode % 4 == 2 && rest.size() >= 2) {
      padLength = kReadBlockSize - kPadSpread / 2 + (rest[0] | rest[1] << 8) % kPadSpread;
      rest = rest.subspan(2);
    } else if (mode % 4 == 3 && !rest.empty()) {
      padLength = kReadBlockSize - 1 - rest[0] % kBlockEndSpread;
      rest = rest.subspan(1);
    }
    while (file.size() < padLength) file += "0 0" + std::string(kPadLineLength - 4, ' ') + "\n";
    file.resize(padLength);
  }
  file.append(reinterpret_cast<const char*>(rest.data()), rest.size());

  const auto [result, series, printed] = RunReader(file, maxCapacity);

  const reference::ReaderOutcome expected = reference::ReadDataFile(file);
  const int npts = static_cast<int>(expected.t.size());
  // Growth is tried at the top of every pass, the one after the last point
  // included, so the limit is met exactly when the count reaches it.
  const bool noMemory = npts >= maxCapacity;
  const ReadResult expectedResult = noMemory ? ReadResult::kNoMemory : ExpectedResult(expected);
  if (result != expectedResult) {
    return std::string("ReadDataFile returned ") + ReadResultName(result) + ", expected " +
           ReadResultName(expectedResult);
  }
  const std::string expectedPrint = noMemory ? std::string() : ExpectedPrint(expected);
  if (printed != expectedPrint) {
    return "ReadDataFile printed " + Printable(printed) + ", expected " + Printable(expectedPrint);
  }
  if (result != ReadResult::kOk) {
    if (series.t || series.q || series.npts != 0 || series.capacity != 0) {
      return std::string("ReadDataFile handed points back with result ") + ReadResultName(result);
    }
    return {};
  }
  if (series.npts != npts) {
    return "ReadDataFile read " + std::to_string(series.npts) + " points, expected " +
           std::to_string(npts);
  }
  const int capacity = (npts / kGrowthStep + 1) * kGrowthStep;
  if (series.capacity != capacity) {
    return "capacity " + std::to_string(series.capacity) + " for " + std::to_string(npts) +
           " points, expected " + std::to_string(capacity);
  }
  for (int i = 0; i < npts; ++i) {
    if (!SameBits(series.t[i], expected.t[i]) || !SameBits(series.q[i], expected.q[i])) {
      return "point " + std::to_string(i) + " is (" + HexFloat(series.t[i]) + ", " +
             HexFloat(series.q[i]) + "), expected (" + HexFloat(expected.t[i]) + ", " +
             HexFloat(expected.q[i]) + ")";
    }
  }
  return {};
}

std::string CheckNumberScanner(Bytes input) {
  const char* const first = reinterpret_cast<const char*>(input.data());
  const char* const last = first + input.size();
  if (std::string error = CheckScan(first, last); !error.empty()) return error;

  const std::string_view record(first, input.size());
  double t = 0.0;
  double q = 0.0;
  double expectedT = 0.0;
  double expectedQ = 0.0;
  const bool proper = ScanRecord(first, last, &t, &q);
  if (proper != reference::ScanRecord(record.substr(0, record.find('\0')), &expectedT, &expectedQ) ||
      (proper && (!SameBits(t, expectedT) || !SameBits(q, expectedQ)))) {
    return "ScanRecord on " + Printable(record) + " gives " + (proper ? "" : "no ") + "point (" +
           HexFloat(t) + ", " + HexFloat(q) + ")";
  }
  if (input.size() < sizeof(double)) return {};

  double value;
  std::memcpy(&value, input.data(), sizeof value);
  if (!std::isfinite(value)) return {};
  char text[80];
  // "%.17g" names every finite double uniquely: it must read back exactly.
  int length = std::snprintf(text, sizeof text, "%.17g", value);
  double back = 0.0;
  if (ScanNumber(text, text + length, &back) != text + length || !SameBits(back, value)) {
    return "the %.17g text " + Printable({text, static_cast<std::size_t>(length)}) + " of " +
           HexFloat(value) + " reads back as " + HexFloat(back);
  }
  const int precision = input.size() > sizeof value ? input[sizeof value] % 40 : 0;
  length = std::snprintf(text, sizeof text, "%.*e", precision, value);
  return CheckScan(text, text + length);
}

std::string CheckModelNumber(Bytes input) {
  const std::string text(reinterpret_cast<const char*>(input.data()), input.size());
  const int got = ParseModelNumber(text.c_str());
  const int expected = reference::ParseModelNumber(text);
  const long long wide = std::strtoll(text.c_str(), nullptr, 10);
  const int viaStrtoll = static_cast<int>(std::clamp<long long>(
      wide, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  if (got != expected || got != viaStrtoll) {
    return "ParseModelNumber(" + Printable(text.c_str()) + ") is " + std::to_string(got) +
           ", the reference gives " + std::to_string(expected) + ", strtoll " +
           std::to_string(viaStrtoll);
  }
  return {};
}

}  // namespace declfit::oracles
