/*
 * Runs declfit-forecast. RunForecast reads the economics inputs when they are asked for and
 * refuses an output that is also an input. It then forecasts either the command line's single
 * curve, building the whole text before writing, or each ok row of a fits file through
 * ForecastFits, writing row by row. ForecastWriter fixes its columns once from the command, and
 * Append turns one curve into table rows, one summary row, or a priced cash flow. CurveEconomics
 * must be read before any writer uses it, and Unseen is asked only after every curve.
 */
#include "declfit/programs/forecast/forecast_run.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <list>
#include <utility>

#include "declfit/cli/program_files.h"
#include "declfit/cli/stop_signals.h"
#include "declfit/forecast/forecast_table.h"
#include "declfit/wells/field_value.h"
#include "declfit/wells/table_reader.h"

namespace declfit::forecast_program {
namespace {

// Marks summary values that do not apply: no switch point, no --limit, no --horizon.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void Complain(const std::string& message) {
  std::fprintf(stderr, "declfit-forecast: %s\n", message.c_str());
}

// The output's error, told; the status of a run that ends on it.
int Failed(const cli::Output& output) {
  Complain(output.error());
  return kForecastError;
}

// The order here must match the cells Append writes. A table with a well is
// well,model,t,rate,volume,cumulative; without one it is the last four. A priced table uses only
// the cash-flow columns, whatever withWell is. An unpriced summary with a well has 11 columns.
std::vector<std::string> Columns(const ForecastCommand& c, bool withWell) {
  const bool priced = c.economics.Asked();
  if (priced && !c.summary) return report::CashflowColumns();
  std::vector<std::string> columns;
  if (withWell) columns.emplace_back("well");
  if (c.summary) {
    for (const char* name : {"model", "q0", "a", "b", "dmin", "t_switch", "q_switch", "t_limit", "eur",
                             "np_horizon"}) {
      columns.emplace_back(name);
    }
    if (priced) {
      for (std::string& name : report::EconomicsColumns(c.economics.discounting)) columns.push_back(std::move(name));
      columns.emplace_back("reason");
    }
  } else {
    if (withWell) columns.emplace_back("model");
    for (const char* name : {"t", "rate", "volume", "cumulative"}) columns.emplace_back(name);
  }
  return columns;
}

// The columns of a fits file that a forecast reads; q0, a and b in a row.
// A type curve's summary names its curves in "item" and has no time unit.
struct FitsColumns {
  // kQ0, kA and kB are consecutive, so the coefficient loop reaches them as kQ0 + k. kCount is 7
  // and sizes both arrays.
  enum { kWell, kModel, kStatus, kQ0, kA, kB, kTimeUnit, kCount };
  static constexpr const char* kNames[kCount] = {"well", "model", "status", "q0", "a", "b", "time_unit"};
  // For a type curve, kTimeUnit is never filled and never read, because the unit comes from
  // --time-unit instead.
  std::size_t index[kCount];
};
constexpr std::string_view kTypeCurveItem = "item";
// The row of a type curve's summary that holds the wells' EURs, not a curve.
constexpr std::string_view kTypeCurveWellsRow = "wells";

// The first header field equal to name, so a duplicated column resolves to its leftmost copy.
std::optional<std::size_t> ColumnIndex(const wells::TableRecord& header, std::string_view name) {
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    if (header.fields[i].text == name) return i;
  }
  return std::nullopt;
}

// Every ok row of the fits file: one forecast each, written as it is made.
int ForecastFits(const ForecastCommand& c, const CurveEconomics* economics, cli::Output& output) {
  std::string error;
  const FilePtr input = cli::OpenInput(c.from, error);
  if (!input) {
    Complain(error);
    return kForecastError;
  }
  const std::string shownName = cli::InputName(c.from);
  const auto malformed = [&](const std::string& why) {
    Complain(shownName + ": " + why);
    return kForecastError;
  };

  wells::TableReader reader(input.get(), ',');
  wells::TableRecord record;
  wells::TableStatus status = reader.Next(record);
  if (status == wells::TableStatus::kError) return malformed(reader.Error());
  if (status == wells::TableStatus::kEnd) return malformed("empty: no header");
  FitsColumns columns;
  // A type curve's summary is recognised by having "item" and no "well" column. A header with both
  // is read as declfit-batch output.
  const bool typeCurve = !ColumnIndex(record, FitsColumns::kNames[FitsColumns::kWell]) &&
                         ColumnIndex(record, kTypeCurveItem);
  for (int k = 0; k < FitsColumns::kCount; ++k) {
    std::string_view name = FitsColumns::kNames[k];
    if (typeCurve && k == FitsColumns::kWell) name = kTypeCurveItem;
    if (typeCurve && k == FitsColumns::kTimeUnit) {
      // Checked while scanning the header, so a missing --time-unit is reported before any row.
      if (!c.unit) return malformed("a type curve's summary has no time_unit: give --time-unit U");
      continue;
    }
    const std::optional<std::size_t> i = ColumnIndex(record, name);
    if (!i) {
      return malformed("no column " + std::string(name) +
                       ": not a CSV output of declfit-batch nor a summary of declfit-typecurve");
    }
    columns.index[k] = *i;
  }
  // A fitted well's curve starts at its first fitted date, years before the
  // as-of date: priced from there, its history would be sold again.
  if (economics != nullptr && !typeCurve) {
    return malformed(std::string(kFittedWellsNotPriced));
  }
  // Each data row must have exactly the header's field count, checked before any field is indexed.
  const std::size_t width = record.fields.size();

  const ForecastWriter writer(c, true, cli::OutputFormat::kCsv, economics);
  if (!output.Write(writer.Header())) return Failed(output);
  int result = kForecastOk;
  std::string rows;
  while ((status = reader.Next(record)) == wells::TableStatus::kRecord) {
    if (cli::StopSignal() != 0) return kForecastError;  // the run stops: RunForecast says how
    // Only error messages name the line.
    const auto where = [&record] { return "line " + std::to_string(record.line); };
    if (record.fields.size() != width) {
      return malformed(where() + ": " + std::to_string(record.fields.size()) + " fields, the header has " +
                       std::to_string(width));
    }
    const auto field = [&](int k) -> const wells::TableField& { return record.fields[columns.index[k]]; };
    // Rows whose status is not ok, and a type curve's wells row, are skipped silently and count as
    // neither success nor failure.
    if (field(FitsColumns::kStatus).text != "ok") continue;
    if (typeCurve && field(FitsColumns::kWell).text == kTypeCurveWellsRow) continue;
    const std::optional<robust::Model> model = CurveModelFromName(field(FitsColumns::kModel).text);
    const std::optional<wells::TimeUnit> unit =
        typeCurve ? c.unit : wells::TimeUnitFromName(field(FitsColumns::kTimeUnit).text);
    // All three coefficients are parsed before the model and unit are checked. A row with both a
    // bad q0 and a bad model is therefore reported as the number fault.
    std::optional<double> coefficients[3];
    for (int k = 0; k < 3; ++k) {
      coefficients[k] = wells::ParseTableNumber(field(FitsColumns::kQ0 + k));
      if (!coefficients[k]) {
        return malformed(where() + ": " + FitsColumns::kNames[FitsColumns::kQ0 + k] + " is not a number");
      }
    }
    if (!model) return malformed(where() + ": the model is not exponential, hyperbolic or harmonic");
    if (!unit) return malformed(where() + ": the time_unit is not years, months or days");
    const std::string_view well = field(FitsColumns::kWell).text;
    const CurveToForecast curve{*model, {*coefficients[0], *coefficients[1], *coefficients[2]},
                                report::UnitsOf(*unit)};
    // Cleared for each row. A failed Append leaves it empty, so the Write below writes nothing for
    // that row.
    rows.clear();
    std::string note;
    // A curve that cannot be forecast or priced is reported, and the loop goes on. It only turns
    // the final status into kForecastSomeRowsFailed.
    if (const std::optional<std::string> error = writer.Append(rows, well, curve, &note)) {
      Complain(shownName + ": " + where() + ": well " + std::string(well) + ": " + *error);
      result = kForecastSomeRowsFailed;
    } else if (!note.empty()) {
      Complain(shownName + ": " + where() + ": well " + std::string(well) + ": " + note);
    }
    if (!output.Write(rows)) return Failed(output);
  }
  if (status == wells::TableStatus::kError) return malformed(reader.Error());
  return result;
}

}  // namespace

// The economist is made only after the files are read successfully. economist() dereferences it,
// so it must not be called after a failed Read.
bool CurveEconomics::Read(const ForecastCommand& command, cli::OutputFormat format, std::string& error) {
  settings_.economics = command.economics;
  settings_.format = format;
  if (!files_.Read(settings_, error)) return false;
  economist_ = std::make_unique<report::WellEconomist>(settings_, files_.economics(), !command.summary);
  return true;
}

// The command is held by reference and must outlive the writer. Columns runs once here, so header
// and rows agree.
ForecastWriter::ForecastWriter(const ForecastCommand& command, bool withWell, cli::OutputFormat format,
                               const CurveEconomics* economics)
    : command_(command), withWell_(withWell), economics_(economics), writer_(format, Columns(command, withWell)) {}

std::optional<std::string> ForecastWriter::Append(std::string& out, std::string_view well, const CurveToForecast& c,
                                                  std::string* note) const {
  const auto failed = [](forecast::ForecastError e) { return std::string(forecast::ErrorMessage(e)); };
  const forecast::Result<forecast::ForecastCurve> made = report::MakeFittedCurve(c.arps, command_.dmin, c.units);
  if (!made) return failed(made.error());
  const forecast::ForecastCurve& curve = made.value();
  const forecast::ForecastEnd end{command_.limit, command_.horizon};
  const std::string_view model = robust::ModelName(c.model);

  // The curve priced from its t = 0 on the as-of date to the end of its
  // forecast: no production before, none after.
  std::optional<report::WellEconomics> priced;
  // The end time is needed only to bound the priced product. Its failure is returned before
  // anything is appended.
  if (economics_ != nullptr) {
    const forecast::Result<double> tEnd = forecast::EndTime(curve, end);
    if (!tEnd) return failed(tEnd.error());
    const report::ProductForecast product{command_.economics.product, curve, std::nullopt,
                                          {static_cast<double>(*command_.economics.asOfDay), 0.0, tEnd.value(), 0.0},
                                          c.units};
    priced = economics_->economist().Evaluate(well, true, model, {&product, 1});
    // No summary means the curve cannot be priced. The economist's note becomes the error, and out
    // stays untouched.
    if (!priced->summary) return priced->note;
    // The priced table is the cash flow alone; the forecast table below is not written. Its note
    // goes to the caller, if the caller gave a place for it.
    if (!command_.summary) {
      out += priced->cashflowRows;
      if (note != nullptr) *note = priced->note;
      return std::nullopt;
    }
  }
  std::vector<cli::Cell> cells;
  // Prefixes the well, and in the table also the model, in the same order Columns named them.
  const auto row = [&](std::initializer_list<cli::Cell> values) {
    cells.clear();
    if (withWell_) cells.push_back(cli::Cell::Text(well));
    if (withWell_ && !command_.summary) cells.push_back(cli::Cell::Text(model));
    cells.insert(cells.end(), values);
    writer_.AppendRow(out, cells);
  };

  if (!command_.summary) {
    const auto table = forecast::ForecastTable(curve, end, command_.step);
    if (!table) return failed(table.error());
    // The printed unit may overflow where the curve's did not.
    if (!std::isfinite(c.units.Volume(table.value().back().cumulative))) {
      return failed(forecast::ForecastError::kEurOverflow);
    }
    for (const forecast::ForecastRow& r : table.value()) {
      row({cli::Cell::Number(r.t), cli::Cell::Number(r.rate), cli::Cell::Number(c.units.Volume(r.volume)),
           cli::Cell::Number(c.units.Volume(r.cumulative))});
    }
    return std::nullopt;
  }

  const auto reserves = forecast::Reserves(curve, end);
  if (!reserves) return failed(reserves.error());
  // These stay NaN unless their case applies below.
  double tSwitch = kNaN, qSwitch = kNaN, tLimit = kNaN, npHorizon = kNaN;
  if (const std::optional<forecast::SwitchPoint> s = curve.switchPoint()) {
    tSwitch = s->t;
    qSwitch = s->q;
  }
  if (command_.limit) tLimit = forecast::TimeToRate(curve, *command_.limit);
  if (command_.horizon) npHorizon = c.units.Volume(forecast::Cumulative(curve, *command_.horizon));
  const double eur = c.units.Volume(reserves.value().eur);
  // npHorizon is tested with isinf rather than isfinite because NaN is its legitimate
  // not-applicable value.
  if (!std::isfinite(eur) || std::isinf(npHorizon)) return failed(forecast::ForecastError::kEurOverflow);
  cells.clear();
  if (withWell_) cells.push_back(cli::Cell::Text(well));
  cells.insert(cells.end(),
               {cli::Cell::Text(model), cli::Cell::Number(c.arps.q0), cli::Cell::Number(c.arps.a),
                cli::Cell::Number(c.arps.b), cli::Cell::Number(curve.dmin().value_or(kNaN)),
                cli::Cell::Number(tSwitch), cli::Cell::Number(qSwitch), cli::Cell::Number(tLimit),
                cli::Cell::Number(eur), cli::Cell::Number(npHorizon)});
  // A std::list keeps each string at a fixed address as more are added, so the date texts live
  // until AppendRow below.
  std::list<std::string> texts;  // the economic cells' dates
  if (priced) {
    // Exactly one product was evaluated, so the front EUR is that curve's.
    economics_->economist().AppendCells(cells, texts, *priced, priced->eur.front(), true);
    cells.push_back(cli::Cell::Text(priced->note));
  }
  writer_.AppendRow(out, cells);
  return std::nullopt;
}

int RunForecast(const ForecastCommand& c) {
  std::optional<CurveEconomics> economics;
  // Every input file, gathered so the overwrite check below sees the fits file and the economics
  // files together.
  std::vector<std::string> read;
  if (!c.from.empty()) read.push_back(c.from);
  if (c.economics.Asked()) {
    std::string error;
    // Emplaced before Read, because CurveEconomics cannot be copied or moved.
    if (!economics.emplace().Read(c, cli::OutputFormat::kCsv, error)) {
      Complain(error);
      return kForecastError;
    }
    for (std::string& file : economics->FilesRead()) read.push_back(std::move(file));
  }
  // The inputs are read while the output is written: never the same file.
  if (const std::optional<std::string> clash = cli::OutputOverwritesInput(read, {c.output})) {
    Complain(*clash);
    return kForecastError;
  }
  cli::Output output(c.output);
  int status;
  if (!c.from.empty()) {
    status = ForecastFits(c, economics ? &*economics : nullptr, output);
  } else {
    // The whole answer is made before anything is written: a forecast that
    // cannot be made leaves no output behind.
    const ForecastWriter writer(c, false, cli::OutputFormat::kCsv, economics ? &*economics : nullptr);
    // Without --time-unit the curve keeps its own units (kCurveUnits).
    const CurveToForecast curve{c.model, {c.q0, c.a, c.b}, c.unit ? report::UnitsOf(*c.unit) : report::kCurveUnits};
    std::string text = writer.Header();
    std::string note;
    // The well is empty, and withWell is false, so it is never written.
    if (const std::optional<std::string> error = writer.Append(text, {}, curve, &note)) {
      Complain(*error);
      return kForecastError;
    }
    // Checked here, before anything is written, so a mistyped well leaves no output. In fits mode
    // the same check has to wait until after every row.
    if (economics) {
      if (const std::optional<std::string> unseen = economics->Unseen()) {
        Complain(*unseen);
        return kForecastError;
      }
    }
    if (!note.empty()) Complain(note);
    status = output.Write(text) ? kForecastOk : Failed(output);
  }
  // A well of the economics file that no row was priced as: its name is
  // likely mistyped.
  if (status != kForecastError && economics && !c.from.empty()) {
    if (const std::optional<std::string> unseen = economics->Unseen()) {
      Complain(*unseen);
      status = kForecastError;
    }
  }
  // A failed close turns even a successful status into kForecastError.
  if (!output.Close()) status = Failed(output);
  // The output is put in place once it is whole: a run that failed or was
  // stopped leaves none.
  if (const int signal = cli::StopSignal()) return cli::StopStatus(signal);
  // kForecastSomeRowsFailed still commits: the rows that could be forecast are kept.
  if (status != kForecastError && !output.Commit()) status = Failed(output);
  return status;
}

}  // namespace declfit::forecast_program
