// A file in memory for tests of readers that take a FILE*: it holds its text
// and closes itself. An empty text reads as /dev/null, since fmemopen refuses
// a buffer of size 0.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace declfit::testing {

struct MemoryFile {
  explicit MemoryFile(std::string text) : bytes(std::move(text)) {
    file = bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r");
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { std::fclose(file); }
  std::string bytes;
  std::FILE* file;
};

}  // namespace declfit::testing
