// compare_tables EXPECTED ACTUAL: compares two CSV tables field by field.
// Fields that are both numbers must agree to a relative 1e-6, all other
// fields exactly. The printed digits are the shortest for each double, so a
// change in the last bits shows in many digits; and the last bits of a fit
// depend on the C library's elementary functions and on the solver library's
// build. A fit converges to about 1e-7 of its coefficients (the sum of
// squares to 1e-14), and a forecast far ahead magnifies that: 1e-6 passes
// those and catches any real change. The solver's iteration counts, which
// the path of its steps decides, are not compared.
// Prints the first differences and exits 1 when there are any.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "declfit/datafile/number_syntax.h"
#include "declfit/wells/table_reader.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::optional<Rows> Read(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return std::nullopt;
  declfit::wells::TableReader reader(f, ',');
  declfit::wells::TableRecord record;
  Rows rows;
  while (reader.Next(record) == declfit::wells::TableStatus::kRecord) {
    std::vector<std::string>& row = rows.emplace_back();
    for (const auto& field : record.fields) row.emplace_back(field.text);
  }
  std::fclose(f);
  return rows;
}

std::optional<double> Number(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  if (text.empty() || declfit::ScanNumber(text.data(), end, &value) != end) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: compare_tables EXPECTED ACTUAL\n");
    return 2;
  }
  const auto expected = Read(argv[1]);
  const auto actual = Read(argv[2]);
  if (!expected || !actual) {
    std::fprintf(stderr, "compare_tables: cannot read %s\n", expected ? argv[2] : argv[1]);
    return 2;
  }
  int differences = 0;
  if (expected->size() != actual->size()) {
    std::printf("%zu rows, expected %zu\n", actual->size(), expected->size());
    ++differences;
  }
  const std::vector<std::string> header = expected->empty() ? std::vector<std::string>{} : (*expected)[0];
  for (std::size_t r = 0; r < expected->size() && r < actual->size(); ++r) {
    const auto& e = (*expected)[r];
    const auto& a = (*actual)[r];
    if (e.size() != a.size()) {
      std::printf("row %zu: %zu fields, expected %zu\n", r + 1, a.size(), e.size());
      ++differences;
      continue;
    }
    for (std::size_t c = 0; c < e.size(); ++c) {
      if (c < header.size() && header[c] == "iterations") continue;
      const auto x = Number(e[c]), y = Number(a[c]);
      const bool same = x && y ? std::fabs(*x - *y) <= 1e-6 * std::fmax(std::fabs(*x), std::fabs(*y))
                               : e[c] == a[c];
      if (same) continue;
      if (++differences <= 20) {
        std::printf("row %zu, %s: '%s', expected '%s'\n", r + 1,
                    c < header.size() ? header[c].c_str() : "?", a[c].c_str(), e[c].c_str());
      }
    }
  }
  return differences == 0 ? 0 : 1;
}
