// One well in, its result rows out: preparation, the fit, the forecast and
// the text of each row. A pure function of the well and the options, so a
// row's bytes depend on nothing else.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/batch/batch_options.h"
#include "declfit/batch/row_writer.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/wells/prepare.h"
#include "declfit/wells/well.h"

namespace declfit::batch {

// The forecast columns of one fitted row, volumes in the rate's unit times
// days; NaN where a value does not exist.
struct ForecastValues {
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  double tLimit = kNone, eur = kNone, npFitted = kNone, npHistory = kNone, remaining = kNone;
  double tangent = kNone, secant = kNone;  // the initial decline, effective per year
};

// What reporting one well gives.
struct WellReport {
  std::string rows;          // its rows of the results, in the output format
  std::string forecastRows;  // its rows of the forecast file (CSV), if asked
  std::string plotNote;      // why a plot could not be written; empty if none
  bool allOk = true;         // every row has the status ok
};

class WellReporter {
 public:
  explicit WellReporter(const BatchOptions& options);

  // The header of the results (CSV), and of the forecast file.
  std::string Header() const { return rows_.Header(); }
  std::string ForecastHeader() const { return forecast_.Header(); }
  // The names of the results' columns, in order.
  const std::vector<std::string>& Columns() const { return rows_.columns(); }

  WellReport Report(const wells::Well& well) const;

 private:
  // The forecast of one fitted row: its columns, its rows of the forecast
  // file and its plot when asked; notes go to `reason` and the plot note.
  ForecastValues Forecast(const wells::Well& well, const wells::PreparedWell& p,
                          const robust::FitResult& fit, std::string_view model,
                          std::string& reason, WellReport& report) const;

  const BatchOptions& options_;
  bool forecastColumns_;
  RowWriter rows_;
  RowWriter forecast_;
};

// The columns of the results, in order.
std::vector<std::string> ResultColumns(bool forecastColumns);

}  // namespace declfit::batch
