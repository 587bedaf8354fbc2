// The hostile-file tests' tool: expected output and generated files.
//
//   hostile_tool expect FILE
//       Prints what the program must print for FILE between its "Input file"
//       line and the fit stage, by the reference reader: the warnings, the
//       point count and the listing; or, on the bail-out, the bail-out lines.
//       Exits with 0, or with 50 on the bail-out.
//   hostile_tool random SEED SIZE KIND
//       Writes SIZE pseudo-random bytes, the same for the same SEED, to
//       standard output. KIND is "bytes" (every byte value), "no-ctrl-z"
//       (every value but 26, so that the file does not end early) or "text"
//       (the characters that numbers, white space and line ends are made of,
//       with the odd NUL, Ctrl-Z and letter).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "declfit/reference/reference_reader.h"

namespace {

constexpr int kBailOutStatus = 50;

int Expect(const char* fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "hostile_tool: cannot read %s\n", fileName);
    return 2;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const declfit::reference::ReaderOutcome outcome = declfit::reference::ReadDataFile(bytes);
  if (outcome.result != 0) {
    std::printf("Maximum number of warnings reached (500).  Bailing out...\n");
    std::printf("First ten warnings printed below:\n");
    for (int i = 0; i < 10; ++i) std::printf("Warning: improper line %d\n", outcome.badLines[i]);
    return kBailOutStatus;
  }
  for (const int lineNo : outcome.badLines) std::printf("Warning: improper line %d\n", lineNo);
  std::printf("%d data points read.\n", static_cast<int>(outcome.t.size()));
  for (std::size_t i = 0; i < outcome.t.size(); ++i) {
    std::printf("%f %f\n", outcome.t[i], outcome.q[i]);
  }
  return 0;
}

// splitmix64: a small generator whose output depends on the seed alone.
std::uint64_t Next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

int Random(std::uint64_t seed, long size, std::string_view kind) {
  // About one line end in 40 characters, so that most lines hold two numbers.
  static constexpr char kText[] = "01234567890123456789000111      \t\t..+-eE\n\r\v\f\0\x1ax,";
  for (long i = 0; i < size; ++i) {
    const std::uint64_t r = Next(seed);
    int byte = static_cast<int>(r & 0xff);
    if (kind == "no-ctrl-z" && byte == 26) byte = static_cast<int>((r >> 8) % 26);
    if (kind == "text") {
      byte = kText[(r >> 8) % (sizeof kText - 1)];
      // A NUL spoils the rest of its line and a Ctrl-Z the rest of the file:
      // both are made rare, so that most lines are points.
      if ((byte == '\0' && (r >> 40) % 64 != 0) || (byte == '\x1a' && (r >> 40) % 4096 != 0)) {
        byte = ' ';
      }
    }
    std::putchar(byte);
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "expect") == 0) return Expect(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "random") == 0) {
    return Random(std::strtoull(argv[2], nullptr, 10), std::atol(argv[3]), argv[4]);
  }
  std::fprintf(stderr, "usage: hostile_tool expect FILE | random SEED SIZE bytes|no-ctrl-z|text\n");
  return 2;
}
