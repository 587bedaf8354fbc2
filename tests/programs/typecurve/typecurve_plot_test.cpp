#include "declfit/programs/typecurve/typecurve_plot.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace declfit::typecurve_program {
namespace {

// The points of every band polygon of a fan plot, as (x, y) pairs. (Read by
// hand: g++ 12's std::regex trips -Wmaybe-uninitialized in an optimized build.)
std::vector<std::vector<std::pair<double, double>>> Bands(const std::string& svg) {
  std::vector<std::vector<std::pair<double, double>>> bands;
  const std::string tag = "<polygon ";
  const std::string attribute = "points=\"";
  for (std::size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1)) {
    const std::size_t end = svg.find('>', at);
    const std::size_t from = svg.find(attribute, at);
    if (from == std::string::npos || from > end) continue;
    const std::size_t begin = from + attribute.size();
    std::istringstream points(svg.substr(begin, svg.find('"', begin) - begin));
    std::vector<std::pair<double, double>>& band = bands.emplace_back();
    double x = 0.0;
    double y = 0.0;
    char comma = 0;
    while (points >> x >> comma >> y && comma == ',') band.emplace_back(x, y);
  }
  return bands;
}

// Where P90 reaches 0 (most wells abandoned) while P10 is still positive,
// the P90-P10 band goes on to the end, its lower edge on the axis floor;
// it ends only where P10 does.
TEST(FanPlotSvg, TheBandReachesTheAxisFloorWhereP90IsZero) {
  std::vector<typecurve::PeriodRates> periods;
  for (int k = 0; k < 10; ++k) {
    typecurve::PeriodRates r;
    r.wells = 5;
    r.p10 = 1000.0 * std::exp(-0.2 * k);
    r.p50 = r.p10 / 2.0;
    r.p90 = k < 4 ? r.p10 / 4.0 : 0.0;
    r.mean = r.p50;
    periods.push_back(r);
  }
  periods.push_back({5, 5, 0.0, 0.0, 0.0, 0.0});  // every well abandoned: no band
  const std::vector<double> fitted(periods.size(), std::nan(""));
  const std::string svg = FanPlotSvg(periods, fitted, 5, "months");
  const auto bands = Bands(svg);
  ASSERT_EQ(bands.size(), 1u) << svg;
  // Upper edge: periods 0 to 9 left to right; lower edge back, 9 to 0.
  const auto& band = bands[0];
  ASSERT_EQ(band.size(), 20u);
  constexpr double kFloor = 450.0;  // the plot's bottom, in pixels
  for (int k = 0; k < 10; ++k) {
    const double lower = band[static_cast<std::size_t>(19 - k)].second;
    if (k < 4) {
      EXPECT_LT(lower, kFloor) << k;
    } else {
      EXPECT_EQ(lower, kFloor) << k;
    }
    EXPECT_LT(band[static_cast<std::size_t>(k)].second, lower) << k;
  }
}

}  // namespace
}  // namespace declfit::typecurve_program
