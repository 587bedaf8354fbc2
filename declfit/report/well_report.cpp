/*
 * Turns each well into result rows: every phase is prepared under its overrides, fitted, forecast,
 * plotted, given uncertainty ranges and, with economics, priced. WellReporter::Report sends a well
 * to ReportWithRatios when ratios are asked for. That path reports the fitted phases first and
 * then forecasts the others from their primary's fit through ReportRatioPhase; otherwise each
 * phase goes through ReportPhase. Every row's cells must follow ResultColumns's order exactly,
 * group by group under the same flags. With economics, EmitRow keeps rows as drafts, and
 * FinishRows writes them only after all of a well's phases are known, because row i is priced
 * across the phases together.
 */
#include "declfit/report/well_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "declfit/forecast/arps.h"
#include "declfit/forecast/decline_rates.h"
#include "declfit/forecast/forecast_table.h"
#include "declfit/report/economic_ranges.h"
#include "declfit/report/fitted_reserves.h"
#include "declfit/report/forecast_file.h"
#include "declfit/report/forecast_units.h"
#include "declfit/report/report_options.h"
#include "declfit/report/well_plot.h"
#include "declfit/report/well_ranges.h"
#include "declfit/wells/field_value.h"
#include "declfit/wells/prepare.h"

namespace declfit::report {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Both ReportPhase and ReportRatioPhase list these 27 cells in this order, and FinishRows rewrites
// the reason column by its index 3.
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
// With an on-time column only (--on-days or --on-hours): the rows not fitted
// for producing less than --min-on-time of their period.
constexpr std::string_view kOnTimeColumns[] = {"n_short_on_time"};
// With phases only, so that a run without them keeps its bytes: the row's
// phase.
constexpr std::string_view kPhaseColumns[] = {"phase"};
// With --overrides only: the overrides applied to the row's well.
constexpr std::string_view kOverrideColumns[] = {"overrides"};
// With --ratio only: the primary phase and the ratio's trend, ln R = c + k t
// (t from the primary's first fitted point, in the time unit).
constexpr std::string_view kRatioColumns[] = {"ratio_of",         "ratio_model",     "ratio_0",
                                              "ratio_growth",     "se_ln_ratio_0",   "se_ratio_growth",
                                              "ratio_growth_at_bound"};
// ReportPhase inserts kRatioColumnCount empty cells and ReportRatioPhase pushes seven, so the
// count here must stay equal to both.
static_assert(std::size(kRatioColumns) == kRatioColumnCount);
// With --segment last only: where the last segment starts.
constexpr std::string_view kSegmentColumns[] = {"segment_start"};

template <typename Names>
std::vector<std::string> Strings(const Names& names) {
  return {std::begin(names), std::end(names)};
}

// Every status other than kOk is shown as "failed"; skipped wells get their status text from the
// callers, not from here.
std::string_view StatusName(robust::FitStatus status) {
  return status == robust::FitStatus::kOk ? "ok" : "failed";
}

// kNone gives an empty name; the rows call this only when the bound is not kNone, and put an empty
// cell otherwise.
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

}  // namespace

// With dates, `time` is a day number and is written as a calendar date; without, it is written as
// a plain number.
std::string TimeText(const wells::Well& well, double time) {
  if (well.hasDates) return wells::FormatDate(wells::DateOfDayNumber(time));
  std::string text;
  cli::AppendNumber(text, time);
  return text;
}

// Notes are joined with "; ": "a" followed by "b" gives "a; b", and a first note stands alone
// without a separator.
void AppendNote(std::string& reason, std::string_view note) {
  if (!reason.empty()) reason += "; ";
  reason += note;
}

namespace {

// The volume produced over the fitted points: their volumes when the input
// gives them, otherwise the trapezoid rule over the rates.
double HistoryVolume(const wells::PreparedWell& p, double daysPerUnit) {
  // Given volumes are summed as they stand, with no scaling. Rates are integrated per time unit
  // and then scaled to days. Example: t = 0, 1, 2 and q = 10, 8, 6 give 9 + 7 = 16, times
  // daysPerUnit. With fewer than two points and no volumes, the result is 0.
  double sum = 0.0;
  if (!p.volume.empty()) {
    for (const double v : p.volume) sum += v;
    return sum;
  }
  for (std::size_t i = 1; i < p.t.size(); ++i) sum += 0.5 * (p.q[i - 1] + p.q[i]) * (p.t[i] - p.t[i - 1]);
  return sum * daysPerUnit;
}

}  // namespace

namespace {

// WellReporter::ratioPrimary_ of the options.
std::vector<int> RatioPrimaries(const ReportSettings& o) {
  // One entry per layout phase: the index of its primary, or -1 for a phase that is fitted itself.
  // Example: phases oil, gas, water with a ratio of gas to oil give {-1, 0, -1}.
  if (o.ratios.empty()) return {};
  const auto& phases = o.layout.phases;
  const auto index = [&](const std::string& name) {
    for (std::size_t i = 0; i < phases.size(); ++i) {
      if (phases[i].name == name) return static_cast<int>(i);
    }
    return -1;
  };
  std::vector<int> primary(phases.size(), -1);
  for (const ReportSettings::Ratio& r : o.ratios) primary[index(r.phase)] = index(r.primary);
  return primary;
}

}  // namespace

namespace {

// Widens the ranges `r` of a row whose forecast is `fv` by the errors of
// the other wells' hindcasts (hindcast_calibration.h); notes go to
// `reason`. True when they were widened, false when too few errors left
// them the refits' alone.
bool CalibrateRanges(const HindcastErrors& errors, const wells::Well& well, const ForecastValues& fv,
                     WellRanges& r, std::string& reason) {
  // Reach is the forecast's length in multiples of the history: tStart 10 and tEnd 40 give 3. A
  // tStart of 0 gives inf or NaN, which the check below rejects.
  const double reach = (fv.tEnd - fv.tStart) / fv.tStart;
  // A forecast that ends where it starts, or a history of no length, has no
  // reach to compare.
  if (!(reach > 0.0) || !std::isfinite(reach)) {
    AppendNote(reason, "range: the forecast has no reach to compare with the hindcasts': the refits' alone");
    return false;
  }
  int longest = 0;
  // Select fills `longest` with the farthest reach bin the chosen errors cover. It returns nothing
  // when fewer than kMinCalibrationErrors hindcasts of other wells are available.
  const std::vector<double> chosen = errors.Select(well.id, well.phase, reach, longest);
  if (chosen.empty()) {
    AppendNote(reason, "range: fewer than " + std::to_string(kMinCalibrationErrors) +
                           " hindcasts of other wells to calibrate it: the refits' alone");
    return false;
  }
  r.remaining = CalibratedRange(r.remainingDraws, chosen);
  // The EUR range is rebuilt from the calibrated remaining range, so every percentile carries the
  // same volume to date.
  r.eur = {fv.cumToDate + r.remaining.p90, fv.cumToDate + r.remaining.p50, fv.cumToDate + r.remaining.p10};
  // ldexp(1, longest) is 2^longest: with longest 3, the note reads "about 8 times". The note
  // appears when this forecast's reach falls in a farther bin than the hindcasts reach.
  if (longest < ReachBin(reach)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "range: the hindcasts reach at most about %g times their history and this forecast %.3g "
                  "times its own: its range may be too narrow",
                  std::ldexp(1.0, longest), reach);
    AppendNote(reason, text);
  }
  return true;
}

}  // namespace

// Each optional group is appended only under its flag, after the earlier groups, so a run without
// a feature keeps the columns of a run before it. range_basis comes only with ranges and a
// calibration. The rows built in this file must push their cells in this same sequence.
std::vector<std::string> ResultColumns(bool forecastColumns, bool rangeColumns, const LaterColumns& later,
                                       const economics::Discounting* economics) {
  std::vector<std::string> columns = Strings(kBaseColumns);
  if (forecastColumns) {
    for (const std::string_view c : kForecastColumns) columns.emplace_back(c);
  }
  for (const std::string_view c : kLaterColumns) columns.emplace_back(c);
  if (later.onTime) {
    for (const std::string_view c : kOnTimeColumns) columns.emplace_back(c);
  }
  if (later.phases) {
    for (const std::string_view c : kPhaseColumns) columns.emplace_back(c);
  }
  if (later.overrides) {
    for (const std::string_view c : kOverrideColumns) columns.emplace_back(c);
  }
  if (later.ratios) {
    for (const std::string_view c : kRatioColumns) columns.emplace_back(c);
  }
  if (later.segment) {
    for (const std::string_view c : kSegmentColumns) columns.emplace_back(c);
  }
  if (rangeColumns) {
    for (std::string& c : RangeColumns()) columns.push_back(std::move(c));
    if (later.rangeBasis) columns.emplace_back("range_basis");
  }
  if (economics != nullptr) {
    for (std::string& c : EconomicsColumns(*economics)) columns.push_back(std::move(c));
    if (rangeColumns) {
      for (std::string& c : EconomicRangeColumns(*economics)) columns.push_back(std::move(c));
    }
  }
  return columns;
}

// rows_ is built from forecastColumns_, onTime_, phases_ and ratioPrimary_, and economicRanges_
// from economist_. The language initialises members in declaration order, so these must be
// declared before the members that read them. Forecast columns appear when any global limit,
// horizon or dmin is set, or when an override sets a forecast.
WellReporter::WellReporter(const ReportSettings& options, const wells::OverrideTable* overrides,
                           const HindcastErrors* calibration, const EconomicsInputs* economics)
    : options_(options),
      forecastColumns_(options.forecast.limit || options.forecast.horizon || options.forecast.dmin ||
                       (overrides != nullptr && overrides->HasForecastOverrides())),
      onTime_(!options.layout.onDays.empty() || !options.layout.onHours.empty()),
      phases_(!options.layout.phases.empty()),
      overrides_(overrides),
      calibration_(calibration),
      ratioPrimary_(RatioPrimaries(options)),
      rows_(options.format, ResultColumns(forecastColumns_, options.uncertainty.refits > 0,
                                          {onTime_, phases_, overrides != nullptr, !ratioPrimary_.empty(),
                                           options.prepare.segmentFactor.has_value(), calibration != nullptr},
                                          options.economics.Asked() ? &options.economics.discounting : nullptr)),
      forecast_(cli::OutputFormat::kCsv, ForecastFileColumns(phases_)),
      economist_(options.economics.Asked() ? std::make_unique<WellEconomist>(options, economics) : nullptr),
      economicRanges_(economist_ != nullptr && options.uncertainty.refits > 0) {}

// The header of the CSV cash-flow output, taken from the same CashflowColumns the economics rows
// are written in.
std::string WellReporter::CashflowHeader() const {
  return cli::RowWriter(cli::OutputFormat::kCsv, CashflowColumns()).Header();
}

namespace {

// The model named in a row: the fitted one; for a skipped well, the one
// asked for (the i-th in turn with "all"); none when "best" chose none.
std::string_view RowModel(robust::ModelChoice choice, const robust::FitResult* fit, std::size_t i) {
  // With "best", a failed fit names no model. With "all", a skipped well gets three rows named in
  // the order exponential, hyperbolic, harmonic, matching the three rows ReportPhase gives such a
  // well.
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
                                      const WellSettings& settings, std::string& reason,
                                      WellReport& report, std::optional<ProductForecast>* priced) const {
  const ForecastOptions& fo = settings.forecast;
  const ForecastUnits units = UnitsOf(options_.prepare.unit);
  ForecastValues fv;
  // Both effective rates start from the nominal decline 1/a and are expressed per year through
  // yearInUnits. They are set before any early return, so a row without reserves still shows them.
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
  // The same booking the refits use in ResampledRanges, so the row's EUR and its ranges are
  // computed alike.
  const auto reserves = ReservesOfFit({fit.q0, fit.a, fit.b}, p, start, fo, units);
  if (!reserves) {
    AppendNote(reason, std::string("forecast: ") + forecast::ErrorMessage(reserves.error()));
    return fv;
  }
  const forecast::ForecastCurve& curve = reserves.value().curve;
  const ForecastSpan& span = reserves.value().span;
  const double tEnd = span.tEnd;
  fv.cumToDate = span.cumToDate;
  fv.tStart = span.tStart;
  fv.tEnd = tEnd;
  fv.remaining = reserves.value().remaining;
  fv.eur = reserves.value().eur;
  fv.curveEur = reserves.value().curveEur;
  fv.curveNpFitted = reserves.value().curveNpFitted;
  fv.npHistory = HistoryVolume(p, units.daysPerUnit);
  // The time at which the curve falls to the limit rate, only when a limit is given.
  if (fo.limit) fv.tLimit = forecast::TimeToRate(curve, *fo.limit);
  if (!std::isfinite(fv.npHistory)) {
    AppendNote(reason, "forecast: the fitted points' volume (np_history) is beyond the range of "
                       "a double");
  }
  for (const std::string& note : reserves.value().notes) AppendNote(reason, note);
  // Economics gets this row's forecast only when its EUR is finite; otherwise FinishRows finds no
  // forecast and names the product as missing.
  if (priced != nullptr && std::isfinite(fv.eur)) priced->emplace(ProductForecast{{}, curve, std::nullopt, span, units});
  // The same note whether or not the file is asked for: a row does not
  // depend on other options.
  const std::optional<std::string> rowsProblem =
      fo.limit || fo.horizon ? ForecastRowsProblem(well, p, span, units) : std::nullopt;
  if (rowsProblem) AppendNote(reason, *rowsProblem);
  if (!fo.forecastFile.empty() && !rowsProblem) {
    AppendForecastRows(forecast_, report.forecastRows, well, p, model, curve, span, units);
  }
  if (!fo.plotDir.empty()) {
    // The plot shows the forecast up to tEnd and carries the EUR in its title; a plot that cannot
    // be drawn adds to plotNote, not to the row's reason.
    const std::optional<std::string> note =
        DrawRowPlot(options_, {well, p, model, curve, tEnd, fv.eur, &settings.prepare}, report.plots);
    if (note) AppendNote(report.plotNote, *note);
  }
  return fv;
}

namespace {

// The well of a row in the summary: with phases, its phase too.
std::string OutcomeWell(const wells::Well& well) {
  // Example: well "A1" of phase gas becomes "A1 (gas)".
  return well.phase.empty() ? well.id : well.id + " (" + well.phase + ")";
}

}  // namespace

// Without economics, rows are written as each phase is reported. With economics, draft k = 0 holds
// the well itself and draft k + 1 its k-th phase, the same indexing FinishRows uses for product
// names.
WellReport WellReporter::Report(const wells::Well& well) const {
  if (!ratioPrimary_.empty()) return ReportWithRatios(well);
  WellReport report;
  if (!economist_) {
    ReportPhase(well, report);
    for (const wells::Well& phase : well.phases) ReportPhase(phase, report);
    return report;
  }
  std::vector<PhaseDrafts> drafts(1 + well.phases.size());
  ReportPhase(well, report, nullptr, &drafts[0]);
  for (std::size_t k = 0; k < well.phases.size(); ++k) ReportPhase(well.phases[k], report, nullptr, &drafts[k + 1]);
  FinishRows(well, drafts, report);
  return report;
}

// With drafts, nothing is written yet: cells, outcome, priced forecast and refit forecasts are
// moved into a new RowDraft. The draft owns copies of the text cells, so the cells stay valid
// after their sources are gone.
void WellReporter::EmitRow(WellReport& report, std::vector<cli::Cell>& cells, RowOutcome outcome,
                           PhaseDrafts* drafts, std::optional<ProductForecast> forecast,
                           std::vector<std::optional<RefitForecast>> refits) const {
  if (drafts == nullptr) {
    rows_.AppendRow(report.rows, cells);
    report.outcomes.push_back(std::move(outcome));
    return;
  }
  RowDraft& d = drafts->emplace_back();
  // The texts of the cells are copied: the row is written once the well's
  // other phases are reported, after their sources are gone.
  for (cli::Cell& c : cells) {
    if (c.kind == cli::Cell::Kind::kText) {
      d.texts.emplace_back(c.text);
      c.text = d.texts.back();
    }
  }
  d.cells = std::move(cells);
  d.outcome = std::move(outcome);
  d.forecast = std::move(forecast);
  d.refits = std::move(refits);
}

// For each row index i, the forecasts of every phase's row i are gathered and evaluated once, so
// they are priced together. Each phase's rows are then completed with the economic cells and
// written phase by phase. This keeps the row order Report would give without economics.
void WellReporter::FinishRows(const wells::Well& well, std::vector<PhaseDrafts>& phases, WellReport& report) const {
  // The product of each phase: its name, or --product without phases.
  std::vector<std::string_view> product(phases.size());
  for (std::size_t k = 0; k < phases.size(); ++k) {
    const std::string& name = k == 0 ? well.phase : well.phases[k - 1].phase;
    product[k] = name.empty() ? std::string_view(options_.economics.product) : std::string_view(name);
  }
  std::size_t rowCount = 0;
  // Phases may hold different numbers of rows; a phase without row i counts as missing for that
  // index.
  for (const PhaseDrafts& p : phases) rowCount = std::max(rowCount, p.size());
  // Row i of every phase: one curve each (the i-th model with --model all).
  std::vector<WellEconomics> economics(rowCount);
  std::vector<EconomicRanges> ranges(economicRanges_ ? rowCount : 0);
  for (std::size_t i = 0; i < rowCount; ++i) {
    std::vector<ProductForecast> forecasts;
    std::vector<const std::vector<std::optional<RefitForecast>>*> refits;
    // The first product without a forecast at this index; Evaluate receives it along with the
    // forecasts that exist.
    std::string_view missing;
    std::string_view model;
    for (std::size_t k = 0; k < phases.size(); ++k) {
      const RowDraft* d = i < phases[k].size() ? &phases[k][i] : nullptr;
      // The model of the well's own first phase names the economics of row i.
      if (k == 0 && d != nullptr) model = d->outcome.model;
      if (d == nullptr || !d->forecast) {
        if (missing.empty()) missing = product[k];
        continue;
      }
      forecasts.push_back(*d->forecast);
      forecasts.back().product = product[k];
      refits.push_back(&d->refits);
    }
    economics[i] = economist_->Evaluate(well.id, well.hasDates, model, forecasts, missing);
    report.cashflowRows += economics[i].cashflowRows;
    if (economicRanges_ && economics[i].summary) {
      ranges[i] = PricedRanges(*economist_, well.id, well.hasDates, forecasts, refits);
      if (!ranges[i].note.empty()) AppendNote(economics[i].note, ranges[i].note);
    }
  }
  // A roll-up sums one curve per well (--group is not with --model all).
  if (!economics.empty() && economics[0].flow) {
    report.cashFlow = std::move(economics[0].flow);
    report.wellId = well.id;
  }
  for (std::size_t k = 0; k < phases.size(); ++k) {
    for (std::size_t i = 0; i < phases[k].size(); ++i) {
      RowDraft& d = phases[k][i];
      const WellEconomics& e = economics[i];
      if (!e.note.empty()) {
        AppendNote(d.outcome.reason, e.note);
        // Index 3 is the reason column, so it is rebuilt with the economics note appended.
        d.cells[3] = cli::Cell::Text(d.outcome.reason);
      }
      // The product's own econ_eur: its place among the forecasts given.
      double eur = kNaN;
      if (e.summary) {
        std::size_t place = 0;
        // e.eur holds one entry per forecast given, in phase order, so a phase's place is the
        // number of earlier phases with a forecast in row i. Example: oil with a forecast, gas
        // without and water with give water place 1.
        for (std::size_t j = 0; j < k; ++j) place += phases[j].size() > i && phases[j][i].forecast ? 1 : 0;
        if (d.forecast && place < e.eur.size()) eur = e.eur[place];
      }
      economist_->AppendCells(d.cells, d.texts, e, eur, k == 0);
      if (economicRanges_) {
        AppendEconomicRangeCells(d.cells, i < ranges.size() ? ranges[i] : EconomicRanges{}, product[k], k == 0);
      }
      rows_.AppendRow(report.rows, d.cells);
      report.outcomes.push_back(std::move(d.outcome));
    }
  }
}

// With `keep`, the settings, prepared well and fits are left in the caller's PhaseFit, which
// ReportWithRatios uses to forecast ratio phases from this primary. Otherwise they live only in
// `own` for the duration of this call.
void WellReporter::ReportPhase(const wells::Well& well, WellReport& report, PhaseFit* keep,
                               PhaseDrafts* drafts) const {
  PhaseFit own;
  PhaseFit& f = keep != nullptr ? *keep : own;
  f.settings = SettingsOf(options_, overrides_ ? overrides_->Find(well.id) : nullptr);
  f.p = wells::PrepareWell(well, f.settings.prepare);
  if (!f.p.skipped) f.fits = robust::FitWell(f.settings.model, f.p.t, f.p.q, f.settings.fit);
  const WellSettings& settings = f.settings;
  const wells::PreparedWell& p = f.p;
  const std::vector<robust::FitResult>& fits = f.fits;
  // A skipped well still gives rows: three with "all", otherwise one. A fitted well gives one row
  // per fit result.
  const std::size_t rowCount =
      p.skipped ? (settings.model == robust::ModelChoice::kAll ? 3 : 1) : fits.size();
  const bool anyPoint = !p.t.empty();
  const std::string firstText = anyPoint ? TimeText(well, p.firstTime) : std::string();
  const std::string lastText = anyPoint ? TimeText(well, p.lastTime) : std::string();
  const std::string segmentText = p.segmentStart ? TimeText(well, *p.segmentStart) : std::string();

  for (std::size_t i = 0; i < rowCount; ++i) {
    const robust::FitResult* fit = p.skipped ? nullptr : &fits[i];
    const bool ok = fit != nullptr && fit->status == robust::FitStatus::kOk;
    // A skipped row counts as not ok, so allOk turns false for it as well.
    report.allOk = report.allOk && ok;
    const std::string_view model = RowModel(settings.model, fit, i);
    std::string reason = p.skipped ? *p.skipped : fit->reason;
    ForecastValues fv;
    std::optional<ProductForecast> priced;
    if (forecastColumns_ && ok) fv = Forecast(well, p, *fit, model, settings, reason, report, &priced);
    // Without a forecast, the plot shows the fit alone.
    if (!forecastColumns_ && ok && !options_.forecast.plotDir.empty()) {
      const auto curve = MakeFittedCurve({fit->q0, fit->a, fit->b}, std::nullopt,
                                         UnitsOf(settings.prepare.unit));
      const std::optional<std::string> note =
          curve ? DrawRowPlot(options_, {well, p, model, curve.value(), std::nullopt, std::nullopt,
                                         &settings.prepare},
                              report.plots)
                : "plot of " + well.id + ": " + forecast::ErrorMessage(curve.error());
      if (note) AppendNote(report.plotNote, *note);
    }

    // The ranges of a converged fit whose own forecast exists; their note
    // joins the reason.
    WellRanges r{{kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}, 0, {}, {}, {}};
    bool hindcastBasis = false;
    // A finite EUR means the row's own forecast succeeded, which the refits' booking relies on.
    const bool ranged = options_.uncertainty.refits > 0 && ok && std::isfinite(fv.eur);
    if (ranged) {
      // The refits of a well with overrides are fitted and forecast as it
      // was; those of a phase are drawn apart from the other phases'.
      ReportSettings own;
      // Only a well with overrides pays for a copy of the options; the others use options_ as they
      // are.
      if (!settings.applied.empty()) {
        own = options_;
        own.prepare = settings.prepare;
        own.fit = settings.fit;
        own.model = settings.model;
        own.forecast = settings.forecast;
      }
      // The phase is joined to the identifier, e.g. "A1/gas", so each phase gets a seed, and so
      // refits, of its own.
      const std::string id = well.phase.empty() ? well.id : well.id + "/" + well.phase;
      r = ResampledRanges(id, p, StartOfForecast(well, p, settings.prepare.unit), *fit,
                          settings.applied.empty() ? options_ : own, economicRanges_ && drafts != nullptr);
      if (!r.note.empty()) AppendNote(reason, r.note);
      // Calibration is tried only when the refits gave a range; a note means the ranges are NaN.
      if (calibration_ != nullptr && r.note.empty()) {
        hindcastBasis = CalibrateRanges(*calibration_, well, fv, r, reason);
      }
    }

    using C = cli::Cell;
    const double nan = kNaN;
    std::vector<cli::Cell> cells{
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
        C::Text(robust::LossName(settings.fit.loss)),
        C::Integer(well.counts.rows),
        C::Integer(well.counts.missing),
        C::Integer(well.counts.shutIn),
        C::Integer(p.nonpositive),
        C::Integer(p.beforePeak),
        fit ? C::Integer(fit->iterations) : C::Empty(),
    };
    // This order matches kForecastColumns.
    if (forecastColumns_) {
      for (const double v : {fv.tLimit, fv.cumToDate, fv.remaining, fv.eur, fv.curveEur,
                             fv.curveNpFitted, fv.npHistory, fv.tangent, fv.secant}) {
        cells.push_back(C::Number(v));
      }
    }
    cells.push_back(C::Integer(well.counts.duplicates));
    if (onTime_) cells.push_back(C::Integer(well.counts.shortOnTime));
    if (phases_) cells.push_back(C::Text(well.phase));
    if (overrides_ != nullptr) cells.push_back(C::Text(settings.applied));
    // A fitted phase leaves the ratio columns empty in a run with ratios.
    if (!ratioPrimary_.empty()) cells.insert(cells.end(), kRatioColumnCount, C::Empty());
    if (settings.prepare.segmentFactor) {
      cells.push_back(p.segmentStart ? C::Text(segmentText) : C::Empty());
    }
    if (options_.uncertainty.refits > 0) {
      for (const double v : {r.eur.p90, r.eur.p50, r.eur.p10, r.remaining.p90, r.remaining.p50,
                             r.remaining.p10}) {
        cells.push_back(C::Number(v));
      }
      // refits_failed is empty where no range was attempted, and 0 or more where one was.
      cells.push_back(ranged ? C::Integer(r.failed) : C::Empty());
      if (calibration_ != nullptr) {
        // range_basis is "hindcast" when calibration widened the ranges, "fit-noise" when the
        // refits alone stand, and empty without a range.
        cells.push_back(!ranged || !r.note.empty() ? C::Empty()
                                                   : C::Text(hindcastBasis ? "hindcast" : "fit-noise"));
      }
    }
    EmitRow(report, cells,
            {p.skipped ? "skipped" : StatusName(fit->status), OutcomeWell(well), std::string(model), reason}, drafts,
            std::move(priced), std::move(r.forecasts));
  }
}

}  // namespace declfit::report

// Phases forecast from their ratio to another.

namespace declfit::report {
namespace {

// A ratio that grows (or falls) by more than this factor from the last
// period to the end of the forecast gets a note.
constexpr double kRatioGrowthNote = 10.0;

}  // namespace

// Each phase of the well is reported against the layout's phases: fitted phases first, ratio
// phases second, then the parts are merged in phase order. The output rows therefore follow the
// layout whatever order they were computed in.
WellReport WellReporter::ReportWithRatios(const wells::Well& well) const {
  std::vector<const wells::Well*> all{&well};
  for (const wells::Well& phase : well.phases) all.push_back(&phase);
  // Only phases with an entry in ratioPrimary_ are reported, which means the layout's phases.
  const std::size_t n = std::min(all.size(), ratioPrimary_.size());
  std::vector<WellReport> parts(n);
  std::vector<PhaseFit> fits(n);
  std::vector<PhaseDrafts> drafts(economist_ ? n : 0);
  const auto draftsOf = [&](std::size_t i) { return economist_ ? &drafts[i] : nullptr; };
  // The fitted phases first: the others are forecast from them.
  for (std::size_t i = 0; i < n; ++i) {
    // ReportPhase keeps each fitted phase's fit in fits[i] for the ratio phases to read in the
    // next loop.
    if (ratioPrimary_[i] < 0) ReportPhase(*all[i], parts[i], &fits[i], draftsOf(i));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const int j = ratioPrimary_[i];
    // fits[j] was filled by the first loop, since a primary's entry in ratioPrimary_ is -1.
    if (j >= 0) ReportRatioPhase(*all[i], *all[j], options_.layout.phases[j].name, fits[j], parts[i], draftsOf(i));
  }
  WellReport report;
  // Rows, forecast rows, plots and outcomes are concatenated in phase order. allOk is false if any
  // part had a row that was not ok.
  for (WellReport& part : parts) {
    report.rows += part.rows;
    report.forecastRows += part.forecastRows;
    if (!part.plotNote.empty()) AppendNote(report.plotNote, part.plotNote);
    for (DrawnPlot& plot : part.plots) report.plots.push_back(std::move(plot));
    for (RowOutcome& outcome : part.outcomes) report.outcomes.push_back(std::move(outcome));
    report.allOk = report.allOk && part.allOk;
  }
  if (economist_) {
    // The phases beyond those of the layout (none in a well read from a
    // table) are not reported here.
    drafts.resize(n);
    FinishRows(well, drafts, report);
  }
  return report;
}

// Pairs the phase's rates with its primary's over the primary's fitted span and fits a ratio trend
// to them. The forecast of each of the primary's fit rows is then the primary's curve multiplied
// by that trend. The rows carry the trend's statistics in the fit columns and leave the
// decline-curve columns NaN.
void WellReporter::ReportRatioPhase(const wells::Well& phase, const wells::Well& primary,
                                    std::string_view primaryName, const PhaseFit& fit,
                                    WellReport& report, PhaseDrafts* drafts) const {
  const WellSettings& settings = fit.settings;
  const wells::PreparedWell& p = fit.p;
  const ForecastUnits units = UnitsOf(settings.prepare.unit);
  // Dated times are day numbers and are turned into time units; undated times are already in
  // units.
  const double scale = primary.hasDates ? units.daysPerUnit : 1.0;

  // The ratio per period over the primary's fitted span: the times where
  // both phases have a positive rate, the primary's excluded days left out.
  std::vector<double> t, ratio;
  double firstTime = 0.0, lastTime = 0.0;
  std::int64_t unpaired = 0;  // periods of the span without a ratio
  if (!p.t.empty()) {
    std::size_t k = 0;
    const auto& excluded = settings.prepare.excludedTimes;
    // A single pass walks both series, moving k only forward, so rows are matched only when both
    // phases' times are ascending.
    for (std::size_t i = 0; i < primary.time.size(); ++i) {
      const double time = primary.time[i];
      if (time < p.firstTime || time > p.lastTime) continue;
      // Excluded times are compared as whole day numbers when the well has dates.
      const double day = primary.hasDates ? std::floor(time) : time;
      if (std::find(excluded.begin(), excluded.end(), day) != excluded.end()) continue;
      while (k < phase.time.size() && phase.time[k] < time) ++k;
      // A period counts as unpaired when the phase has no row at exactly that time, or when either
      // rate is not positive (NaN included).
      if (k == phase.time.size() || phase.time[k] != time || !(phase.rate[k] > 0.0) || !(primary.rate[i] > 0.0)) {
        ++unpaired;
        continue;
      }
      if (t.empty()) firstTime = time;
      lastTime = time;
      // Times run from the primary's first fitted point, in the time unit, as the primary's curve
      // does.
      t.push_back((wells::RateTime(primary, i) - p.firstTime) / scale);
      ratio.push_back(phase.rate[k] / primary.rate[i]);
    }
  }
  // The per-year bound on growth is divided by yearInUnits to put it in the time unit of `t`.
  const double maxGrowth = options_.ratioMaxGrowth / units.yearInUnits;
  const std::string segmentText = p.segmentStart ? TimeText(primary, *p.segmentStart) : std::string();
  forecast::RatioTrend trend = forecast::FitRatioTrend(t, ratio, options_.ratioModel, maxGrowth);
  const bool fitted = trend.n > 0;
  // A growing ratio is held at its cap, a multiple of its fitted value at
  // its last fitted time.
  if (fitted && options_.ratioModel == forecast::RatioModel::kLogLinear && options_.ratioCap) {
    // Example: a cap factor of 3 and a fitted ratio of 0.5 at the last fitted time give a cap of
    // 1.5.
    trend.cap = *options_.ratioCap * forecast::RatioAt(trend, t.back());
  }
  const double nan = kNaN;

  // The same row count as the primary's own rows, so each of the primary's fit rows gets a
  // matching ratio row.
  const std::size_t rowCount = p.skipped ? (settings.model == robust::ModelChoice::kAll ? 3 : 1) : fit.fits.size();
  for (std::size_t i = 0; i < rowCount; ++i) {
    const robust::FitResult* primaryFit = p.skipped ? nullptr : &fit.fits[i];
    const bool primaryOk = primaryFit != nullptr && primaryFit->status == robust::FitStatus::kOk;
    const bool ok = primaryOk && fitted;
    report.allOk = report.allOk && ok;
    const std::string_view model = RowModel(settings.model, primaryFit, i);
    std::string reason;
    if (!primaryOk) {
      AppendNote(reason, "its primary phase " + std::string(primaryName) + " is " +
                             (p.skipped ? "skipped: " + *p.skipped : "not fitted"));
    } else if (!fitted) {
      AppendNote(reason, "no ratio to fit: " + std::to_string(t.size()) + " periods in which both " +
                             std::string(primaryName) + " and " + phase.phase + " produced" +
                             (options_.ratioModel == forecast::RatioModel::kLogLinear ? ", at fewer than two times" : ""));
    }
    if (fitted && trend.kAtBound) AppendNote(reason, "ratio growth on its bound");

    ForecastValues fv;
    std::optional<ProductForecast> priced;
    if (forecastColumns_ && ok) {
      const ForecastOptions& fo = settings.forecast;
      // The forecast starts where the primary's production ends; the primary's remaining reserves
      // give only the end time, tEnd.
      const double startTime = ProductionEndTime(primary);
      const double tStart = (startTime - p.firstTime) / scale;
      auto made = MakeFittedCurve({primaryFit->q0, primaryFit->a, primaryFit->b}, fo.dmin, units);
      auto remaining = made ? forecast::RemainingReserves(made.value(), tStart, ForecastEndOf(fo, units))
                            : forecast::Result<forecast::RemainingEstimate>(made.error());
      if (!remaining) {
        AppendNote(reason, std::string("forecast: ") + forecast::ErrorMessage(remaining.error()));
      } else if (!std::isfinite(remaining.value().tEnd) && trend.k != 0.0) {
        AppendNote(reason, "forecast: a ratio that changes in time needs an end: --limit or --horizon");
      } else {
        const forecast::ForecastCurve& curve = made.value();
        const double tEnd = remaining.value().tEnd;
        // The volume to date is this phase's own history, not the primary's.
        const ForecastSpan span{startTime, tStart, tEnd, CumulativeToDate(phase, settings.prepare.unit)};
        fv.cumToDate = span.cumToDate;
        // One quadrature is shared by the three integrals, so its unresolved amount adds up over
        // all of them.
        forecast::RatioQuadrature quadrature;
        fv.remaining = units.Volume(forecast::RatioVolume(curve, trend, tStart, tEnd, &quadrature));
        fv.eur = fv.cumToDate + fv.remaining;
        fv.curveEur = units.Volume(
            forecast::RatioVolume(curve, trend, 0.0, CurveEurEnd(curve, remaining.value(), fo), &quadrature));
        fv.curveNpFitted = units.Volume(forecast::RatioVolume(curve, trend, 0.0, p.t.back(), &quadrature));
        // On overflow, `fv` is reset so that the row shows no partial reserve values.
        if (!std::isfinite(fv.eur) || !std::isfinite(fv.curveEur)) {
          AppendNote(reason, std::string("forecast: ") +
                                 forecast::ErrorMessage(forecast::ForecastError::kEurOverflow));
          fv = ForecastValues{};
        } else {
          // The quadrature's work is bounded: where it stopped short of its
          // accuracy, the row says by how much it may be off.
          const double unresolved = units.Volume(quadrature.unresolved);
          // The check is written negated so that a NaN unresolved amount also gets the note.
          if (!(unresolved <= forecast::kRatioRelativeTolerance * std::fabs(fv.curveEur))) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "forecast: the ratio's volumes stopped short of their accuracy at the quadrature's "
                          "bound; they may be off by %.3g",
                          unresolved);
            AppendNote(reason, text);
          }
          if (std::optional<std::string> note = MaxLifeNote(curve, tStart, fo, units)) AppendNote(reason, *note);
          const double tCap = forecast::RatioCapTime(trend);
          // The note appears only when the cap is reached before the forecast ends.
          if (tCap < tEnd) {
            char factor[32];
            std::snprintf(factor, sizeof factor, "%g", *options_.ratioCap);
            AppendNote(reason, std::string("forecast: the ratio is held at ") + factor +
                                   " times its last fitted value from " +
                                   TimeText(primary, p.firstTime + tCap * scale) + " on (--ratio-cap)");
          }
          // A trend carried far past the data: say so, the volume may be
          // far too large (or small).
          const double growth = forecast::RatioAt(trend, tEnd) / forecast::RatioAt(trend, t.back());
          // Example: the ratio at the end being 12 times that of the last period, or below a tenth
          // of it, gets a note.
          if (growth > kRatioGrowthNote || growth < 1.0 / kRatioGrowthNote) {
            char text[96];
            std::snprintf(text, sizeof text, "forecast: the ratio at its end is %.3g times that of the last period",
                          growth);
            AppendNote(reason, text);
          }
          const std::optional<std::string> rowsProblem =
              fo.limit || fo.horizon ? ForecastRowsProblem(phase, p, span, units) : std::nullopt;
          if (rowsProblem) AppendNote(reason, *rowsProblem);
          if (!fo.forecastFile.empty() && !rowsProblem) {
            AppendForecastRows(forecast_, report.forecastRows, phase, p, model, curve, span, units, &trend);
          }
          priced.emplace(ProductForecast{{}, curve, trend, span, units});
        }
      }
    }

    using C = cli::Cell;
    // First and last dates are those of the paired periods, not of the primary's fitted span.
    const std::string firstText = fitted ? TimeText(phase, firstTime) : std::string();
    const std::string lastText = fitted ? TimeText(phase, lastTime) : std::string();
    // In this row, n_points holds the paired periods and n_nonpositive holds the unpaired periods.
    // The decline-curve and standard-error columns are NaN, and iterations is empty.
    std::vector<cli::Cell> cells{
        C::Text(phase.id),
        model.empty() ? C::Empty() : C::Text(model),
        C::Text(p.skipped ? "skipped" : ok ? "ok" : "failed"),
        C::Text(reason),
        C::Integer(trend.n),
        fitted ? C::Text(firstText) : C::Empty(),
        fitted ? C::Text(lastText) : C::Empty(),
        C::Number(nan), C::Number(nan), C::Number(nan), C::Number(nan),
        C::Number(fitted ? trend.sse : nan),
        C::Number(fitted ? trend.rmse : nan),
        C::Number(fitted ? trend.r2 : nan),
        C::Number(fitted ? trend.aicc : nan),
        C::Number(nan), C::Number(nan), C::Number(nan),
        C::Empty(),
        C::Text(wells::TimeUnitName(settings.prepare.unit)),
        C::Text(robust::LossName(settings.fit.loss)),
        C::Integer(phase.counts.rows),
        C::Integer(phase.counts.missing),
        C::Integer(phase.counts.shutIn),
        C::Integer(unpaired),
        C::Integer(p.beforePeak),
        C::Empty(),
    };
    if (forecastColumns_) {
      for (const double v : {fv.tLimit, fv.cumToDate, fv.remaining, fv.eur, fv.curveEur,
                             fv.curveNpFitted, fv.npHistory, fv.tangent, fv.secant}) {
        cells.push_back(C::Number(v));
      }
    }
    cells.push_back(C::Integer(phase.counts.duplicates));
    if (onTime_) cells.push_back(C::Integer(phase.counts.shortOnTime));
    cells.push_back(C::Text(phase.phase));
    if (overrides_ != nullptr) cells.push_back(C::Text(settings.applied));
    // These seven cells fill the ratio columns in kRatioColumns order; ratio_0 is exp(c) because
    // the trend is fitted as ln R = c + k t.
    cells.push_back(C::Text(primaryName));
    cells.push_back(C::Text(options_.ratioModel == forecast::RatioModel::kConstant ? "constant" : "log-linear"));
    cells.push_back(C::Number(fitted ? std::exp(trend.c) : nan));
    cells.push_back(C::Number(fitted ? trend.k : nan));
    cells.push_back(C::Number(fitted ? trend.seC : nan));
    cells.push_back(C::Number(fitted ? trend.seK : nan));
    cells.push_back(fitted && trend.kAtBound ? C::Text(trend.k > 0.0 ? "upper" : "lower") : C::Empty());
    if (settings.prepare.segmentFactor) {
      cells.push_back(p.segmentStart ? C::Text(segmentText) : C::Empty());
    }
    // No ranges are drawn for a phase forecast from a ratio (its primary's
    // row has them).
    if (options_.uncertainty.refits > 0) {
      // The six percentile columns are NaN and refits_failed is empty, plus an empty range_basis
      // when calibrating.
      const std::size_t ranges = RangeColumns().size();
      for (std::size_t k = 0; k + 1 < ranges; ++k) cells.push_back(C::Number(nan));
      cells.push_back(C::Empty());
      if (calibration_ != nullptr) cells.push_back(C::Empty());
    }
    // No refit forecasts are passed, so economic ranges have no draws for this phase.
    EmitRow(report, cells, {p.skipped ? "skipped" : ok ? "ok" : "failed", OutcomeWell(phase), std::string(model), reason},
            drafts, std::move(priced));
  }
}

}  // namespace declfit::report
