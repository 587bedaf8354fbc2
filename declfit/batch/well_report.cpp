/*
 * Turns one well into its result rows. WellReporter::Report prepares the well, fits the chosen
 * models, and builds one row of cells per fit result, or per requested model for a skipped well,
 * in the column order that ResultColumns gives. For an ok fit with forecast options, Forecast
 * fills the reserve columns and may add forecast-file rows and a plot; without those options an ok
 * fit can still be plotted alone. Notes from preparation, fitting and forecasting are joined into
 * each row's reason. The reporter's state is the options reference, a forecast-columns flag and
 * two row writers, all fixed at construction.
 */
#include "declfit/batch/well_report.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "declfit/batch/fitted_reserves.h"
#include "declfit/batch/forecast_file.h"
#include "declfit/batch/forecast_units.h"
#include "declfit/batch/well_plot.h"
#include "declfit/batch/well_ranges.h"
#include "declfit/forecast/arps.h"
#include "declfit/forecast/decline_rates.h"
#include "declfit/forecast/forecast_table.h"
#include "declfit/wells/field_value.h"
#include "declfit/wells/prepare.h"

namespace declfit::batch {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Column names in output order. The cells built in Report follow this order position by position,
// so any name added here needs a matching cell at the same place.
constexpr std::string_view kBaseColumns[] = {
    "well", "model", "status", "reason", "n_points", "first_date", "last_date", "q0", "a", "b",
    "di_nominal", "sse", "rmse", "r2", "aicc", "se_q0", "se_a", "se_b", "b_at_bound",
    // What was used and what was dropped.
    "time_unit", "loss", "n_rows", "n_missing", "n_shut_in", "n_nonpositive", "n_before_peak",
    "iterations"};
// Volumes are in the rate's unit times days; decline rates per year.
constexpr std::string_view kForecastColumns[] = {
    "t_limit",   "cum_to_date",     "remaining",  "eur",
    "curve_eur", "curve_np_fitted", "np_history", "di_tangent_effective",
    "di_secant_effective"};
// Columns added later, after all the others so that the earlier ones keep
// their places: rows of one date added into one.
constexpr std::string_view kLaterColumns[] = {"n_duplicates"};

// Copies any range of names, such as an array of string_views, into owned strings.
template <typename Names>
std::vector<std::string> Strings(const Names& names) {
  return {std::begin(names), std::end(names)};
}

// Only kOk reads "ok"; every other status is shown as "failed".
std::string_view StatusName(robust::FitStatus status) {
  return status == robust::FitStatus::kOk ? "ok" : "failed";
}

// Gives an empty view for kNone. Report only calls it when the bound is not kNone and writes an
// empty cell otherwise.
std::string_view BoundName(robust::BoundHit bound) {
  switch (bound) {
    case robust::BoundHit::kLower:
      return "lower";
    case robust::BoundHit::kUpper:
      return "upper";
    case robust::BoundHit::kNone:
      break;
  }
  return "";
}

// A time as the output shows it: a date, or the time value.
std::string TimeText(const wells::Well& well, double time) {
  // With dates, `time` is a day number and is shown as a formatted date; otherwise the raw time
  // value is written through AppendNumber.
  if (well.hasDates) return wells::FormatDate(wells::DateOfDayNumber(time));
  std::string text;
  AppendNumber(text, time);
  return text;
}

// Joins notes with "; ". For example, reason "a" plus note "b" gives "a; b", while an empty reason
// simply takes the note.
void AppendNote(std::string& reason, std::string_view note) {
  if (!reason.empty()) reason += "; ";
  reason += note;
}

// The volume produced over the fitted points: their volumes when the input
// gives them, otherwise the trapezoid rule over the rates.
double HistoryVolume(const wells::PreparedWell& p, double daysPerUnit) {
  // Input volumes are summed as given, with no unit conversion. Otherwise the trapezoid rule
  // applies: t = 0, 1 with q = 100, 80 gives 0.5 × 180 × 1 = 90, which becomes 2700 when
  // daysPerUnit is 30. Fewer than two points give 0.
  double sum = 0.0;
  if (!p.volume.empty()) {
    for (const double v : p.volume) sum += v;
    return sum;
  }
  for (std::size_t i = 1; i < p.t.size(); ++i) sum += 0.5 * (p.q[i - 1] + p.q[i]) * (p.t[i] - p.t[i - 1]);
  return sum * daysPerUnit;
}

}  // namespace

// The order is base columns, then forecast columns (if asked), then the later columns (always),
// then the range columns (when refits are asked). The cells in Report are pushed in this same
// order.
std::vector<std::string> ResultColumns(bool forecastColumns, bool rangeColumns) {
  std::vector<std::string> columns = Strings(kBaseColumns);
  if (forecastColumns) {
    for (const std::string_view c : kForecastColumns) columns.emplace_back(c);
  }
  for (const std::string_view c : kLaterColumns) columns.emplace_back(c);
  if (rangeColumns) {
    for (std::string& c : RangeColumns()) columns.push_back(std::move(c));
  }
  return columns;
}

// Forecast columns exist when any of limit, horizon or dmin is set, and range columns when refits
// > 0. The forecast writer is always CSV, whatever the results format. options_ is a reference, so
// the options must outlive the reporter.
WellReporter::WellReporter(const BatchOptions& options)
    : options_(options),
      forecastColumns_(options.forecast.limit || options.forecast.horizon || options.forecast.dmin),
      rows_(options.format, ResultColumns(forecastColumns_, options.uncertainty.refits > 0)),
      forecast_(OutputFormat::kCsv, ForecastFileColumns()) {}

namespace {

// The model named in a row: the fitted one; for a skipped well, the one
// asked for (the i-th in turn with "all"); none when "best" chose none.
std::string_view RowModel(robust::ModelChoice choice, const robust::FitResult* fit, std::size_t i) {
  // Under kBest, a failed fit gets an empty model. Under a single model or "all", the fitted
  // model's name is shown even when the fit failed. For a skipped well under "all", i runs 0 to 2,
  // matching the three rows Report makes.
  if (fit != nullptr) {
    const bool chosen = fit->status == robust::FitStatus::kOk || choice != robust::ModelChoice::kBest;
    return chosen ? robust::ModelName(fit->model) : std::string_view();
  }
  if (choice == robust::ModelChoice::kAll) {
    constexpr robust::Model kAll[] = {robust::Model::kExponential, robust::Model::kHyperbolic,
                                      robust::Model::kHarmonic};
    return robust::ModelName(kAll[i]);
  }
  const std::optional<robust::Model> single = SingleModel(choice);
  return single ? robust::ModelName(*single) : std::string_view();
}

}  // namespace

ForecastValues WellReporter::Forecast(const wells::Well& well, const wells::PreparedWell& p,
                                      const robust::FitResult& fit, std::string_view model,
                                      std::string& reason, WellReport& report) const {
  const ForecastOptions& fo = options_.forecast;
  const ForecastUnits units = UnitsOf(options_.prepare.unit);
  ForecastValues fv;
  // Both decline rates come from the nominal rate 1/a before anything can fail. They therefore
  // have values even when the reserve columns stay NaN.
  fv.tangent = forecast::TangentEffectiveFromNominal(1.0 / fit.a, units.yearInUnits);
  fv.secant = forecast::SecantEffectiveFromNominal(1.0 / fit.a, fit.b, units.yearInUnits);
  const ForecastStart start = StartOfForecast(well, p, options_.prepare.unit);
  // Every reserve adds on the volume to date: beyond the range of a double,
  // no reserve column has a value (never an eur of inf, nor one without it).
  if (!std::isfinite(start.cumToDate)) {
    AppendNote(reason, "forecast: the well's volume to date is beyond the range of a double; "
                       "no reserves");
    return fv;
  }
  // A failed reserve computation becomes a note, and every reserve column keeps its NaN.
  const auto reserves = ReservesOfFit({fit.q0, fit.a, fit.b}, p, start, fo, units);
  if (!reserves) {
    AppendNote(reason, std::string("forecast: ") + forecast::ErrorMessage(reserves.error()));
    return fv;
  }
  const forecast::ForecastCurve& curve = reserves.value().curve;
  const ForecastSpan& span = reserves.value().span;
  const double tEnd = span.tEnd;
  fv.cumToDate = span.cumToDate;
  fv.remaining = reserves.value().remaining;
  fv.eur = reserves.value().eur;
  fv.curveEur = reserves.value().curveEur;
  fv.curveNpFitted = reserves.value().curveNpFitted;
  fv.npHistory = HistoryVolume(p, units.daysPerUnit);
  // tLimit only has a value when a limit rate is given.
  if (fo.limit) fv.tLimit = forecast::TimeToRate(curve, *fo.limit);
  // A non-finite npHistory is still written to its column; the note only flags it.
  if (!std::isfinite(fv.npHistory)) {
    AppendNote(reason, "forecast: the fitted points' volume (np_history) is beyond the range of "
                       "a double");
  }
  for (const std::string& note : reserves.value().notes) AppendNote(reason, note);
  // The same note whether or not the file is asked for: a row does not
  // depend on other options.
  const std::optional<std::string> rowsProblem =
      fo.limit || fo.horizon ? ForecastRowsProblem(well, p, span, units) : std::nullopt;
  if (rowsProblem) AppendNote(reason, *rowsProblem);
  // Forecast-file rows are added only when a forecast file is asked for and the rows check found
  // no problem.
  if (!fo.forecastFile.empty() && !rowsProblem) {
    AppendForecastRows(forecast_, report.forecastRows, well, p, model, curve, span, units);
  }
  if (!fo.plotDir.empty()) {
    const std::optional<std::string> note =
        DrawRowPlot(options_, {well, p, model, curve, tEnd, fv.eur}, report.plots);
    // Plot failures go to report.plotNote, never to the row's reason.
    if (note) AppendNote(report.plotNote, *note);
  }
  return fv;
}

WellReport WellReporter::Report(const wells::Well& well) const {
  WellReport report;
  // A skipped well is not fitted. Its row count is 3 under "all" and 1 otherwise. A fitted well
  // gets one row per fit result.
  const wells::PreparedWell p = wells::PrepareWell(well, options_.prepare);
  std::vector<robust::FitResult> fits;
  if (!p.skipped) fits = robust::FitWell(options_.model, p.t, p.q, options_.fit);
  const std::size_t rowCount =
      p.skipped ? (options_.model == robust::ModelChoice::kAll ? 3 : 1) : fits.size();
  // With no prepared point, the first and last date cells are empty instead of formatted.
  const bool anyPoint = !p.t.empty();
  const std::string firstText = anyPoint ? TimeText(well, p.firstTime) : std::string();
  const std::string lastText = anyPoint ? TimeText(well, p.lastTime) : std::string();

  for (std::size_t i = 0; i < rowCount; ++i) {
    const robust::FitResult* fit = p.skipped ? nullptr : &fits[i];
    const bool ok = fit != nullptr && fit->status == robust::FitStatus::kOk;
    // Turns false once any row is not ok, and skipped rows count as not ok.
    report.allOk = report.allOk && ok;
    const std::string_view model = RowModel(options_.model, fit, i);
    std::string reason = p.skipped ? *p.skipped : fit->reason;
    ForecastValues fv;
    if (forecastColumns_ && ok) fv = Forecast(well, p, *fit, model, reason, report);
    // Without a forecast, the plot shows the fit alone.
    if (!forecastColumns_ && ok && !options_.forecast.plotDir.empty()) {
      // The curve gets no dmin. If the curve cannot be made, its error becomes a plot note naming
      // the well.
      const auto curve = MakeFittedCurve({fit->q0, fit->a, fit->b}, std::nullopt,
                                         UnitsOf(options_.prepare.unit));
      const std::optional<std::string> note =
          curve ? DrawRowPlot(options_, {well, p, model, curve.value(), std::nullopt, std::nullopt},
                              report.plots)
                : "plot of " + well.id + ": " + forecast::ErrorMessage(curve.error());
      if (note) AppendNote(report.plotNote, *note);
    }

    using C = Cell;
    const double nan = kNaN;
    // For a skipped row, each fit number is NaN, and b_at_bound and iterations are empty.
    // di_nominal is derived as 1/a.
    std::vector<Cell> cells{
        C::Text(well.id),
        model.empty() ? C::Empty() : C::Text(model),
        C::Text(p.skipped ? "skipped" : StatusName(fit->status)),
        C::Text(reason),
        C::Integer(static_cast<std::int64_t>(p.t.size())),
        anyPoint ? C::Text(firstText) : C::Empty(),
        anyPoint ? C::Text(lastText) : C::Empty(),
        C::Number(fit ? fit->q0 : nan),
        C::Number(fit ? fit->a : nan),
        C::Number(fit ? fit->b : nan),
        C::Number(fit ? 1.0 / fit->a : nan),
        C::Number(fit ? fit->sse : nan),
        C::Number(fit ? fit->rmse : nan),
        C::Number(fit ? fit->r2 : nan),
        C::Number(fit ? fit->aicc : nan),
        C::Number(fit ? fit->seQ0 : nan),
        C::Number(fit ? fit->seA : nan),
        C::Number(fit ? fit->seB : nan),
        fit && fit->bBound != robust::BoundHit::kNone ? C::Text(BoundName(fit->bBound)) : C::Empty(),
        C::Text(wells::TimeUnitName(options_.prepare.unit)),
        C::Text(robust::LossName(options_.fit.loss)),
        C::Integer(well.counts.rows),
        C::Integer(well.counts.missing),
        C::Integer(well.counts.shutIn),
        C::Integer(p.nonpositive),
        C::Integer(p.beforePeak),
        fit ? C::Integer(fit->iterations) : C::Empty(),
    };
    // Pushed in the order of kForecastColumns. Rows without a forecast keep the NaN defaults of
    // ForecastValues.
    if (forecastColumns_) {
      for (const double v : {fv.tLimit, fv.cumToDate, fv.remaining, fv.eur, fv.curveEur,
                             fv.curveNpFitted, fv.npHistory, fv.tangent, fv.secant}) {
        cells.push_back(C::Number(v));
      }
    }
    // n_duplicates is always present, after the forecast columns, matching kLaterColumns.
    cells.push_back(C::Integer(well.counts.duplicates));
    if (options_.uncertainty.refits > 0) {
      // The ranges of a converged fit whose own forecast exists.
      WellRanges r{{nan, nan, nan}, {nan, nan, nan}, 0};
      // Ranges are resampled only for an ok fit with a finite eur. Other rows get six NaN values
      // and an empty count of failed refits.
      const bool ranged = ok && std::isfinite(fv.eur);
      if (ranged) {
        r = ResampledRanges(well.id, p, StartOfForecast(well, p, options_.prepare.unit), *fit, options_);
      }
      for (const double v : {r.eur.p90, r.eur.p50, r.eur.p10, r.remaining.p90, r.remaining.p50,
                             r.remaining.p10}) {
        cells.push_back(C::Number(v));
      }
      cells.push_back(ranged ? C::Integer(r.failed) : C::Empty());
    }
    rows_.AppendRow(report.rows, cells);
    // Records each row's status, well, model and reason alongside its formatted text.
    report.outcomes.push_back(
        {p.skipped ? "skipped" : StatusName(fit->status), well.id, std::string(model), reason});
  }
  return report;
}

}  // namespace declfit::batch
