#include "declfit/programs/typecurve/typecurve_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "declfit/cli/row_writer.h"

namespace declfit::typecurve_program {
namespace {

// The drawing area inside a 800 x 500 picture, in pixels.
constexpr double kWidth = 800, kHeight = 500;
constexpr double kLeft = 80, kRight = 780, kTop = 40, kBottom = 450;

std::string Num(double v) {
  std::string s;
  cli::AppendNumber(s, std::round(v * 100.0) / 100.0);  // a hundredth of a pixel is plenty
  return s;
}

struct Axes {
  double xMax;              // the last period, at least 1
  double logMin, logMax;    // decades of the rate axis

  double X(double period) const { return kLeft + (kRight - kLeft) * period / xMax; }
  double Y(double rate) const {
    return kBottom - (kBottom - kTop) * (std::log10(rate) - logMin) / (logMax - logMin);
  }
};

// A polyline through the positive values of `rate(k)`, broken where one is not.
template <typename Rate>
std::string Line(const Axes& axes, std::size_t n, Rate rate, std::string_view style) {
  std::string out, points;
  const auto flush = [&] {
    if (!points.empty()) out += "<polyline fill=\"none\" " + std::string(style) + " points=\"" + points + "\"/>\n";
    points.clear();
  };
  for (std::size_t k = 0; k < n; ++k) {
    const double q = rate(k);
    if (!(q > 0.0) || !std::isfinite(q)) {
      flush();
      continue;
    }
    if (!points.empty()) points += ' ';
    points += Num(axes.X(static_cast<double>(k))) + "," + Num(axes.Y(q));
  }
  flush();
  return out;
}

}  // namespace

std::string FanPlotSvg(std::span<const typecurve::PeriodRates> periods, std::span<const double> fitted,
                       std::size_t wells, std::string_view timeUnit) {
  // Step 1: the axes: every period; the decades around every positive rate.
  double lo = std::numeric_limits<double>::infinity(), hi = 0.0;
  for (const typecurve::PeriodRates& p : periods) {
    for (const double q : {p.p90, p.p50, p.p10, p.mean}) {
      if (q > 0.0 && std::isfinite(q)) {
        lo = std::min(lo, q);
        hi = std::max(hi, q);
      }
    }
  }
  if (!(hi > 0.0)) lo = hi = 1.0;
  Axes axes{std::max(1.0, static_cast<double>(periods.size()) - 1.0), std::floor(std::log10(lo)),
            std::ceil(std::log10(hi))};
  if (axes.logMax <= axes.logMin) axes.logMax = axes.logMin + 1.0;

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) +
         "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";

  // Step 2: the grid and the labels of both axes.
  for (double d = axes.logMin; d <= axes.logMax; d += 1.0) {
    const double y = axes.Y(std::pow(10.0, d));
    svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(kRight) + "\" y2=\"" + Num(y) +
           "\" stroke=\"#ddd\"/>\n";
    std::string label = "1e";
    cli::AppendNumber(label, d);
    svg += "<text x=\"" + Num(kLeft - 6) + "\" y=\"" + Num(y + 4) + "\" text-anchor=\"end\">" + label + "</text>\n";
  }
  const double step = std::max(1.0, std::ceil(axes.xMax / 10.0));
  for (double k = 0.0; k <= axes.xMax; k += step) {
    const double x = axes.X(k);
    svg += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(kTop) + "\" x2=\"" + Num(x) + "\" y2=\"" + Num(kBottom) +
           "\" stroke=\"#eee\"/>\n";
    svg += "<text x=\"" + Num(x) + "\" y=\"" + Num(kBottom + 16) + "\" text-anchor=\"middle\">" + Num(k) +
           "</text>\n";
  }
  svg += "<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(kTop) + "\" width=\"" + Num(kRight - kLeft) + "\" height=\"" +
         Num(kBottom - kTop) + "\" fill=\"none\" stroke=\"black\"/>\n";
  // The time unit is one of three fixed names, the count a number.
  svg += "<text x=\"" + Num((kLeft + kRight) / 2) + "\" y=\"" + Num(kHeight - 14) +
         "\" text-anchor=\"middle\">period (" + std::string(timeUnit) + " from the start of the fit)</text>\n";
  svg += "<text x=\"18\" y=\"" + Num((kTop + kBottom) / 2) + "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " +
         Num((kTop + kBottom) / 2) + ")\">rate per day</text>\n";
  svg += "<text x=\"" + Num(kLeft) + "\" y=\"24\" font-size=\"14\">Type curve of " + std::to_string(wells) +
         " wells: P90 to P10 band, P50 (black), mean (blue, dashed), Arps fit to P50 (red)</text>\n";

  // Step 3: the band, as one polygon per run of periods where both edges exist.
  std::string upper, lower;
  const auto flushBand = [&] {
    if (!upper.empty()) {
      svg += "<polygon fill=\"#9ecae1\" fill-opacity=\"0.6\" stroke=\"none\" points=\"" + upper + " " + lower + "\"/>\n";
    }
    upper.clear();
    lower.clear();
  };
  // Where P90 is 0 (most wells abandoned) but P10 is not, the band reaches
  // down to the axis floor: clipped there, not left out.
  for (std::size_t k = 0; k < periods.size(); ++k) {
    const double p90 = periods[k].p90, p10 = periods[k].p10;
    if (!(p90 >= 0.0 && p10 > 0.0 && std::isfinite(p90) && std::isfinite(p10))) {
      flushBand();
      continue;
    }
    const std::string x = Num(axes.X(static_cast<double>(k)));
    if (!upper.empty()) upper += ' ';
    upper += x + "," + Num(axes.Y(p10));
    lower = x + "," + Num(p90 > 0.0 ? std::min(axes.Y(p90), kBottom) : kBottom) + (lower.empty() ? "" : " " + lower);
  }
  flushBand();

  // Step 4: the lines.
  const std::size_t n = periods.size();
  svg += Line(axes, n, [&](std::size_t k) { return periods[k].p50; }, "stroke=\"black\" stroke-width=\"2\"");
  svg += Line(axes, n, [&](std::size_t k) { return periods[k].mean; },
              "stroke=\"#2166ac\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"");
  svg += Line(axes, std::min(n, fitted.size()), [&](std::size_t k) { return fitted[k]; },
              "stroke=\"#d6604d\" stroke-width=\"1.5\"");
  svg += "</svg>\n";
  return svg;
}

}  // namespace declfit::typecurve_program
