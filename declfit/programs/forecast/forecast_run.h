// The run of declfit-forecast: a curve, or every ok row of a fits file, to
// forecast tables or summary rows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/cli/row_writer.h"
#include "declfit/forecast/arps.h"
#include "declfit/forecast/forecast_error.h"
#include "declfit/programs/forecast/forecast_options.h"
#include "declfit/report/forecast_units.h"
#include "declfit/report/report_settings.h"
#include "declfit/report/well_economics.h"
#include "declfit/report/well_source.h"
#include "declfit/robust/decline_fit.h"

namespace declfit::forecast_program {

// Exit statuses of declfit-forecast.
inline constexpr int kForecastOk = 0;
inline constexpr int kForecastError = 1;           // wrong usage, a forecast that cannot be made,
                                                   // unreadable input, a write error
inline constexpr int kForecastSomeRowsFailed = 3;  // --from: some row could not be forecast

// The economics of a command's curves: its inputs, read once before any
// curve, and the economist that prices each curve from its t = 0 on the
// as-of date (a curve has no production before it).
class CurveEconomics {
 public:
  CurveEconomics() = default;
  CurveEconomics(const CurveEconomics&) = delete;
  CurveEconomics& operator=(const CurveEconomics&) = delete;

  // Reads what command.economics names (Asked()) for rows of `format`;
  // false, with `error` naming the file and line, on a fault.
  bool Read(const ForecastCommand& command, cli::OutputFormat format, std::string& error);

  const report::WellEconomist& economist() const { return *economist_; }

  // After the curves: the first well of the economics file that no curve
  // was priced as (its name likely mistyped), as an error naming file and
  // line; nothing when every one was.
  std::optional<std::string> Unseen() const { return files_.Unseen(settings_); }

  // The files read: none may be an output.
  std::vector<std::string> FilesRead() const { return report::FilesRead(settings_); }

 private:
  report::ReportSettings settings_;
  report::WellFiles files_;
  std::unique_ptr<report::WellEconomist> economist_;
};

// Why the rows of declfit-batch are not priced here: a fitted well's curve
// starts at its first fitted date, years before the as-of date, and priced
// from there its history would be sold again.
inline constexpr std::string_view kFittedWellsNotPriced =
    "economics price a curve from its t = 0: the rows of declfit-batch start at their first date; "
    "price fitted wells with declfit-batch, whose cash flow starts where production ends";

// One curve to forecast, in its units.
struct CurveToForecast {
  robust::Model model;
  forecast::ArpsDecline arps;
  report::ForecastUnits units;
};

// The forecast rows of curves, as the command asks: the table
//   [well,model,]t,rate,volume,cumulative
// or the summary
//   [well,]model,q0,a,b,dmin,t_switch,q_switch,t_limit,eur,np_horizon
// where dmin is nominal per time unit, t_limit the time to the limit rate,
// eur the volume to the end of the forecast (the earlier of the limit time
// and the horizon; the whole volume of the curve without either) and
// np_horizon the volume to the horizon. The curve has no history: the horizon
// counts from t = 0. Volumes are ForecastUnits::Volume of the curve's; a
// value that does not apply is empty.
// With economics, the summary goes on with the economic columns of
// declfit-batch (report::EconomicsColumns) and a reason, and the table is
// the curve's monthly cash flow (report::CashflowColumns; the well empty
// without withWell).
class ForecastWriter {
 public:
  // withWell: the columns of a fits file's rows (well first). `format`:
  // kCells for a caller that takes the values (the Python module).
  // `economics` (null: none) was read for the command and this format, and
  // outlives the writer.
  ForecastWriter(const ForecastCommand& command, bool withWell,
                 cli::OutputFormat format = cli::OutputFormat::kCsv, const CurveEconomics* economics = nullptr);

  std::string Header() const { return writer_.Header(); }
  const std::vector<std::string>& columns() const { return writer_.columns(); }

  // Appends the rows of one curve (`well` is written only withWell); when
  // the forecast cannot be made, appends nothing and returns why (a volume
  // that overflows once converted to the printed unit is ErrorMessage of
  // kEurOverflow), and so when the curve cannot be priced. The cash-flow
  // table has no reason column: what its economics say of the curve (never
  // economic, no rate of return) goes to `note`.
  std::optional<std::string> Append(std::string& out, std::string_view well, const CurveToForecast& curve,
                                    std::string* note = nullptr) const;

 private:
  const ForecastCommand& command_;
  bool withWell_;
  const CurveEconomics* economics_;
  cli::RowWriter writer_;
};

// Runs the command; messages go to standard error, prefixed
// "declfit-forecast: ". Returns the exit status.
int RunForecast(const ForecastCommand& command);

}  // namespace declfit::forecast_program
