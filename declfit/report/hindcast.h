// Hindcasts: a well fitted on the first part of its producing life, as if
// its history ended there, and its forecast set against what it then
// produced. The field's own measure of how far its forecasts are off.
//
// A cut at a fraction F of a well's producing life lies F of the way from
// its first production (the start of the first period with a positive rate,
// or that point's time without periods) to where production ends
// (ProductionEndTime). The history is every row that ends at or before the
// cut: a point whose period ends by then (with periods; without them, a
// point dated at or before it), and likewise every volume that is not a
// point. That history is prepared, fitted and forecast as a well of its own
// would be, with the well's settings; the forecast runs from where the
// history's production ends to where the well's production ends (or to its
// limit, if the curve reaches it first), and is set against the volume the
// well produced in the same span: every row after the history.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/cli/row_writer.h"
#include "declfit/report/report_settings.h"
#include "declfit/report/well_settings.h"
#include "declfit/typecurve/percentiles.h"
#include "declfit/wells/well.h"

namespace declfit::report {

// The cuts when none are given: half and seven tenths of each well's life.
inline constexpr double kDefaultHindcastCuts[] = {0.5, 0.7};

// The history of `well` to `cut` (a time as the well's times are): its
// points and volumes not in points that end at or before the cut, its
// production end recomputed from them, no phases. `after` gets the volume of
// the rest, in the rate's unit times days, summed as CumulativeToDate sums
// (points, then the volumes not in points; for rates, each rate times the
// days to the next point, to the last production date), so that the two
// parts add up to the well's cumulative to date.
wells::Well HistoryTo(const wells::Well& well, double cut, wells::TimeUnit unit, double& after);

// Where a cut at `fraction` of the producing life of `well` (which has a
// point) lies, as the well's time.
double CutTime(const wells::Well& well, double fraction);

// One hindcast of one well (or phase).
struct Hindcast {
  double fraction = 0.0;      // of the well's producing life
  std::string_view status;    // "ok", "failed" or "skipped"
  std::string reason;         // why not ok; notes of the forecast
  std::string model;          // the model fitted to the history
  std::int64_t points = 0;    // points fitted
  double firstTime = 0.0;     // the first fitted point, as the well's time
  double historyEnd = 0.0;    // where the history's production ends: the forecast's start
  double productionEnd = 0.0; // where the well's production ends: the forecast's end
  double q0, a, b;            // the history's fit
  double history;             // from the first fitted point to historyEnd, in the time unit
  double horizon;             // from historyEnd to productionEnd, in the time unit
  double forecast;            // the forecast volume over the horizon (rate unit x days)
  double actual;              // the volume produced over it
  double lnError;             // ln(actual / forecast)
  // With ranges: the P90/P50/P10 of the forecast volume, from the history's
  // refits; NaN without, or when the refits gave none (the reason says why).
  typecurve::Range range;
  // Whether the ratio of the horizon to the history (a forecast's reach) is
  // known: both positive and finite.
  double Reach() const { return horizon / history; }
};

// The hindcasts of `well` (one phase, or a well without phases) at each of
// `cuts`, in order, fitted and forecast with `settings`; with ranges when
// `withRanges` and options.uncertainty.refits > 0, each seeded from `id`
// and the cut so that they depend on the well, the cut and the seed alone.
std::vector<Hindcast> HindcastsOf(const wells::Well& well, std::string_view id, const WellSettings& settings,
                                  const ReportSettings& options, const std::vector<double>& cuts,
                                  bool withRanges);

// The columns of the hindcast file: with phases a phase column, with ranges
// those of the range.
std::vector<std::string> HindcastColumns(bool phases, bool ranges);

// Appends the rows of the hindcasts of `well` to `out` (CSV).
void AppendHindcastRows(const cli::RowWriter& writer, std::string& out, const wells::Well& well,
                        const std::vector<Hindcast>& hindcasts, bool phases, bool ranges,
                        wells::TimeUnit unit);

// The run's hindcasts summed up, for standard error: per phase and cut, how
// many were made and skipped or failed, the median |ln(actual / forecast)|,
// the median ln (the bias: above 0, the forecasts fell short), and with
// ranges how many actuals fell inside their P90-P10.
class HindcastSummary {
 public:
  void Add(std::string_view phase, const Hindcast& h);
  // The lines, without the program's name.
  std::vector<std::string> Lines() const;

 private:
  struct Group {
    std::string phase;
    double fraction = 0.0;
    std::int64_t notOk = 0;
    std::vector<double> errors;
    std::int64_t ranged = 0, inside = 0;
  };
  std::vector<Group> groups_;
};

}  // namespace declfit::report
