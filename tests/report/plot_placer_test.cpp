// Drawn plots put under their names: a plot that cannot be put there is
// told, and its temporary file removed, never left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "declfit/report/well_plot.h"

namespace declfit::report {
namespace {

TEST(PlotPlacer, ARenameThatFailsRemovesTheTemporaryFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("declfit-placer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto drawn = [&](const std::string& name, const std::filesystem::path& path) {
    const std::filesystem::path temporary = dir / name;
    std::ofstream(temporary) << "<svg/>\n";
    return DrawnPlot{temporary.string(), path.string()};
  };
  PlotPlacer placer;
  // Into a folder that does not exist: the rename fails.
  const DrawnPlot lost = drawn(".declfit-plot-1.part", dir / "gone" / "W.svg");
  const std::optional<std::string> note = placer.Place(lost);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->rfind(lost.path + ": ", 0), 0u) << *note;
  EXPECT_FALSE(std::filesystem::exists(lost.temporary));
  EXPECT_EQ(placer.placed(), 0u);
  // A plot that can be placed is, and says nothing.
  const DrawnPlot kept = drawn(".declfit-plot-2.part", dir / "W.svg");
  EXPECT_EQ(placer.Place(kept), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(kept.temporary));
  EXPECT_TRUE(std::filesystem::exists(kept.path));
  EXPECT_EQ(placer.placed(), 1u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace declfit::report
