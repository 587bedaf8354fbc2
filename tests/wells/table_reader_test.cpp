#include "declfit/wells/table_reader.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/reference/oracles.h"
#include "declfit/reference/reference_table.h"
#include "declfit/reference/table_oracles.h"

namespace declfit::wells {
namespace {

using oracles::Repeat;
using oracles::RunTableReader;
using oracles::TableDifference;
using reference::TableCell;
using reference::TableOutcome;
using reference::TableRow;

TableCell U(std::string text) { return {std::move(text), false}; }
TableCell Q(std::string text) { return {std::move(text), true}; }

struct ReaderCase {
  const char* name;
  std::string bytes;
  char delimiter;
  std::vector<TableRow> rows;
  std::string error;  // empty: the input is read to its end
};

const char kNotClosed[] = ": quoted field not closed";

std::vector<ReaderCase> ReaderCases() {
  using namespace std::string_literals;
  return {
      // Quoting.
      {"plain", "a,b,c\n1,2,3\n", ',', {{1, {U("a"), U("b"), U("c")}}, {2, {U("1"), U("2"), U("3")}}}, ""},
      {"quoted delimiter", "\"a,b\",c\n", ',', {{1, {Q("a,b"), U("c")}}}, ""},
      {"doubled quote", "\"say \"\"hi\"\"\",x", ',', {{1, {Q("say \"hi\""), U("x")}}}, ""},
      {"only a doubled quote", "\"\"\"\"", ',', {{1, {Q("\"")}}}, ""},
      {"empty quoted fields", "\"\",\"\"\n", ',', {{1, {Q(""), Q("")}}}, ""},
      {"quoted line ends", "\"a\nb\",c\n\"d\r\ne\"\r\nf", ',',
       {{1, {Q("a\nb"), U("c")}}, {3, {Q("d\r\ne")}}, {5, {U("f")}}}, ""},
      {"quote inside an unquoted field", "a\"b,c\"\n", ',', {{1, {U("a\"b"), U("c\"")}}}, ""},
      {"white space before a quote", " \"a,b\"", ',', {{1, {U(" \"a"), U("b\"")}}}, ""},
      {"text after the closing quote", "\"ab\"cd,e", ',', {{1, {Q("abcd"), U("e")}}}, ""},
      {"a quote after the closing quote", "\"ab\"c\"d,e\"", ',', {{1, {Q("abc\"d"), U("e\"")}}}, ""},
      {"closing quote, then CR LF", "\"a\"\r\nb", ',', {{1, {Q("a")}}, {2, {U("b")}}}, ""},
      {"CR closed inside quotes", "\"a\r\"\nb", ',', {{1, {Q("a\r")}}, {3, {U("b")}}}, ""},
      {"CR after the closing quote ends the record", "\"a\"\rb\n", ',', {{1, {Q("a")}}, {2, {U("b")}}}, ""},
      {"lone CR inside quotes is a line", "\"a\rb\"\rc", ',', {{1, {Q("a\rb")}}, {3, {U("c")}}}, ""},
      {"CR LF inside quotes is one line", "\"a\r\nb\"\rc", ',', {{1, {Q("a\r\nb")}}, {3, {U("c")}}}, ""},
      {"LF CR inside quotes is two lines", "\"a\n\rb\"\rc", ',', {{1, {Q("a\n\rb")}}, {4, {U("c")}}}, ""},
      // Delimiters: any byte but '"', CR and LF.
      {"semicolon", "a;\"b;c\",d\n", ';', {{1, {U("a"), Q("b;c,d")}}}, ""},
      {"tab", "a\tb c\t\n", '\t', {{1, {U("a"), U("b c"), U("")}}}, ""},
      {"brace", "x}\"y}\"}z,w", '}', {{1, {U("x"), Q("y}"), U("z,w")}}}, ""},
      {"space", "a b  c", ' ', {{1, {U("a"), U("b"), U(""), U("c")}}}, ""},
      {"byte above 127", "a\xff" "b\n", '\xff', {{1, {U("a"), U("b")}}}, ""},
      {"NUL", "a\0b\n"s, '\0', {{1, {U("a"), U("b")}}}, ""},
      {"a double quote is refused", "a\n", '"', {}, "the delimiter cannot be a double quote, CR or LF"},
      {"CR is refused", "a\n", '\r', {}, "the delimiter cannot be a double quote, CR or LF"},
      {"LF is refused", "a\n", '\n', {}, "the delimiter cannot be a double quote, CR or LF"},
      // Line ends.
      {"CR LF", "a,b\r\nc\r\n", ',', {{1, {U("a"), U("b")}}, {2, {U("c")}}}, ""},
      {"lone CR ends a line", "a\rb,c\r\n", ',', {{1, {U("a")}}, {2, {U("b"), U("c")}}}, ""},
      {"CR-only line ends (old Mac files)", "w,t\rA,1\rB,2\r", ',',
       {{1, {U("w"), U("t")}}, {2, {U("A"), U("1")}}, {3, {U("B"), U("2")}}}, ""},
      {"CR at the end of the input", "a\r", ',', {{1, {U("a")}}}, ""},
      {"CR before CR LF: two empty lines", "\r\r\na", ',', {{3, {U("a")}}}, ""},
      {"CR before a delimiter", "a\r,b", ',', {{1, {U("a")}}, {2, {U(""), U("b")}}}, ""},
      {"LF CR is two line ends", "a\n\rb", ',', {{1, {U("a")}}, {3, {U("b")}}}, ""},
      {"no line end at the end", "a\nb", ',', {{1, {U("a")}}, {2, {U("b")}}}, ""},
      {"NUL is ordinary", "a\0b,\0\n"s, ',', {{1, {U("a\0b"s), U("\0"s)}}}, ""},
      // Empty lines give no record but count; white space and delimiters do not make a line empty.
      {"empty lines", "\n\na\n\r\n\nb\n\n", ',', {{3, {U("a")}}, {6, {U("b")}}}, ""},
      {"only empty lines", "\n\r\n\n\r", ',', {}, ""},
      {"empty input", "", ',', {}, ""},
      {"line of white space", " \n\t", ',', {{1, {U(" ")}}, {2, {U("\t")}}}, ""},
      {"line of delimiters", ",\n,,", ',', {{1, {U(""), U("")}}, {2, {U(""), U(""), U("")}}}, ""},
      {"empty last field at the end", "a,bc,", ',', {{1, {U("a"), U("bc"), U("")}}}, ""},
      {"empty field after a quoted one at the end", "\"a\",", ',', {{1, {Q("a"), U("")}}}, ""},
      {"an empty quoted field is a record", "\"\"\n", ',', {{1, {Q("")}}}, ""},
      // The byte-order mark.
      {"byte-order mark", "\xEF\xBB\xBF" "a,b\n", ',', {{1, {U("a"), U("b")}}}, ""},
      {"byte-order mark, then an empty line", "\xEF\xBB\xBF\na", ',', {{2, {U("a")}}}, ""},
      {"byte-order mark alone", "\xEF\xBB\xBF", ',', {}, ""},
      {"byte-order mark, then a quote", "\xEF\xBB\xBF\"a,b\"", ',', {{1, {Q("a,b")}}}, ""},
      {"second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF", ',', {{1, {U("\xEF\xBB\xBF")}}}, ""},
      {"byte-order mark later", "a\n\xEF\xBB\xBF", ',', {{1, {U("a")}}, {2, {U("\xEF\xBB\xBF")}}}, ""},
      {"part of a byte-order mark", "\xEF\xBBx", ',', {{1, {U("\xEF\xBBx")}}}, ""},
      // A quoted field open at the end: the records before it, then the line of its opening quote.
      {"quote not closed", "a\n\"b,c\nd", ',', {{1, {U("a")}}}, std::string("line 2") + kNotClosed},
      {"quote not closed after an escape", "x\n\n\"y\nz\"\"", ',', {{1, {U("x")}}},
       std::string("line 3") + kNotClosed},
      {"second field not closed", "a,\"b", ',', {}, std::string("line 1") + kNotClosed},
      {"quote opened on a later line of the record", "a,\"b\nc\",\"d\ne", ',', {},
       std::string("line 2") + kNotClosed},
      {"lone quote", "\"", ',', {}, std::string("line 1") + kNotClosed},
  };
}

// Each case is read with the reader's own block size and with blocks small
// enough to cut it at every place; the reference must read it the same way.
TEST(TableReader, Cases) {
  for (const ReaderCase& c : ReaderCases()) {
    SCOPED_TRACE(c.name);
    const TableOutcome expected{c.rows, c.error};
    for (const std::size_t blockSize :
         {kTableBlockSize, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      SCOPED_TRACE(blockSize);
      EXPECT_EQ(TableDifference(RunTableReader(c.bytes, c.delimiter, blockSize), expected), "");
    }
    EXPECT_EQ(TableDifference(reference::ReadTable(c.bytes, c.delimiter), expected), "")
        << "the reference";
  }
}

// Records and the pieces of a record (a CR LF, a "" escape, a quoted LF)
// placed across the end of the reader's first block.
TEST(TableReader, RecordsAcrossTheBlockEnd) {
  const std::string record = "\"q\"\"\nr\",x\r\n";  // 11 bytes, two lines
  for (std::size_t shift = 0; shift < record.size() + 2; ++shift) {
    SCOPED_TRACE(shift);
    std::string bytes(kTableBlockSize - shift, 'p');
    bytes += "\n";
    const std::size_t count = 3;
    for (std::size_t i = 0; i < count; ++i) bytes += record;
    const TableOutcome outcome = RunTableReader(bytes, ',');
    EXPECT_EQ(TableDifference(outcome, reference::ReadTable(bytes, ',')), "");
    ASSERT_EQ(outcome.rows.size(), count + 1);
    EXPECT_EQ(outcome.rows.back().line, 6);
    EXPECT_EQ(outcome.rows.back().cells, (std::vector<TableCell>{Q("q\"\nr"), U("x")}));
  }
}

// A field several times the block size makes the buffer grow; the records
// around it are unchanged.
TEST(TableReader, FieldLargerThanTheBuffer) {
  const std::string large = Repeat("ab\"\"c,\n", static_cast<int>(3 * kTableBlockSize / 7));
  const std::string bytes = "x,y\n\"" + large + "\",z\nw";
  const TableOutcome outcome = RunTableReader(bytes, ',');
  ASSERT_EQ(outcome.rows.size(), 3u);
  EXPECT_EQ(outcome.rows[1].cells[0].text.size(), large.size() - large.size() / 7);
  EXPECT_EQ(outcome.rows[1].cells[1], U("z"));
  EXPECT_EQ(outcome.rows[2].line, 3 + static_cast<std::int64_t>(large.size() / 7));
  EXPECT_EQ(TableDifference(outcome, reference::ReadTable(bytes, ',')), "");
}

// A directory opens as a FILE* but cannot be read.
TEST(TableReader, ReadErrorIsAnError) {
  std::FILE* const directory = std::fopen(".", "r");
  ASSERT_NE(directory, nullptr);
  TableReader reader(directory, ',');
  TableRecord record;
  EXPECT_EQ(reader.Next(record), TableStatus::kError);
  EXPECT_EQ(reader.Error(), "read error");
  EXPECT_EQ(reader.Next(record), TableStatus::kError);
  std::fclose(directory);
}

// The end and an error stay: every later call gives them again.
TEST(TableReader, EndAndErrorStay) {
  struct Row {
    const char* name;
    std::string bytes;
    TableStatus last;
  };
  for (const Row& row :
       {Row{"end", "a\n", TableStatus::kEnd}, Row{"error", "a\n\"", TableStatus::kError}}) {
    SCOPED_TRACE(row.name);
    std::string bytes = row.bytes;
    std::FILE* const file = fmemopen(bytes.data(), bytes.size(), "r");
    ASSERT_NE(file, nullptr);
    TableReader reader(file, ',');
    TableRecord record;
    EXPECT_EQ(reader.Next(record), TableStatus::kRecord);
    EXPECT_EQ(reader.Next(record), row.last);
    EXPECT_EQ(reader.Next(record), row.last);
    std::fclose(file);
  }
}

// Once the field vector has grown, reading more records does not allocate it
// again, and the fields of a record are views of the reader's own buffer.
TEST(TableReader, ReusesTheFieldVector) {
  std::string bytes = "a,b,c\nd,e\nf,g,h\n";
  std::FILE* const file = fmemopen(bytes.data(), bytes.size(), "r");
  ASSERT_NE(file, nullptr);
  TableReader reader(file, ',');
  TableRecord record;
  ASSERT_EQ(reader.Next(record), TableStatus::kRecord);
  const TableField* const fields = record.fields.data();
  ASSERT_EQ(reader.Next(record), TableStatus::kRecord);
  ASSERT_EQ(reader.Next(record), TableStatus::kRecord);
  EXPECT_EQ(record.fields.data(), fields);
  EXPECT_EQ(record.fields[2].text, "h");
  std::fclose(file);
}

}  // namespace
}  // namespace declfit::wells
