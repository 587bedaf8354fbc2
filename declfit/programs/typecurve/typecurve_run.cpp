#include "declfit/programs/typecurve/typecurve_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "declfit/cli/option_values.h"
#include "declfit/cli/ordered_pool.h"
#include "declfit/cli/program_files.h"
#include "declfit/cli/row_writer.h"
#include "declfit/cli/threads.h"
#include "declfit/parallel/worker_team.h"
#include "declfit/programs/typecurve/typecurve_plot.h"
#include "declfit/report/fitted_reserves.h"
#include "declfit/report/forecast_units.h"
#include "declfit/report/well_source.h"
#include "declfit/report/well_values.h"
#include "declfit/wells/field_value.h"
#include "declfit/wells/prepare.h"

namespace declfit::batch {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Wells in flight per thread, as in declfit-batch.
constexpr std::size_t kWellsInFlightPerThread = 16;

// One well fitted and forecast, or why it is left out.
struct FittedWell {
  std::string id;
  wells::PreparedWell p;
  std::optional<FittedReserves> reserves;
  double scale = 1.0;
  std::string leftOut;  // empty: behind the curve
};

FittedWell FitOne(const TypeCurveOptions& o, wells::Well& well, double scale) {
  const FieldOptions& w = o.wells;
  FittedWell f;
  f.id = well.id;
  f.scale = scale;
  f.p = wells::PrepareWell(well, w.prepare);
  if (f.p.skipped) {
    f.leftOut = "skipped: " + *f.p.skipped;
    return f;
  }
  const std::vector<robust::FitResult> fits = robust::FitWell(w.model, f.p.t, f.p.q, w.fit);
  const robust::FitResult& fit = fits.front();
  if (fit.status != robust::FitStatus::kOk) {
    f.leftOut = "failed: " + fit.reason;
    return f;
  }
  const auto reserves = ReservesOfFit({fit.q0, fit.a, fit.b}, f.p, StartOfForecast(well, f.p, w.prepare.unit),
                                      w.forecast, UnitsOf(w.prepare.unit));
  if (!reserves) {
    f.leftOut = std::string("forecast: ") + forecast::ErrorMessage(reserves.error());
    return f;
  }
  f.reserves = reserves.value();
  return f;
}

// The divisor of a well: its value in the normalisation column.
std::optional<double> ScaleOf(const std::unordered_map<std::string, std::string>& scales,
                              const std::string& id, std::string& why) {
  const auto at = scales.find(id);
  if (at == scales.end()) {
    why = "no value to normalise by";
    return std::nullopt;
  }
  const std::optional<double> v = ParseNumberArgument(at->second);
  if (!v || !(*v > 0.0)) {
    why = "the value to normalise by is not a positive number: \"" + at->second + "\"";
    return std::nullopt;
  }
  return v;
}

// An Arps curve fitted to per-period rates; periods whose rate is not
// positive (every well abandoned, or a NaN) are left out of the fit.
TypeCurveFit FitRates(const TypeCurveOptions& o, const std::vector<typecurve::PeriodRates>& periods,
                      double typecurve::PeriodRates::*rate, double medianScale) {
  wells::PreparedWell p;
  for (std::size_t k = 0; k < periods.size(); ++k) {
    const double q = periods[k].*rate;
    if (q > 0.0 && std::isfinite(q)) {
      p.t.push_back(static_cast<double>(k));
      p.q.push_back(q);
    }
  }
  TypeCurveFit out{{}, kNaN};
  if (p.t.size() < static_cast<std::size_t>(std::max(o.wells.prepare.minPoints, 4))) {
    out.fit.reason = "too few periods with a positive rate: " + std::to_string(p.t.size());
    return out;
  }
  out.fit = robust::FitWell(o.wells.model, p.t, p.q, o.wells.fit).front();
  if (out.fit.status != robust::FitStatus::kOk) return out;
  // The limit rate is a well's; the type curve's rates are per unit of the
  // normalisation column, so its limit is that of a well of the median size.
  ForecastOptions end = o.wells.forecast;
  if (end.limit) *end.limit /= medianScale;
  // A type curve is the forecast of a new well: nothing produced yet, its
  // whole volume from period 0 (the horizon counted from there too).
  constexpr ForecastStart kNewWell{0.0, 0.0, 0.0};
  const auto reserves =
      ReservesOfFit({out.fit.q0, out.fit.a, out.fit.b}, p, kNewWell, end, UnitsOf(o.wells.prepare.unit));
  if (reserves) {
    out.eur = reserves.value().eur;
  } else {
    out.fit.reason = std::string("forecast: ") + forecast::ErrorMessage(reserves.error());
  }
  return out;
}

// A fitted type curve's rate at t, terminal decline included; NaN without one.
double CurveRate(const TypeCurveFit& f, double t, const TypeCurveOptions& o) {
  if (f.fit.status != robust::FitStatus::kOk) return kNaN;
  const auto curve = MakeFittedCurve({f.fit.q0, f.fit.a, f.fit.b}, o.wells.forecast.dmin,
                                     UnitsOf(o.wells.prepare.unit));
  return curve ? forecast::Rate(curve.value(), t) : kNaN;
}

void Complain(const std::string& message) {
  std::fprintf(stderr, "declfit-typecurve: %s\n", message.c_str());
}

}  // namespace

TypeCurve BuildTypeCurve(const TypeCurveOptions& o, std::vector<wells::Well>&& all,
                         const std::unordered_map<std::string, std::string>& scales, int threads) {
  TypeCurve out;
  std::vector<FittedWell> fitted;
  fitted.reserve(all.size());
  std::size_t next = 0;
  RunOrdered<std::pair<wells::Well*, double>, FittedWell>(
      threads, kWellsInFlightPerThread * static_cast<std::size_t>(std::max(threads, 1)),
      [&]() -> std::optional<std::pair<wells::Well*, double>> {
        while (next < all.size()) {
          wells::Well& well = all[next++];
          if (o.normalize.empty()) return std::pair{&well, 1.0};
          std::string why;
          const std::optional<double> scale = ScaleOf(scales, well.id, why);
          if (scale) return std::pair{&well, *scale};
          out.leftOut.push_back(well.id + ": " + why);
        }
        return std::nullopt;
      },
      [&](std::pair<wells::Well*, double>& item) { return FitOne(o, *item.first, item.second); },
      [&](FittedWell&& f) { fitted.push_back(std::move(f)); });

  // In the order of the identifiers, so that the sums of the means (and
  // every other byte) do not depend on the order of the input.
  std::stable_sort(fitted.begin(), fitted.end(),
                   [](const FittedWell& x, const FittedWell& y) { return x.id < y.id; });

  // The periods: as asked, or the longest history.
  std::size_t periods = o.periods;
  std::vector<double> eurs, scaleValues;
  for (const FittedWell& f : fitted) {
    if (!f.leftOut.empty()) {
      out.leftOut.push_back(f.id + ": " + f.leftOut);
      continue;
    }
    if (o.periods == 0) periods = std::max(periods, typecurve::ObservedPeriods(f.p.t));
    eurs.push_back(f.reserves->eur / f.scale);
    scaleValues.push_back(f.scale);
  }
  std::vector<typecurve::AlignedWell> aligned;
  aligned.reserve(eurs.size());
  for (const FittedWell& f : fitted) {
    if (!f.leftOut.empty()) continue;
    aligned.push_back(
        typecurve::AlignWell(f.p.t, f.p.q, f.reserves->curve, f.reserves->span.tEnd, periods, f.scale));
  }
  std::sort(out.leftOut.begin(), out.leftOut.end());
  out.wells = aligned.size();
  out.periods = typecurve::TypeCurve(aligned, periods);
  out.wellEur = typecurve::RangeOf(eurs);
  if (!scaleValues.empty()) out.medianScale = typecurve::RangeOf(scaleValues).p50;
  out.p50 = FitRates(o, out.periods, &typecurve::PeriodRates::p50, out.medianScale);
  out.mean = FitRates(o, out.periods, &typecurve::PeriodRates::mean, out.medianScale);
  return out;
}

std::string TypeCurveTable(const TypeCurve& curve, const TypeCurveOptions& o) {
  const RowWriter writer(o.wells.format, {"period", "wells", "wells_forecast", "rate_p90", "rate_p50",
                                          "rate_p10", "rate_mean", "fit_p50", "fit_mean"});
  std::string out = writer.Header();
  for (std::size_t k = 0; k < curve.periods.size(); ++k) {
    const typecurve::PeriodRates& r = curve.periods[k];
    const double t = static_cast<double>(k);
    const Cell cells[] = {Cell::Integer(static_cast<std::int64_t>(k)),
                          Cell::Integer(static_cast<std::int64_t>(r.wells)),
                          Cell::Integer(static_cast<std::int64_t>(r.forecast)),
                          Cell::Number(r.p90),
                          Cell::Number(r.p50),
                          Cell::Number(r.p10),
                          Cell::Number(r.mean),
                          Cell::Number(CurveRate(curve.p50, t, o)),
                          Cell::Number(CurveRate(curve.mean, t, o))};
    writer.AppendRow(out, cells);
  }
  return out;
}

std::string TypeCurveSummary(const TypeCurve& curve, const TypeCurveOptions& o) {
  const RowWriter writer(o.wells.format, {"item", "model", "status", "reason", "q0", "a", "b", "eur",
                                          "eur_p90", "eur_p50", "eur_p10", "wells"});
  std::string out = writer.Header();
  const auto fitRow = [&](std::string_view item, const TypeCurveFit& f) {
    const bool ok = f.fit.status == robust::FitStatus::kOk;
    const Cell cells[] = {Cell::Text(item),
                          ok ? Cell::Text(robust::ModelName(f.fit.model)) : Cell::Empty(),
                          Cell::Text(ok ? "ok" : "failed"),
                          Cell::Text(f.fit.reason),
                          Cell::Number(ok ? f.fit.q0 : kNaN),
                          Cell::Number(ok ? f.fit.a : kNaN),
                          Cell::Number(ok ? f.fit.b : kNaN),
                          Cell::Number(f.eur),
                          Cell::Empty(),
                          Cell::Empty(),
                          Cell::Empty(),
                          Cell::Integer(static_cast<std::int64_t>(curve.wells))};
    writer.AppendRow(out, cells);
  };
  fitRow("p50_curve", curve.p50);
  fitRow("mean_curve", curve.mean);
  const Cell cells[] = {Cell::Text("wells"),
                        Cell::Empty(),
                        Cell::Text(curve.wells > 0 ? "ok" : "failed"),
                        Cell::Empty(),
                        Cell::Empty(),
                        Cell::Empty(),
                        Cell::Empty(),
                        Cell::Empty(),
                        Cell::Number(curve.wellEur.p90),
                        Cell::Number(curve.wellEur.p50),
                        Cell::Number(curve.wellEur.p10),
                        Cell::Integer(static_cast<std::int64_t>(curve.wells))};
  writer.AppendRow(out, cells);
  return out;
}

int RunTypeCurve(const TypeCurveOptions& o) {
  // Every output is checked against every input before anything is read:
  // an output opened for writing would truncate its input.
  std::vector<std::string> outputNames{o.wells.output};
  for (const std::string* name : {&o.summary, &o.svg}) {
    if (!name->empty()) outputNames.push_back(*name);
  }
  for (const std::optional<std::string>& clash :
       {OutputOverwritesInput(o.wells.inputs, outputNames), OutputsAreOneFile(outputNames)}) {
    if (clash) {
      Complain(*clash);
      return kTypeCurveError;
    }
  }
  std::string error;
  std::vector<wells::Well> all;
  std::unordered_map<std::string, std::string> scales;
  wells::BadRows skipped;
  if (!ReadAllWells(o.wells, all, skipped, error) ||
      (!o.normalize.empty() && !ReadWellValues(o.wells, o.normalize, scales, error))) {
    Complain(error);
    return kTypeCurveError;
  }
  for (const std::string& line : SkippedRowsLines(skipped)) Complain(line);
  const std::size_t read = all.size();
  std::string threadNote;
  const int threads = RunThreads(o.wells.threads, threadNote);
  if (!threadNote.empty()) Complain(threadNote);
  const TypeCurve curve = BuildTypeCurve(o, std::move(all), scales, threads);
  for (const std::string& line : curve.leftOut) Complain("left out " + line);
  if (curve.wells == 0) {
    Complain("no well to build a type curve from (" + std::to_string(read) + " read)");
    return kTypeCurveError;
  }
  if (!o.wells.quiet) {
    Complain(std::to_string(curve.wells) + " of " + std::to_string(read) + " wells behind the type curve");
  }

  // Every output opened before a byte is written to any.
  Output table(o.wells.output);
  std::optional<Output> summary, svg;
  if (!o.summary.empty()) summary.emplace(o.summary);
  if (!o.svg.empty()) svg.emplace(o.svg);
  Output* const outputs[] = {&table, summary ? &*summary : nullptr, svg ? &*svg : nullptr};
  for (Output* out : outputs) {
    if (out != nullptr && !out->Open()) {
      Complain(out->error());
      return kTypeCurveError;
    }
  }
  table.Write(TypeCurveTable(curve, o));
  if (summary) summary->Write(TypeCurveSummary(curve, o));
  if (svg) {
    std::vector<double> fitted;
    for (std::size_t k = 0; k < curve.periods.size(); ++k) {
      fitted.push_back(CurveRate(curve.p50, static_cast<double>(k), o));
    }
    svg->Write(FanPlotSvg(curve.periods, fitted, curve.wells, wells::TimeUnitName(o.wells.prepare.unit)));
  }
  int status = curve.leftOut.empty() ? kTypeCurveOk : kTypeCurveLeftOut;
  for (Output* out : outputs) {
    if (out != nullptr && !out->Close()) {
      Complain(out->error());
      status = kTypeCurveError;
    }
  }
  return status;
}

}  // namespace declfit::batch
