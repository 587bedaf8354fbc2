// The run of declfit-forecast: a curve, or every ok row of a fits file, to
// forecast tables or summary rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/cli/row_writer.h"
#include "declfit/forecast/arps.h"
#include "declfit/forecast/forecast_error.h"
#include "declfit/programs/forecast/forecast_options.h"
#include "declfit/report/forecast_units.h"
#include "declfit/robust/decline_fit.h"

namespace declfit::forecast_program {

// Exit statuses of declfit-forecast.
inline constexpr int kForecastOk = 0;
inline constexpr int kForecastError = 1;           // wrong usage, a forecast that cannot be made,
                                                   // unreadable input, a write error
inline constexpr int kForecastSomeRowsFailed = 3;  // --from: some row could not be forecast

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
class ForecastWriter {
 public:
  // withWell: the columns of a fits file's rows (well first). `format`:
  // kCells for a caller that takes the values (the Python module).
  ForecastWriter(const ForecastCommand& command, bool withWell,
                 cli::OutputFormat format = cli::OutputFormat::kCsv);

  std::string Header() const { return writer_.Header(); }
  const std::vector<std::string>& columns() const { return writer_.columns(); }

  // Appends the rows of one curve (`well` is written only withWell); when
  // the forecast cannot be made, appends nothing and returns why (a volume
  // that overflows once converted to the printed unit is kEurOverflow).
  std::optional<forecast::ForecastError> Append(std::string& out, std::string_view well,
                                                const CurveToForecast& curve) const;

 private:
  const ForecastCommand& command_;
  bool withWell_;
  cli::RowWriter writer_;
};

// Runs the command; messages go to standard error, prefixed
// "declfit-forecast: ". Returns the exit status.
int RunForecast(const ForecastCommand& command);

}  // namespace declfit::forecast_program
