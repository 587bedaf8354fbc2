/*
 * Checks the text forms the command line writes. AppendNumber gives a finite double's shortest
 * text that reads back to the same bits, and nothing for NaN or infinity. RowWriter, built from a
 * format and its column names, gives a Header written once before the rows, which is empty except
 * for CSV, and AppendRow appends one row of Cells to a string the caller owns. The cells format is
 * read back by ReadCellRow.
 */
#include "declfit/cli/row_writer.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/bits.h"

namespace declfit::cli {
namespace {

// Exponent form is used where it is shorter: 1e300 becomes 1e+300, not 301 digits. -0.0 keeps its
// sign.
TEST(AppendNumber, ShortestTextThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.1, "0.1"},       {1166.0, "1166"},   {-0.0, "-0"},       {1e300, "1e+300"},
      {5e-324, "5e-324"}, {0.30000000000000004, "0.30000000000000004"},
      {1e21, "1e+21"},          {123456.5, "123456.5"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendNumber(out, c.value);
    EXPECT_EQ(out, c.text);
  }
  std::string none;
  AppendNumber(none, std::numeric_limits<double>::quiet_NaN());
  AppendNumber(none, -std::numeric_limits<double>::infinity());
  // Calls append, and two calls with no number text leave the string empty.
  EXPECT_EQ(none, "");

  // Random doubles of every magnitude read back to the same bits.
  std::mt19937_64 rng(42);
  for (int i = 0; i < 100000; ++i) {
    // Reinterpreting random 64-bit words reaches every exponent, the subnormals and both signs;
    // comparing bits below also tells -0 from 0.
    const double v = std::bit_cast<double>(rng());
    if (!std::isfinite(v)) continue;
    std::string text;
    AppendNumber(text, v);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // ASSERT stops at the first mismatch and prints its text rather than reporting up to 100000
    // failures.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << text;
  }
}

TEST(RowWriter, CsvQuotesOnlyWhatNeedsIt) {
  const RowWriter writer(OutputFormat::kCsv, {"well", "note", "q0", "n", "none"});
  EXPECT_EQ(writer.Header(), "well,note,q0,n,none\n");
  std::string out;
  const Cell cells[] = {Cell::Text("A, \"north\""), Cell::Text("two\nlines"), Cell::Number(1.5),
                        Cell::Integer(-7), Cell::Number(std::nan(""))};
  writer.AppendRow(out, cells);
  // Trace: A, "north" is wrapped in quotes with each inner quote doubled, giving "A, ""north""".
  // The LF stays inside its quoted field, 1.5 and -7 are bare, and the NaN number becomes an empty
  // field.
  EXPECT_EQ(out, "\"A, \"\"north\"\"\",\"two\nlines\",1.5,-7,\n");
}

// A lone CR ends a record for many CSV readers, so a field holding one is
// quoted even with no comma, quote or LF beside it.
TEST(RowWriter, CsvQuotesABareCarriageReturn) {
  const RowWriter writer(OutputFormat::kCsv, {"well"});
  std::string out;
  const Cell cells[] = {Cell::Text("A\rB")};
  writer.AppendRow(out, cells);
  EXPECT_EQ(out, "\"A\rB\"\n");
}

TEST(RowWriter, JsonLinesEscapeAndKeepEveryIdentifier) {
  const RowWriter writer(OutputFormat::kJsonLines, {"well", "q0", "se", "n"});
  EXPECT_EQ(writer.Header(), "");
  struct Case {
    const char* name;
    std::string id;
    std::string json;  // how the id is written
  };
  const Case cases[] = {
      {"quote, backslash, control", "a\"b\\c\td\x01", R"("a\"b\\c\u0009d\u0001")"},
      {"UTF-8 passes", "Gullfaks \xC3\x98st \xE2\x82\xAC \xF0\x9F\x9B\xA2", "\"Gullfaks \xC3\x98st \xE2\x82\xAC \xF0\x9F\x9B\xA2\""},
      {"Latin-1 byte", "S\xF8r", R"("S\u00f8r")"},
      {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", R"("\u00c0\u00af\u00ed\u00a0\u0080")"},
      {"cut sequence at the end", "x\xE2\x82", R"("x\u00e2\u0082")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    // Empty writes null; only the text cell differs between cases.
    const Cell cells[] = {Cell::Text(c.id), Cell::Number(0.25), Cell::Empty(), Cell::Integer(3)};
    writer.AppendRow(out, cells);
    EXPECT_EQ(out, "{\"well\":" + c.json + ",\"q0\":0.25,\"se\":null,\"n\":3}\n");
  }
}

// The cells format gives back every cell as it was written: its kind, the
// bytes of its text (NUL and all), the bits of its number (-0, NaN, the
// largest and smallest doubles) and its integer; rows keep their order.
TEST(RowWriter, CellsFormatGivesBackEveryCellAsWritten) {
  const RowWriter writer(OutputFormat::kCells, {"a", "b", "c", "d"});
  EXPECT_EQ(writer.Header(), "");
  // The explicit length keeps the NUL and the bytes after it, which a C-string constructor would
  // cut off.
  const std::string text("x\0,\"\n\xFF", 6);
  const std::vector<std::vector<Cell>> rows = {
      {Cell::Text(text), Cell::Number(-0.0), Cell::Empty(), Cell::Integer(-1)},
      {Cell::Text(""), Cell::Number(std::numeric_limits<double>::quiet_NaN()),
       Cell::Number(std::numeric_limits<double>::denorm_min()), Cell::Integer(INT64_MAX)},
      {Cell::Empty(), Cell::Number(std::numeric_limits<double>::max()), Cell::Text("ok"), Cell::Empty()},
  };
  std::string out;
  for (const auto& row : rows) writer.AppendRow(out, row);
  // ReadCellRow consumes from this view, so successive calls give the rows in written order.
  std::string_view in = out;
  std::vector<Cell> cells;
  for (const auto& row : rows) {
    ASSERT_TRUE(ReadCellRow(in, cells));
    // The size matches on every row, so ReadCellRow replaces the vector's contents rather than
    // adding to them.
    ASSERT_EQ(cells.size(), row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(cells[i].kind, row[i].kind);
      EXPECT_EQ(cells[i].text, row[i].text);
      // Bit comparison makes NaN equal to itself and keeps -0 apart from 0.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(cells[i].number), std::bit_cast<std::uint64_t>(row[i].number));
      EXPECT_EQ(cells[i].integer, row[i].integer);
    }
  }
  EXPECT_FALSE(ReadCellRow(in, cells));
  EXPECT_TRUE(cells.empty());
}

}  // namespace
}  // namespace declfit::cli
