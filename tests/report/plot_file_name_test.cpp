// The file names of --plot-dir: safe for any identifier, and different for
// different identifiers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "declfit/report/well_plot.h"
#include "declfit/wells/table_wells.h"

namespace declfit::report {
namespace {

TEST(PlotFileName, EncodesEveryUnsafeByte) {
  struct Case {
    const char* name;
    std::string id;
    std::string model;
    std::string expected;
  };
  const Case cases[] = {
      // Kept as they are.
      {"plain", "W-17_a.b", "", "W-17_a.b.svg"},
      {"with model", "W1", "hyperbolic", "W1-hyperbolic.svg"},
      // A folder, a hidden file, an option: never.
      {"slash", "a/b", "", "a%2Fb.svg"},
      {"parent", "..", "", "%2E..svg"},
      {"leading dot", ".x", "", "%2Ex.svg"},
      {"leading dash", "-rf", "", "%2Drf.svg"},
      {"inner dot and dash kept", "a.-b", "", "a.-b.svg"},
      // The escape character itself, so that the encoding reads back.
      {"percent", "%2F", "", "%252F.svg"},
      {"empty", "", "", "%.svg"},
      {"empty with model", "", "harmonic", "%-harmonic.svg"},
      // Shell and gnuplot syntax, control characters, bytes above 127.
      {"shell", "$(x);`y` 'z'\"", "", "%24%28x%29%3B%60y%60%20%27z%27%22.svg"},
      {"control", std::string("a\0b\n\x1b\x7f", 6), "", "a%00b%0A%1B%7F.svg"},
      {"utf-8 and bad bytes", "\xC3\xA9\xFF", "", "%C3%A9%FF.svg"},
      {"tilde", "~", "", "%7E.svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlotFileName(c.id, c.model), c.expected);
  }
}

// A long identifier keeps its first bytes, whole triples only, and gets
// '~' and its hash.
TEST(PlotFileName, CutsLongIdentifiersAndTagsThemWithTheirHash) {
  const std::size_t keep = kMaxEncodedIdLength - 20;
  for (std::size_t slashAt = keep - 4; slashAt <= keep; ++slashAt) {
    SCOPED_TRACE(slashAt);
    // The encoded id holds a triple that ends near the cut.
    std::string id(slashAt - 2, 'x');
    id += '/';
    id += std::string(300, 'y');
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llX", static_cast<unsigned long long>(wells::WellIdHash(id)));
    const std::string name = PlotFileName(id, "exponential");
    const std::string encoded = std::string(slashAt - 2, 'x') + "%2F" + std::string(300, 'y');
    std::size_t cut = keep;
    if (slashAt - 2 < keep && keep < slashAt + 1) cut = slashAt - 2;  // inside %2F: before it
    EXPECT_EQ(name, encoded.substr(0, cut) + "~" + hash + "-exponential.svg");
  }
  // At the limit an identifier is not cut.
  EXPECT_EQ(PlotFileName(std::string(kMaxEncodedIdLength, 'z'), ""),
            std::string(kMaxEncodedIdLength, 'z') + ".svg");
}

// Promises over a set of identifiers that come close to each other: each name
// is a safe file name of at most 255 bytes with its ".part", and no two are
// equal.
TEST(PlotFileName, NamesAreSafeAndDistinct) {
  std::set<std::string> ids = {"a/b", "a%2Fb", "a_b", "a%2fb", "", "%", "%25", ".", "..", "-", "~",
                                  "a~b", "A", "a"};
  for (int c = 0; c < 256; ++c) ids.insert(std::string(1, static_cast<char>(c)));
  const std::string longPrefix(kMaxEncodedIdLength, 'p');
  for (const char* tail : {"", "1", "2", "/", "%2F", "~"}) ids.insert(longPrefix + tail);
  ids.insert(std::string(kMaxEncodedIdLength / 3 + 1, '/'));
  std::set<std::string> names;
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    for (const char* model : {"", "hyperbolic"}) {
      const std::string name = PlotFileName(id, model);
      EXPECT_LE(name.size() + 5, 255u);
      EXPECT_EQ(name.find('/'), std::string::npos);
      EXPECT_NE(name[0], '.');
      EXPECT_NE(name[0], '-');
      for (const char ch : name) EXPECT_TRUE(ch > 0x20 && ch < 0x7F) << static_cast<int>(ch);
      EXPECT_TRUE(names.insert(name).second) << name;
    }
  }
}

}  // namespace
}  // namespace declfit::report
