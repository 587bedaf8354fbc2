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
#include "declfit/cli/stop_signals.h"
#include "declfit/cli/threads.h"
#include "declfit/parallel/worker_team.h"
#include "declfit/programs/typecurve/typecurve_plot.h"
#include "declfit/report/fitted_reserves.h"
#include "declfit/report/forecast_units.h"
#include "declfit/report/report_inputs.h"
#include "declfit/report/well_report.h"
#include "declfit/report/well_source.h"
#include "declfit/report/well_settings.h"
#include "declfit/report/well_values.h"
#include "declfit/wells/field_value.h"
#include "declfit/wells/prepare.h"

namespace declfit::typecurve_program {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One well fitted and forecast, or why it is left out.
struct FittedWell {
  std::string id;
  wells::PreparedWell p;
  std::optional<report::FittedReserves> reserves;
  double scale = 1.0;
  std::string leftOut;  // empty: behind the curve
};

FittedWell FitOne(const TypeCurveOptions& o, const wells::OverrideTable* overrides, wells::Well& well,
                  double scale) {
  // The command line's options, with the well's overrides applied.
  const report::WellSettings w =
      report::SettingsOf(o.wells, overrides != nullptr ? overrides->Find(well.id) : nullptr);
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
  const auto reserves = report::ReservesOfFit({fit.q0, fit.a, fit.b}, f.p, report::StartOfForecast(well, f.p, w.prepare.unit),
                                      w.forecast, report::UnitsOf(w.prepare.unit));
  if (!reserves) {
    f.leftOut = std::string("forecast: ") + forecast::ErrorMessage(reserves.error());
    return f;
  }
  f.reserves = reserves.value();
  // Rates and volumes per unit of the normalisation: a divisor so small (or
  // so large) that they leave the normal range of a double would put
  // infinite (or vanishing) rates into every period.
  if (scale != 1.0) {
    const double peak = std::max(fit.q0, *std::max_element(f.p.q.begin(), f.p.q.end()));
    const auto normal = [](double v) { return std::isfinite(v) && v >= std::numeric_limits<double>::min(); };
    if (!normal(peak / scale) || !normal(f.reserves->eur / scale)) {
      std::string value;
      cli::AppendNumber(value, scale);
      f.leftOut = "divided by its value to normalise by, " + value +
                  ", its rates or EUR are beyond the range of a double";
      f.reserves.reset();
    }
  }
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
  const std::optional<double> v = cli::ParseNumberArgument(at->second);
  if (!v || !(*v > 0.0)) {
    why = "the value to normalise by is not a positive number: \"" + at->second + "\"";
    return std::nullopt;
  }
  return v;
}

// An Arps curve fitted to per-period rates; periods whose rate is not
// positive (every well abandoned, or a NaN) are left out of the fit.
TypeCurveFit FitRates(const TypeCurveOptions& o, const std::vector<typecurve::PeriodRates>& periods,
                      double typecurve::PeriodRates::*rate, double medianScale, double offset) {
  wells::PreparedWell p;
  for (std::size_t k = 0; k < periods.size(); ++k) {
    const double q = periods[k].*rate;
    if (q > 0.0 && std::isfinite(q)) {
      p.t.push_back(static_cast<double>(k) + offset);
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
  report::ForecastOptions end = o.wells.forecast;
  if (end.limit) *end.limit /= medianScale;
  // A type curve is the forecast of a new well: nothing produced yet, its
  // whole volume from period 0 (the horizon counted from there too).
  constexpr report::ForecastStart kNewWell{0.0, 0.0, 0.0};
  const auto reserves =
      report::ReservesOfFit({out.fit.q0, out.fit.a, out.fit.b}, p, kNewWell, end, report::UnitsOf(o.wells.prepare.unit));
  if (reserves) {
    out.eur = reserves.value().eur;
    const std::optional<std::string> life =
        report::MaxLifeNote(reserves.value().curve, 0.0, end, report::UnitsOf(o.wells.prepare.unit));
    if (life) report::AppendNote(out.fit.reason, *life);
  } else {
    out.fit.reason = std::string("forecast: ") + forecast::ErrorMessage(reserves.error());
  }
  return out;
}

// A fitted type curve's rate at t, terminal decline included; NaN without one.
double CurveRate(const TypeCurveFit& f, double t, const TypeCurveOptions& o) {
  if (f.fit.status != robust::FitStatus::kOk) return kNaN;
  const auto curve = report::MakeFittedCurve({f.fit.q0, f.fit.a, f.fit.b}, o.wells.forecast.dmin,
                                     report::UnitsOf(o.wells.prepare.unit));
  return curve ? forecast::Rate(curve.value(), t) : kNaN;
}

void Complain(const std::string& message) {
  std::fprintf(stderr, "declfit-typecurve: %s\n", message.c_str());
}

// The checks of the overrides' names; a model there is one curve per well,
// as --model is.
wells::OverrideNames TypeCurveOverrideNames() {
  wells::OverrideNames names = report::OverrideNameChecks();
  names.isModel = [](std::string_view name) { return name != "all" && report::ModelChoiceFromName(name); };
  names.modelWords = "exponential, hyperbolic, harmonic, exp, hyp, har or best (one curve per well)";
  return names;
}

}  // namespace

TypeCurve BuildTypeCurve(const TypeCurveOptions& o, std::vector<wells::Well>&& all,
                         const std::unordered_map<std::string, std::string>& scales, int threads,
                         const wells::OverrideTable* overrides) {
  TypeCurve out;
  std::vector<FittedWell> fitted;
  fitted.reserve(all.size());
  std::size_t next = 0;
  cli::RunOrdered<std::pair<wells::Well*, double>, FittedWell>(
      threads, report::kWellsInFlightPerThread * static_cast<std::size_t>(std::max(threads, 1)),
      [&]() -> std::optional<std::pair<wells::Well*, double>> {
        // SIGINT or SIGTERM: no further well is fitted; the run stops.
        if (cli::StopSignal() != 0) return std::nullopt;
        while (next < all.size()) {
          wells::Well& well = all[next++];
          if (o.normalize.empty()) return std::pair{&well, 1.0};
          std::string why;
          const std::optional<double> scale = ScaleOf(scales, well.id, why);
          if (scale) return std::pair{&well, *scale};
          if (overrides != nullptr) overrides->Find(well.id);  // the well is in the input
          out.leftOut.push_back(well.id + ": " + why);
        }
        return std::nullopt;
      },
      [&](std::pair<wells::Well*, double>& item) { return FitOne(o, overrides, *item.first, item.second); },
      [&](FittedWell&& f) { fitted.push_back(std::move(f)); });

  // In the order of the identifiers, so that the sums of the means (and
  // every other byte) do not depend on the order of the input.
  std::stable_sort(fitted.begin(), fitted.end(),
                   [](const FittedWell& x, const FittedWell& y) { return x.id < y.id; });

  // The periods: as asked, or the longest history. A well whose history
  // spans more periods than a type curve has would make its periods as
  // long: it is left out.
  std::size_t periods = o.periods;
  std::vector<double> eurs, scaleValues;
  for (FittedWell& f : fitted) {
    if (f.leftOut.empty() && o.periods == 0) {
      const std::optional<std::size_t> observed = typecurve::ObservedPeriods(f.p.t, f.p.midPeriod ? 0.5 : 0.0);
      if (observed) {
        periods = std::max(periods, *observed);
      } else {
        char span[32];
        std::snprintf(span, sizeof span, "%.6g", f.p.t.back());
        f.leftOut = std::string("its history spans ") + span + " " +
                    std::string(wells::TimeUnitName(o.wells.prepare.unit)) +
                    " from its first fitted point, more than the " + std::to_string(typecurve::kMaxPeriods) +
                    " periods of a type curve (--periods N takes the first N of every well)";
      }
    }
    if (!f.leftOut.empty()) {
      out.leftOut.push_back(f.id + ": " + f.leftOut);
      continue;
    }
    eurs.push_back(f.reserves->eur / f.scale);
    scaleValues.push_back(f.scale);
  }
  // Where a period's rate belongs: at its middle when every well's rates
  // are the mean rates of periods.
  bool allMidPeriod = true;
  for (const FittedWell& f : fitted) {
    if (f.leftOut.empty()) allMidPeriod = allMidPeriod && f.p.midPeriod;
  }
  out.offset = allMidPeriod ? 0.5 : 0.0;
  // Each well read period by period: memory for the wells, not for the
  // wells times the periods.
  std::vector<typecurve::AlignedWell> aligned;
  aligned.reserve(eurs.size());
  for (const FittedWell& f : fitted) {
    if (!f.leftOut.empty()) continue;
    aligned.push_back({f.p.t, f.p.q, &f.reserves->curve, f.reserves->span.tEnd, f.scale, f.p.midPeriod ? 0.5 : 0.0});
  }
  std::sort(out.leftOut.begin(), out.leftOut.end());
  out.wells = aligned.size();
  out.periods = typecurve::TypeCurve(aligned, periods);
  out.wellEur = typecurve::RangeOf(eurs);
  if (!scaleValues.empty()) out.medianScale = typecurve::RangeOf(scaleValues).p50;
  out.p50 = FitRates(o, out.periods, &typecurve::PeriodRates::p50, out.medianScale, out.offset);
  out.mean = FitRates(o, out.periods, &typecurve::PeriodRates::mean, out.medianScale, out.offset);
  return out;
}

void WriteTypeCurveTable(const TypeCurve& curve, const TypeCurveOptions& o,
                         const std::function<void(std::string_view)>& write) {
  // Handed over in pieces of about this many bytes: a table of a million
  // periods is never held whole.
  constexpr std::size_t kPiece = 1 << 16;
  const cli::RowWriter writer(o.wells.format, {"period", "wells", "wells_forecast", "rate_p90", "rate_p50",
                                          "rate_p10", "rate_mean", "fit_p50", "fit_mean"});
  std::string out = writer.Header();
  for (std::size_t k = 0; k < curve.periods.size(); ++k) {
    if (out.size() >= kPiece) {
      write(out);
      out.clear();
    }
    const typecurve::PeriodRates& r = curve.periods[k];
    const double t = static_cast<double>(k) + curve.offset;
    const cli::Cell cells[] = {cli::Cell::Integer(static_cast<std::int64_t>(k)),
                          cli::Cell::Integer(static_cast<std::int64_t>(r.wells)),
                          cli::Cell::Integer(static_cast<std::int64_t>(r.forecast)),
                          cli::Cell::Number(r.p90),
                          cli::Cell::Number(r.p50),
                          cli::Cell::Number(r.p10),
                          cli::Cell::Number(r.mean),
                          cli::Cell::Number(CurveRate(curve.p50, t, o)),
                          cli::Cell::Number(CurveRate(curve.mean, t, o))};
    writer.AppendRow(out, cells);
  }
  write(out);
}

std::string TypeCurveSummary(const TypeCurve& curve, const TypeCurveOptions& o) {
  const cli::RowWriter writer(o.wells.format, {"item", "model", "status", "reason", "q0", "a", "b", "eur",
                                          "eur_p90", "eur_p50", "eur_p10", "wells"});
  std::string out = writer.Header();
  const auto fitRow = [&](std::string_view item, const TypeCurveFit& f) {
    const bool ok = f.fit.status == robust::FitStatus::kOk;
    const cli::Cell cells[] = {cli::Cell::Text(item),
                          ok ? cli::Cell::Text(robust::ModelName(f.fit.model)) : cli::Cell::Empty(),
                          cli::Cell::Text(ok ? "ok" : "failed"),
                          cli::Cell::Text(f.fit.reason),
                          cli::Cell::Number(ok ? f.fit.q0 : kNaN),
                          cli::Cell::Number(ok ? f.fit.a : kNaN),
                          cli::Cell::Number(ok ? f.fit.b : kNaN),
                          cli::Cell::Number(f.eur),
                          cli::Cell::Empty(),
                          cli::Cell::Empty(),
                          cli::Cell::Empty(),
                          cli::Cell::Integer(static_cast<std::int64_t>(curve.wells))};
    writer.AppendRow(out, cells);
  };
  fitRow("p50_curve", curve.p50);
  fitRow("mean_curve", curve.mean);
  const cli::Cell cells[] = {cli::Cell::Text("wells"),
                        cli::Cell::Empty(),
                        cli::Cell::Text(curve.wells > 0 ? "ok" : "failed"),
                        cli::Cell::Empty(),
                        cli::Cell::Empty(),
                        cli::Cell::Empty(),
                        cli::Cell::Empty(),
                        cli::Cell::Empty(),
                        cli::Cell::Number(curve.wellEur.p90),
                        cli::Cell::Number(curve.wellEur.p50),
                        cli::Cell::Number(curve.wellEur.p10),
                        cli::Cell::Integer(static_cast<std::int64_t>(curve.wells))};
  writer.AppendRow(out, cells);
  return out;
}

int RunTypeCurve(const TypeCurveOptions& given) {
  TypeCurveOptions o = given;
  // Every output is checked against every input before anything is read:
  // an output opened for writing would truncate its input.
  std::vector<std::string> outputNames{o.wells.output};
  for (const std::string* name : {&o.summary, &o.svg}) {
    if (!name->empty()) outputNames.push_back(*name);
  }
  for (const std::optional<std::string>& clash :
       {cli::OutputOverwritesInput(report::FilesRead(o.wells), outputNames), cli::OutputsAreOneFile(outputNames)}) {
    if (clash) {
      Complain(*clash);
      return kTypeCurveError;
    }
  }
  std::string error;
  std::vector<wells::Well> all;
  std::unordered_map<std::string, std::string> scales;
  wells::BadRows skipped;
  if (!report::ReadAllWells(o.wells, all, skipped, error) ||
      (!o.normalize.empty() && !report::ReadWellValues(o.wells, o.normalize, scales, error))) {
    Complain(error);
    return kTypeCurveError;
  }
  if (const int signal = cli::StopSignal()) return cli::StopStatus(signal);
  report::WellFiles files;
  if (!files.Read(o.wells, error, TypeCurveOverrideNames())) {
    Complain(error);
    return kTypeCurveError;
  }
  for (const std::string& line : report::SkippedRowsLines(skipped)) Complain(line);
  // The periods follow the data's own period (months for monthly data)
  // unless --time-unit says otherwise.
  if (!o.wells.timeUnitGiven) {
    if (const std::optional<wells::TimeUnit> unit = wells::DataTimeUnit(all)) {
      o.wells.prepare.unit = *unit;
      if (!o.wells.quiet && *unit != given.wells.prepare.unit) {
        Complain(std::string("periods of ") + std::string(wells::TimeUnitName(*unit)) +
                 ", the data's own period (--time-unit chooses another)");
      }
    }
  }
  const std::size_t read = all.size();
  std::string threadNote;
  const int threads = cli::RunThreads(o.wells.threads, threadNote);
  if (!threadNote.empty()) Complain(threadNote);
  const TypeCurve curve = BuildTypeCurve(o, std::move(all), scales, threads, files.overrides());
  if (const int signal = cli::StopSignal()) return cli::StopStatus(signal);
  // A well of the overrides that the input does not hold (in this shard) is
  // an error: its name is likely mistyped.
  if (const std::optional<std::string> unseen = files.Unseen(o.wells)) {
    Complain(*unseen);
    return kTypeCurveError;
  }
  for (const std::string& line : curve.leftOut) Complain("left out " + line);
  if (curve.wells == 0) {
    Complain("no well to build a type curve from (" + std::to_string(read) + " read)");
    return kTypeCurveError;
  }
  if (!o.wells.quiet) {
    Complain(std::to_string(curve.wells) + " of " + std::to_string(read) + " wells behind the type curve");
  }

  // Every output opened before a byte is written to any.
  cli::Output table(o.wells.output);
  std::optional<cli::Output> summary, svg;
  if (!o.summary.empty()) summary.emplace(o.summary);
  if (!o.svg.empty()) svg.emplace(o.svg);
  cli::Output* const outputs[] = {&table, summary ? &*summary : nullptr, svg ? &*svg : nullptr};
  for (cli::Output* out : outputs) {
    if (out != nullptr && !out->Open()) {
      Complain(out->error());
      return kTypeCurveError;
    }
  }
  WriteTypeCurveTable(curve, o, [&](std::string_view piece) { table.Write(piece); });
  if (summary) summary->Write(TypeCurveSummary(curve, o));
  if (svg) {
    std::vector<double> fitted;
    for (std::size_t k = 0; k < curve.periods.size(); ++k) {
      fitted.push_back(CurveRate(curve.p50, static_cast<double>(k) + curve.offset, o));
    }
    svg->Write(FanPlotSvg(curve.periods, fitted, curve.wells, wells::TimeUnitName(o.wells.prepare.unit)));
  }
  int status = curve.leftOut.empty() ? kTypeCurveOk : kTypeCurveLeftOut;
  for (cli::Output* out : outputs) {
    if (out != nullptr && !out->Close()) {
      Complain(out->error());
      status = kTypeCurveError;
    }
  }
  // The named outputs are put in place once all are written: a run that
  // failed or was stopped leaves none.
  if (const int signal = cli::StopSignal()) return cli::StopStatus(signal);
  for (cli::Output* out : outputs) {
    if (status != kTypeCurveError && out != nullptr && !out->Commit()) {
      Complain(out->error());
      status = kTypeCurveError;
    }
  }
  return status;
}

}  // namespace declfit::typecurve_program
