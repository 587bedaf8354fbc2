// One SVG plot per fitted well, drawn by gnuplot: the fitted points, the
// points not fitted in another marker, the fitted curve, the forecast as a
// dashed line to its end, the limit rate, the coefficients and the EUR in
// the title; dates on the time axis where the well has them.
//
// Well identifiers come from the input and folder names from the command
// line, so nothing of them reaches a shell or gnuplot's command language:
// gnuplot is started without a shell, reads its script from an in-memory
// file on its standard input, writes the picture to its standard output,
// which is the file opened here, and gets the title as the argument ARG1
// (`gnuplot -c`), which it only ever uses as a string value; the title is
// made XML text first (gnuplot escapes & and < but not the > of "]]>"). The script
// holds numbers and fixed text only. The file name is made from the
// identifier by PlotFileName.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/forecast/arps.h"
#include "declfit/report/report_settings.h"
#include "declfit/wells/prepare.h"
#include "declfit/wells/well.h"

namespace declfit::report {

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
// PATH. false and the reason in `error` when either fails. The folders it
// made are added to `made`, outermost first, for RemoveEmptyFolders.
bool PreparePlotDir(const std::string& dir, std::vector<std::string>& made, std::string& error);

// Removes the folders of `made` that are empty, innermost first: what a run
// that failed made and left nothing in.
void RemoveEmptyFolders(const std::vector<std::string>& made);

// What a plot shows. Times in the time unit, from the first fitted point;
// rates per day.
struct WellPlot {
  std::string_view wellId;
  std::string_view model;     // "exponential", "hyperbolic" or "harmonic"
  std::string_view timeUnit;  // "years", "months" or "days"
  std::span<const double> t;  // the fitted points
  std::span<const double> q;
  // Points of the well that were not fitted (before the peak), drawn in
  // another marker; times as `t`, so before the first fitted point.
  std::span<const double> unfittedT;
  std::span<const double> unfittedQ;
  // Points left out by the well's overrides (before start_date, after
  // end_date, on an excluded date), drawn in a marker of their own; times
  // as `t`.
  std::span<const double> excludedT;
  std::span<const double> excludedQ;
  const forecast::ForecastCurve& curve;
  // The end of the forecast and its volume in the rate's unit x days; for
  // the fit alone, neither.
  std::optional<double> tEnd;
  std::optional<double> eur;
  std::optional<double> limit;  // the limit rate, drawn as a line
  // With dates: the day number (days since 1970-01-01) of t = 0 and the
  // days of one time unit; the time axis then shows calendar dates.
  std::optional<double> firstDay;
  double daysPerUnit = 1.0;
};

// A plot drawn into a temporary file of its folder, not yet under its name.
// Placing it is a rename within one folder; a plot never placed is removed
// by DiscardPlot.
struct DrawnPlot {
  std::string temporary;
  std::string path;
};

// Draws `plot` for dir/fileName into a new temporary file of `dir`, made
// with a name of its own (so that two plots of one name never share a file)
// and handed to gnuplot as its standard output: no path, and nothing else of
// the command line or the input, is ever read by gnuplot's command
// language. Returns why when it cannot; `drawn` is then empty.
std::optional<std::string> WritePlot(const std::string& dir, const std::string& fileName,
                                     const WellPlot& plot, DrawnPlot& drawn);

// Puts drawn plots under their names, in the order of the wells, so that the
// plot left under a name is the same for every number of threads: a later
// well of the same identifier replaces the plot of an earlier one, and says
// so.
class PlotPlacer {
 public:
  // Renames `drawn` to its name; a note when it cannot or when it replaces
  // a plot of this run.
  std::optional<std::string> Place(const DrawnPlot& drawn);
  std::size_t placed() const { return placed_; }

 private:
  std::set<std::string> names_;
  std::size_t placed_ = 0;
};

// Removes a drawn plot's temporary file.
void DiscardPlot(const DrawnPlot& drawn);

// One fitted row of a well, to be drawn: with `tEnd` and `eur`, its
// forecast to tEnd; without, the fit alone.
struct RowPlot {
  const wells::Well& well;
  const wells::PreparedWell& prepared;
  std::string_view model;
  const forecast::ForecastCurve& curve;
  std::optional<double> tEnd;
  std::optional<double> eur;
  // The well's own preparation, its overrides applied; null: the options'.
  const wells::PrepareOptions* prepare = nullptr;
};

// Draws `row` for the folder of --plot-dir under PlotFileName (the well's
// phase, and the model with --model all, in the name: "oil-hyperbolic") and adds it to `drawn`; a note naming the well
// and the model when it cannot be drawn.
std::optional<std::string> DrawRowPlot(const ReportSettings& options, const RowPlot& row,
                                       std::vector<DrawnPlot>& drawn);

}  // namespace declfit::report
