/*
 * Runs hindcasts: at each cut fraction of a well's producing life, it fits the history before the
 * cut, forecasts to the well's actual production end, and compares the forecast volume with what
 * the well produced after the cut. HistoryTo builds the truncated well and the volume after it,
 * CutTime places the cut, and HindcastsOf fills one Hindcast per fraction. AppendHindcastRows
 * writes those hindcasts in HindcastColumns' order. HindcastSummary gathers, per phase and
 * fraction, the medians of the log errors and the count of actuals inside P90–P10.
 */
#include "declfit/report/hindcast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "declfit/report/fitted_reserves.h"
#include "declfit/report/forecast_units.h"
#include "declfit/report/well_ranges.h"
#include "declfit/report/well_report.h"
#include "declfit/robust/resampled_fit.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/wells/prepare.h"

namespace declfit::report {
namespace {

// Marks every number a hindcast did not reach; the range column and the summary test p90 against
// it with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The index of the last point with a positive rate among the first `n`
// points, or n - 1 when none has one (LastProductionTime's rule).
std::size_t LastProducing(const wells::Well& well, std::size_t n) {
  // Counts down, so the first positive rate found is the last one; for example, rates {5, 3, 0, 0}
  // with n 4 give 1. Callers pass n > 0.
  for (std::size_t i = n; i-- > 0;) {
    if (well.rate[i] > 0.0) return i;
  }
  return n - 1;
}

// A fraction as the rows and messages show it: "0.5", "0.7".
std::string FractionText(double fraction) {
  std::string text;
  cli::AppendNumber(text, fraction);
  return text;
}

}  // namespace

wells::Well HistoryTo(const wells::Well& well, double cut, wells::TimeUnit unit, double& after) {
  wells::Well h;
  h.id = well.id;
  h.origin = well.origin;
  h.hasDates = well.hasDates;
  h.phase = well.phase;
  // When present, periods and volumes are indexed in step with time.
  const bool periods = !well.periodStart.empty();
  const bool volumes = !well.volume.empty();
  // Points are in time order and periods do not overlap: the history is a
  // leading run of them.
  std::size_t n = 0;
  while (n < well.time.size() && (periods ? well.periodEnd[n] : well.time[n]) <= cut) ++n;
  h.time.assign(well.time.begin(), well.time.begin() + static_cast<std::ptrdiff_t>(n));
  h.rate.assign(well.rate.begin(), well.rate.begin() + static_cast<std::ptrdiff_t>(n));
  if (volumes) h.volume.assign(well.volume.begin(), well.volume.begin() + static_cast<std::ptrdiff_t>(n));
  if (periods) {
    h.periodStart.assign(well.periodStart.begin(), well.periodStart.begin() + static_cast<std::ptrdiff_t>(n));
    h.periodEnd.assign(well.periodEnd.begin(), well.periodEnd.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Production ends where the last period with a produced volume ends, as
  // the table reader tells it, when the periods are known.
  const bool ends = !std::isnan(well.productionEnd);
  const auto produced = [&](double end, double volume) {
    // The negated comparison also takes the place of an unset (NaN) productionEnd, so the first
    // produced volume sets it and later ones only move it later.
    if (ends && volume > 0.0 && !(h.productionEnd >= end)) h.productionEnd = end;
  };
  if (volumes && periods) {
    for (std::size_t i = 0; i < n; ++i) produced(well.periodEnd[i], well.volume[i]);
  }
  double restNotInPoints = 0.0;
  for (const wells::Well::VolumeNotInPoint& v : well.volumesNotInPoints) {
    if (v.end <= cut) {
      h.volumeNotInPoints += v.volume;
      h.volumesNotInPoints.push_back(v);
      produced(v.end, v.volume);
    } else {
      restNotInPoints += v.volume;
    }
  }
  after = 0.0;
  if (volumes) {
    for (std::size_t i = n; i < well.volume.size(); ++i) after += well.volume[i];
    // Volumes not in points that end after the cut count toward `after` only when the well has
    // volumes.
    after += restNotInPoints;
  } else if (n > 0 && !well.time.empty()) {
    // Rates: each holds to the next point, from the history's last
    // production date to the well's.
    const double days = well.hasDates ? 1.0 : wells::DaysPerUnit(unit);
    const std::size_t last = LastProducing(well, well.time.size());
    // For example, a dated well with rates 10, 8 and 6 at days 0, 30 and 60 and a history of two
    // points gives 8 × 30 = 240.
    for (std::size_t i = LastProducing(well, n); i < last; ++i) {
      after += well.rate[i] * ((well.time[i + 1] - well.time[i]) * days);
    }
  }
  return h;
}

double CutTime(const wells::Well& well, double fraction) {
  std::size_t first = 0;
  while (first + 1 < well.time.size() && !(well.rate[first] > 0.0)) ++first;
  const double start = well.periodStart.empty() ? well.time[first] : well.periodStart[first];
  // For example, a start at 100, a production end at 400 and fraction 0.5 give a cut at 250.
  return start + fraction * (ProductionEndTime(well) - start);
}

std::vector<Hindcast> HindcastsOf(const wells::Well& well, std::string_view id, const WellSettings& settings,
                                  const ReportSettings& options, const std::vector<double>& cuts,
                                  bool withRanges) {
  const wells::TimeUnit unit = settings.prepare.unit;
  const ForecastUnits units = UnitsOf(unit);
  // Dated wells' times are days, so dividing by the unit's days gives fit time; undated times are
  // already in the unit.
  const double daysPerTime = well.hasDates ? units.daysPerUnit : 1.0;
  std::vector<Hindcast> out;
  for (const double fraction : cuts) {
    Hindcast& h = out.emplace_back();
    h.fraction = fraction;
    h.status = "skipped";
    // Every number starts as NaN, so an early `continue` leaves the fields not yet reached unset.
    h.q0 = h.a = h.b = h.history = h.horizon = h.forecast = h.actual = h.lnError = kNaN;
    h.firstTime = h.historyEnd = h.productionEnd = kNaN;
    h.range = {kNaN, kNaN, kNaN};
    if (well.time.empty()) {
      h.reason = "no point to fit";
      continue;
    }
    const double cut = CutTime(well, fraction);
    double after = 0.0;
    const wells::Well history = HistoryTo(well, cut, unit, after);
    h.productionEnd = ProductionEndTime(well);
    if (history.time.empty()) {
      h.reason = "no point before the cut at " + TimeText(well, cut);
      continue;
    }
    h.historyEnd = ProductionEndTime(history);
    const wells::PreparedWell p = wells::PrepareWell(history, settings.prepare);
    h.points = static_cast<std::int64_t>(p.t.size());
    if (p.skipped) {
      h.reason = "the history to " + TimeText(well, h.historyEnd) + ": " + *p.skipped;
      continue;
    }
    h.firstTime = p.firstTime;
    // Without production after the history, there is nothing to compare the forecast with.
    if (!(h.productionEnd > h.historyEnd)) {
      h.reason = "no production after the history";
      continue;
    }
    // Only the first of FitWell's results is used.
    const robust::FitResult fit = robust::FitWell(settings.model, p.t, p.q, settings.fit).front();
    // From here on, an early exit is "failed" rather than "skipped", since a fit was tried.
    h.status = "failed";
    if (fit.status != robust::FitStatus::kOk) {
      h.reason = fit.reason;
      continue;
    }
    h.model = robust::ModelName(fit.model);
    h.q0 = fit.q0;
    h.a = fit.a;
    h.b = fit.b;
    const ForecastStart start = StartOfForecast(history, p, unit);
    h.history = start.tStart;
    // From the forecast start to the well's production end, in fit time. For example, firstTime
    // 1000, production end 1730, daysPerTime 1 and tStart 400 give 330.
    h.horizon = (h.productionEnd - p.firstTime) / daysPerTime - start.tStart;
    // The run's forecast, ended where the well's production ends: its limit,
    // terminal decline and maximum life hold as they would have.
    ForecastOptions fo = settings.forecast;
    fo.horizon = h.horizon;
    const auto reserves = ReservesOfFit({fit.q0, fit.a, fit.b}, p, start, fo, units);
    if (!reserves) {
      h.reason = std::string("forecast: ") + forecast::ErrorMessage(reserves.error());
      continue;
    }
    // The reserves' notes go into the reason even when the hindcast ends up "ok".
    for (const std::string& note : reserves.value().notes) AppendNote(h.reason, note);
    h.forecast = reserves.value().remaining;
    h.actual = after;
    if (!(h.forecast > 0.0)) {
      AppendNote(h.reason, "no forecast volume to compare with");
      continue;
    }
    // Also rejects a NaN or infinite sum.
    if (!(h.actual > 0.0) || !std::isfinite(h.actual)) {
      AppendNote(h.reason, "no positive volume produced after the history");
      continue;
    }
    // Positive when the well produced more than forecast; for example, actual 1200 and forecast
    // 1000 give ln 1.2 ≈ 0.182.
    h.lnError = std::log(h.actual / h.forecast);
    h.status = "ok";
    if (withRanges && options.uncertainty.refits > 0) {
      // The resampled ranges use the well's own prepare, fit and model settings and the hindcast's
      // horizon, so they vary the same forecast.
      ReportSettings own = options;
      own.prepare = settings.prepare;
      own.fit = settings.fit;
      own.model = settings.model;
      own.forecast = fo;
      const WellRanges r =
          ResampledRanges(std::string(id) + "@" + FractionText(fraction), p, start, fit, own);
      if (!r.note.empty()) AppendNote(h.reason, r.note);
      h.range = r.remaining;
    }
  }
  return out;
}

// The order must match the cells AppendHindcastRows pushes.
std::vector<std::string> HindcastColumns(bool phases, bool ranges) {
  std::vector<std::string> c{"well"};
  if (phases) c.emplace_back("phase");
  for (const char* name : {"cut", "status", "reason", "model", "n_points", "first_date", "history_end",
                           "production_end", "time_unit", "q0", "a", "b", "history", "horizon",
                           "horizon_ratio", "forecast", "actual", "ln_actual_forecast"}) {
    c.emplace_back(name);
  }
  if (ranges) {
    for (const char* name : {"forecast_p90", "forecast_p50", "forecast_p10", "inside_p90_p10"}) c.emplace_back(name);
  }
  return c;
}

void AppendHindcastRows(const cli::RowWriter& writer, std::string& out, const wells::Well& well,
                        const std::vector<Hindcast>& hindcasts, bool phases, bool ranges,
                        wells::TimeUnit unit) {
  using C = cli::Cell;
  for (const Hindcast& h : hindcasts) {
    const std::string first = std::isnan(h.firstTime) ? std::string() : TimeText(well, h.firstTime);
    const std::string historyEnd = std::isnan(h.historyEnd) ? std::string() : TimeText(well, h.historyEnd);
    const std::string end = std::isnan(h.productionEnd) ? std::string() : TimeText(well, h.productionEnd);
    std::vector<C> cells{C::Text(well.id)};
    if (phases) cells.push_back(C::Text(well.phase));
    cells.push_back(C::Number(h.fraction));
    cells.push_back(C::Text(h.status));
    cells.push_back(C::Text(h.reason));
    cells.push_back(h.model.empty() ? C::Empty() : C::Text(h.model));
    cells.push_back(C::Integer(h.points));
    cells.push_back(first.empty() ? C::Empty() : C::Text(first));
    cells.push_back(historyEnd.empty() ? C::Empty() : C::Text(historyEnd));
    cells.push_back(end.empty() ? C::Empty() : C::Text(end));
    cells.push_back(C::Text(wells::TimeUnitName(unit)));
    // Reach() fills the horizon_ratio column, between horizon and forecast.
    for (const double v : {h.q0, h.a, h.b, h.history, h.horizon, h.Reach(), h.forecast, h.actual, h.lnError}) {
      cells.push_back(C::Number(v));
    }
    if (ranges) {
      for (const double v : {h.range.p90, h.range.p50, h.range.p10}) cells.push_back(C::Number(v));
      // The inside column stays empty unless the hindcast is "ok" and has a P90.
      const bool ranged = h.status == "ok" && !std::isnan(h.range.p90);
      cells.push_back(!ranged ? C::Empty()
                              : C::Text(h.range.p90 <= h.actual && h.actual <= h.range.p10 ? "yes" : "no"));
    }
    writer.AppendRow(out, cells);
  }
}

void HindcastSummary::Add(std::string_view phase, const Hindcast& h) {
  // A linear search, so groups keep the order in which they are first seen.
  auto group = std::find_if(groups_.begin(), groups_.end(),
                            [&](const Group& g) { return g.phase == phase && g.fraction == h.fraction; });
  if (group == groups_.end()) {
    group = groups_.insert(groups_.end(), Group{});
    group->phase = phase;
    group->fraction = h.fraction;
  }
  // A hindcast that is not "ok" counts only toward notOk.
  if (h.status != "ok") {
    ++group->notOk;
    return;
  }
  group->errors.push_back(h.lnError);
  // Only hindcasts with a P90 count toward the ranged share.
  if (!std::isnan(h.range.p90)) {
    ++group->ranged;
    if (h.range.p90 <= h.actual && h.actual <= h.range.p10) ++group->inside;
  }
}

std::vector<std::string> HindcastSummary::Lines() const {
  std::vector<std::string> lines;
  for (const Group& g : groups_) {
    std::string line = "hindcasts";
    if (!g.phase.empty()) line += " of " + g.phase;
    line += " at " + FractionText(g.fraction) + " of each well's life: " + std::to_string(g.errors.size()) + " made";
    if (g.notOk > 0) line += ", " + std::to_string(g.notOk) + " skipped or failed";
    if (!g.errors.empty()) {
      std::vector<double> errors = g.errors;
      // The bias is the median of the signed log errors, and the spread the median of their
      // absolute values. For example, -0.2, 0.1 and 0.4 give a bias of 0.1 and a spread of 0.2.
      const double bias = robust::Median(errors);
      for (double& e : errors) e = std::fabs(e);
      const double spread = robust::Median(errors);
      char text[160];
      std::snprintf(text, sizeof text, "; median |ln(actual/forecast)| %.3g, bias (median ln) %+.3g", spread,
                    bias);
      line += text;
    }
    if (g.ranged > 0) {
      char text[96];
      std::snprintf(text, sizeof text, "; actual inside P90-P10 in %lld of %lld (%.0f %%)",
                    static_cast<long long>(g.inside), static_cast<long long>(g.ranged),
                    100.0 * static_cast<double>(g.inside) / static_cast<double>(g.ranged));
      line += text;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace declfit::report
