// The oracle of the fuzz targets, and the inputs that the fuzz targets keep.
//
// First the reference reader itself is held to a few literal outcomes, so that
// an agreement between it and the program means something. Then every seed of
// the fuzz corpora and every input that a fuzzer ever found failing
// (tests/hostile/fuzz-findings/<target>/) goes through the same checks as in
// the fuzz targets, so that a finding stays fixed without a fuzzer running.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/reference/oracles.h"
#include "declfit/reference/reference_reader.h"
#include "declfit/reference/table_oracles.h"

namespace declfit {
namespace {

using oracles::Repeat;

namespace fs = std::filesystem;

// One literal input for the reference reader, with the points, the numbers of the improper lines
// and the result it must give; result is 0 for a normal read and 500 on the bail-out.
struct ReferenceCase {
  const char* name;
  std::string bytes;
  std::vector<double> t;
  std::vector<double> q;
  std::vector<int> badLines;
  int result;
};

TEST(ReferenceReader, FollowsTheFormatRules) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const ReferenceCase cases[] = {
      {"empty", "", {}, {}, {}, 0},
      {"CR LF, LF and no LF", " \t1.5e3\t-2\r\nx\n3 4", {1500, 3}, {-2, 4}, {2}, 0},
      {"lone CR is a character", "1\r2\r\n\r\r", {1}, {2}, {2}, 0},
      {"Ctrl-Z ends the file", "1 2\n\x1a" "x\n", {1}, {2}, {}, 0},
      {"NUL ends what is looked at", std::string("1\0 2\n1 2\0\n", 10), {1}, {2}, {1}, 0},
      {"number forms", "1e 2\n1e+ 2\n1e5-3\n+3 +4\n.5 5.\n1.5.5\n",
       {1, 1, 1e5, 3, 0.5, 1.5}, {2, 2, -3, 4, 5, 0.5}, {}, 0},
      {"no words, no hex", "inf 1\nnan nan\n5 0x10\n2 1.#INF\n- 1 2\n. 5\n", {5, 2}, {0, 1},
       {1, 2, 5, 6}, 0},
      {"out of range", "1e999 -1e999\n1e-999 -0\n", {kInf, 0.0}, {-kInf, -0.0}, {}, 0},
      {"1023 characters, then the LF alone", "1 2" + std::string(1020, ' ') + "\n3 4\n",
       {1, 3}, {2, 4}, {2}, 0},
      {"1022 characters and CR LF are one record", "1 2" + std::string(1019, ' ') + "\r\n3 4\n",
       {1, 3}, {2, 4}, {}, 0},
      {"bail-out at the 501st", "1 2\n" + Repeat("x\n", 501) + "3 4\n", {1}, {2},
       [] { std::vector<int> lines; for (int i = 2; i <= 502; ++i) lines.push_back(i); return lines; }(),
       500},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const reference::ReaderOutcome outcome = reference::ReadDataFile(c.bytes);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.badLines, c.badLines);
    // Asserted, not expected: the loop below indexes both vectors by the expected size and must
    // stop before reading past a shorter outcome.
    ASSERT_EQ(outcome.t.size(), c.t.size());
    ASSERT_EQ(outcome.q.size(), c.q.size());
    for (std::size_t i = 0; i < c.t.size(); ++i) {
      // Compared as bits, so that -0.0 against 0.0 fails (EXPECT_EQ on doubles calls them equal)
      // and the out-of-range infinities must match exactly.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(outcome.t[i]), std::bit_cast<std::uint64_t>(c.t[i]))
          << "t[" << i << "] = " << outcome.t[i];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(outcome.q[i]), std::bit_cast<std::uint64_t>(c.q[i]))
          << "q[" << i << "] = " << outcome.q[i];
    }
  }
}

// The cases show the reading: leading blanks and one sign, digits up to the first other character
// ("2.7" gives 2, "0x2" stops at the x and gives 0), a blank after the sign gives 0, and values
// beyond int are held at its ends.
TEST(ReferenceReader, ReadsTheModelNumberByItsRules) {
  const struct {
    std::string text;
    int expected;
  } cases[] = {
      {"2", 2}, {" \t+2", 2}, {"2abc", 2}, {"2.7", 2}, {"x", 0}, {"", 0}, {"0x2", 0},
      {"-3", -3}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
      {"00000000000000000000007", 7}, {"- 1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reference::ParseModelNumber(c.text), c.expected);
  }
}

// Every file under the given folders of the source tree, in a stable order.
std::vector<fs::path> InputsIn(const std::vector<std::string>& folders) {
  // A missing variable fails the test here and yields no files, so Replay then fails on an empty
  // list as well.
  const char* const root = std::getenv("DECLFIT_SOURCE_DIR");
  EXPECT_NE(root, nullptr) << "DECLFIT_SOURCE_DIR is not set";
  std::vector<fs::path> files;
  if (root == nullptr) return files;
  for (const std::string& folder : folders) {
    const fs::path dir = fs::path(root) / folder;
    // An absent folder is skipped: a target may have seeds and no findings yet, or the other way
    // round.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  // Sorted because directory_iterator gives no set order, so traces and failures come in the same
  // order on every run.
  std::sort(files.begin(), files.end());
  return files;
}

// The whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each check returns an empty string when the program and the reference agree and a description of
// the difference otherwise, which EXPECT_EQ then prints under the file's trace.
void Replay(const std::string& target, std::string (*check)(oracles::Bytes)) {
  const std::vector<fs::path> files =
      InputsIn({"fuzz/corpus/" + target, "tests/hostile/fuzz-findings/" + target});
  EXPECT_FALSE(files.empty()) << "no seed for " << target;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::vector<std::uint8_t> bytes = Contents(file);
    EXPECT_EQ(check(bytes), "");
  }
}

// The target name picks both folders: fuzz/corpus/<target> and
// tests/hostile/fuzz-findings/<target>.
TEST(FuzzInputs, DataFileReaderAgreesWithTheReference) {
  Replay("data_file", oracles::CheckDataFileReader);
}

TEST(FuzzInputs, NumberScannerAgreesWithStrtod) {
  Replay("number", oracles::CheckNumberScanner);
}

TEST(FuzzInputs, ModelNumberAgreesWithTheReference) {
  Replay("model_number", oracles::CheckModelNumber);
}

TEST(FuzzInputs, TableReaderAgreesWithTheReference) {
  Replay("table", oracles::CheckTableReader);
}

}  // namespace
}  // namespace declfit
