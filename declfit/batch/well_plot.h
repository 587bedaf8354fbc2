// One SVG plot per fitted well, drawn by gnuplot: the points, the fitted
// curve, the forecast as a dashed line to its end, the limit rate, the
// coefficients and the EUR in the title.
//
// Well identifiers come from the input, so nothing of them reaches a shell
// or gnuplot's command language: gnuplot is started without a shell, reads
// its script from an in-memory file on its standard input, and gets the
// title and the output file as the arguments ARG1 and ARG2 (`gnuplot -c`),
// which it only ever uses as string values. The file name is made from the
// identifier by PlotFileName.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "declfit/forecast/arps.h"

namespace declfit::batch {

// Encoded identifiers longer than this are cut and tagged with their hash.
inline constexpr std::size_t kMaxEncodedIdLength = 200;

// The file name of a well's plot, without a folder: the identifier with
// every byte other than A-Z a-z 0-9 . _ - written as %XX (upper-case hex),
// and so are '%', a leading '.' and a leading '-' (an empty identifier is
// "%"); then "-MODEL" when `model` is not empty; then ".svg". The name holds
// no '/', no control character and no leading '.' or '-', and different
// identifiers get different names: the encoding can be read back.
// An encoded identifier longer than kMaxEncodedIdLength (file names are at
// most 255 bytes) keeps its first kMaxEncodedIdLength - 20 bytes, whole %XX
// triples only, followed by '~' and the 16 hex digits of
// wells::WellIdHash(id): '~' never appears in an encoding, so such a name
// differs from every other, except from that of a long identifier with the
// same first bytes and the same 64-bit hash.
std::string PlotFileName(std::string_view wellId, std::string_view model);

// Makes `dir` (and its missing parents) and checks that gnuplot is on the
// PATH. false and the reason in `error` when either fails.
bool PreparePlotDir(const std::string& dir, std::string& error);

// What a plot shows. Times in the time unit, from the first fitted point;
// rates per day.
struct WellPlot {
  std::string_view wellId;
  std::string_view model;     // "exponential", "hyperbolic" or "harmonic"
  std::string_view timeUnit;  // "years", "months" or "days"
  std::span<const double> t;  // the fitted points
  std::span<const double> q;
  const forecast::ForecastCurve& curve;
  double tEnd;                 // the end of the forecast
  std::optional<double> limit;  // the limit rate, drawn as a line
  double eur;                  // the volume to tEnd, in rate x days
};

// Draws `plot` into dir/fileName: gnuplot writes fileName.part, renamed to
// fileName once gnuplot has succeeded. Returns why when it cannot.
std::optional<std::string> WritePlot(const std::string& dir, const std::string& fileName,
                                     const WellPlot& plot);

}  // namespace declfit::batch
