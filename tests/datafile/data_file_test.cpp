#include "declfit/datafile/data_file.h"

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "support/bits.h"
#include "declfit/reference/oracles.h"

namespace declfit {
namespace {

using oracles::Repeat;

using oracles::ReaderRun;

ReaderRun ReadBytes(std::string_view bytes, int maxCapacity = kMaxCapacity) {
  return oracles::RunReader(bytes, maxCapacity);
}

struct Point {
  double t;
  double q;
};

struct FileCase {
  const char* name;
  std::string bytes;
  std::vector<Point> points;
  std::string warnings;  // what the reader prints
};

std::string Warnings(std::vector<int> lines) {
  std::string out;
  for (int line : lines) out += "Warning: improper line " + std::to_string(line) + "\n";
  return out;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<FileCase> FileCases() {
  const std::string line1022 = "1 2" + std::string(1019, ' ');  // 1022 characters
  const std::string line1023 = "1 2" + std::string(1020, ' ');  // 1023 characters
  return {
      // Line ends: LF, CR LF and none give the same points and record numbers.
      {"LF", "1 2\nx\n3 4\n", {{1, 2}, {3, 4}}, Warnings({2})},
      {"CR LF", "1 2\r\nx\r\n3 4\r\n", {{1, 2}, {3, 4}}, Warnings({2})},
      {"no final LF", "1 2\nx\n3 4", {{1, 2}, {3, 4}}, Warnings({2})},
      // A lone CR is an ordinary character (and white space to the scanner).
      {"lone CR", "1\r2\rx\n", {{1, 2}}, ""},
      {"CR only", "\r\r\r", {}, Warnings({1})},
      // Ctrl-Z ends the file: nothing after it is read or warned about.
      {"Ctrl-Z", "1 2\n\x1a" "bad\n3 4\n", {{1, 2}}, ""},
      {"Ctrl-Z first", "\x1a" "1 2\n", {}, ""},
      {"Ctrl-Z mid-line", "1 2\n3 4\x1a" "5\n", {{1, 2}, {3, 4}}, ""},
      // Records hold at most 1023 characters, the LF included.
      {"1022 characters and LF", line1022 + "\nx\n", {{1, 2}}, Warnings({2})},
      {"1022 characters and CR LF", line1022 + "\r\nx\n", {{1, 2}}, Warnings({2})},
      {"1023 characters and LF", line1023 + "\nx\n", {{1, 2}}, Warnings({2, 3})},
      {"1023 characters and CR LF", line1023 + "\r\nx\n", {{1, 2}}, Warnings({2, 3})},
      {"1023 characters at the end", line1023, {{1, 2}}, ""},
      {"long line continues as records", std::string(1023, ' ') + "5 6\n7 8\n", {{5, 6}, {7, 8}},
       Warnings({1})},
      {"long line cut inside a number", std::string(1021, ' ') + "12 3\n", {}, Warnings({1, 2})},
      // Values are stored as read.
      {"range", "1e999 1\n-1e999 1\n1e-999 1\n", {{kInf, 1}, {-kInf, 1}, {0, 1}}, ""},
      {"NUL ends the scanned part", std::string("1\0 2\n3 4\0x\n", 11), {{3, 4}}, Warnings({1})},
      {"bytes above 127", "1 2 \xff\xfe\n\x80\n", {{1, 2}}, Warnings({2})},
      {"empty", "", {}, ""},
  };
}

TEST(ReadDataFile, Table) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.name);
    const ReaderRun outcome = ReadBytes(c.bytes);
    EXPECT_EQ(outcome.result, ReadResult::kOk);
    EXPECT_EQ(outcome.printed, c.warnings);
    ASSERT_EQ(static_cast<std::size_t>(outcome.series.npts), c.points.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_SAME_BITS(c.points[i].t, outcome.series.t[i]) << "point " << i;
      EXPECT_SAME_BITS(c.points[i].q, outcome.series.q[i]) << "point " << i;
    }
    EXPECT_GE(outcome.series.capacity, 200);
    EXPECT_GT(outcome.series.capacity, outcome.series.npts);
  }
}

// The arrays grow by 200 at the top of every pass, the last one included.
TEST(ReadDataFile, CapacityGrowsInStepsOf200) {
  struct Row {
    int points;
    int capacity;
  };
  for (const Row row : {Row{0, 200}, Row{199, 200}, Row{200, 400}, Row{201, 400}, Row{1000, 1200}}) {
    SCOPED_TRACE(row.points);
    const ReaderRun outcome = ReadBytes(Repeat("1 2\n", row.points));
    EXPECT_EQ(outcome.result, ReadResult::kOk);
    EXPECT_EQ(outcome.series.npts, row.points);
    EXPECT_EQ(outcome.series.capacity, row.capacity);
  }
}

// Points stay in file order across growth and across the reader's blocks.
TEST(ReadDataFile, KeepsFileOrderAcrossBlocks) {
  std::string bytes;
  const int count = 30000;  // several blocks of input
  for (int i = 0; i < count; ++i) bytes += std::to_string(i) + " " + std::to_string(-i) + "\r\n";
  const ReaderRun outcome = ReadBytes(bytes);
  ASSERT_EQ(outcome.series.npts, count);
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(outcome.series.t[i], i);
    ASSERT_EQ(outcome.series.q[i], -i);
  }
}

// A record boundary or a CR LF pair can fall on the boundary of a block.
TEST(ReadDataFile, RecordsAcrossBlockBoundaries) {
  for (int shift = 0; shift < 8; ++shift) {
    SCOPED_TRACE(shift);
    std::string bytes(shift, '\n');
    std::string expected;
    int lines = shift;
    while (bytes.size() < 200 * 1024) {
      bytes += "12.5 7\r\n";
      ++lines;
    }
    const ReaderRun outcome = ReadBytes(bytes);
    std::vector<int> blank;
    for (int i = 1; i <= shift; ++i) blank.push_back(i);
    EXPECT_EQ(outcome.printed, Warnings(blank));
    EXPECT_EQ(outcome.series.npts, lines - shift);
  }
}

TEST(ReadDataFile, FiveHundredImproperRecordsAreWarnings) {
  const ReaderRun outcome = ReadBytes(Repeat("x\n1 2\n", 500));
  EXPECT_EQ(outcome.result, ReadResult::kOk);
  std::vector<int> lines;
  for (int i = 0; i < 500; ++i) lines.push_back(2 * i + 1);
  EXPECT_EQ(outcome.printed, Warnings(lines));
  EXPECT_EQ(outcome.series.npts, 500);
}

TEST(ReadDataFile, BailsOutAtThe501stImproperRecord) {
  // Improper records at 2, 4, 6, ...; the text after the 501st is never read.
  const std::string bytes = Repeat("1 2\nbad\n", 501) + "unreadable\n";
  const ReaderRun outcome = ReadBytes(bytes);
  EXPECT_EQ(outcome.result, ReadResult::kBailOut);
  EXPECT_EQ(outcome.printed,
            "Maximum number of warnings reached (500).  Bailing out...\n"
            "First ten warnings printed below:\n" +
                Warnings({2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
  EXPECT_EQ(outcome.series.t, nullptr);
  EXPECT_EQ(outcome.series.capacity, 0);
}

// The count of points is bounded: growing past the limit fails like an
// allocation that fails, and nothing is handed back.
TEST(ReadDataFile, GrowthPastTheLimitIsOutOfMemory) {
  EXPECT_EQ(ReadBytes(Repeat("1 2\n", 399), 400).result, ReadResult::kOk);
  const ReaderRun outcome = ReadBytes(Repeat("1 2\n", 400), 400);
  EXPECT_EQ(outcome.result, ReadResult::kNoMemory);
  EXPECT_EQ(outcome.printed, "");
  EXPECT_EQ(outcome.series.t, nullptr);
}

// The quiet reader hands the improper record numbers back, in file order and
// in 64 bits, and prints nothing: its caller decides where warnings go.
TEST(ReadDataPoints, HandsBackTheImproperRecordsAndPrintsNothing) {
  static_assert(std::is_same_v<RecordNumber, std::int64_t>);
  struct Row {
    const char* name;
    std::string bytes;
    int maxCapacity;
    ReadResult result;
    int npts;
    std::vector<RecordNumber> lines;
  };
  std::vector<RecordNumber> bailOutLines;
  for (int i = 1; i <= kMaxWarnings + 1; ++i) bailOutLines.push_back(2 * i);
  const Row rows[] = {
      {"proper and improper", "x\n1 2\n\ny\n3 4\n", kMaxCapacity, ReadResult::kOk, 2, {1, 3, 4}},
      {"no improper record", "1 2\n3 4", kMaxCapacity, ReadResult::kOk, 2, {}},
      // All 501 numbers, where the printed bail-out shows ten.
      {"bail-out", Repeat("1 2\nbad\n", 501) + "unread\n", kMaxCapacity, ReadResult::kBailOut, 0,
       bailOutLines},
      {"no memory", Repeat("x\n", 3) + Repeat("1 2\n", 200), 200, ReadResult::kNoMemory, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const oracles::QuietReaderRun run = oracles::RunQuietReader(row.bytes, row.maxCapacity);
    EXPECT_EQ(run.result, row.result);
    EXPECT_EQ(run.printed, "");
    EXPECT_EQ(run.series.npts, row.npts);
    ASSERT_EQ(static_cast<std::size_t>(run.improper.count), row.lines.size());
    for (std::size_t i = 0; i < row.lines.size(); ++i) {
      EXPECT_EQ(run.improper.lines[i], row.lines[i]) << "improper record " << i;
    }
  }
}

}  // namespace
}  // namespace declfit
