// One well in, its result rows out: preparation, the fit, the forecast and
// the text of each row. A pure function of the well and the options, so a
// row's bytes depend on nothing else.
#pragma once

#include <string>
#include <vector>

#include "declfit/batch/batch_options.h"
#include "declfit/batch/row_writer.h"
#include "declfit/wells/well.h"

namespace declfit::batch {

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

  WellReport Report(const wells::Well& well) const;

 private:
  const BatchOptions& options_;
  bool forecastColumns_;
  RowWriter rows_;
  RowWriter forecast_;
};

// The columns of the results, in order.
std::vector<std::string> ResultColumns(bool forecastColumns);

}  // namespace declfit::batch
