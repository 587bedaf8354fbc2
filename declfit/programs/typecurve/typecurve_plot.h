// The fan plot of a type curve as SVG text, written here without any other
// program: the band from P90 to P10, the P50 and the mean, and the Arps curve
// fitted to the P50, on a logarithmic rate axis over the periods. Nothing of
// the input reaches the text but numbers.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "declfit/typecurve/type_curve.h"

namespace declfit::typecurve_program {

// `fitted` holds the fitted P50 curve's rate per period (NaN where there is
// none), as many as `periods`. Rates that are not positive are not drawn.
std::string FanPlotSvg(std::span<const typecurve::PeriodRates> periods, std::span<const double> fitted,
                       std::size_t wells, std::string_view timeUnit);

}  // namespace declfit::typecurve_program
