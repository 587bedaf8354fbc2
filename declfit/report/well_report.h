// One well in, its result rows out: preparation, the fit, the forecast and
// the text of each row. A pure function of the well and the options, so a
// row's bytes depend on nothing else.
#pragma once

#include <limits>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/cli/row_writer.h"
#include "declfit/report/economics_inputs.h"
#include "declfit/report/fitted_reserves.h"
#include "declfit/report/hindcast_calibration.h"
#include "declfit/report/report_settings.h"
#include "declfit/report/well_economics.h"
#include "declfit/report/well_plot.h"
#include "declfit/report/well_ranges.h"
#include "declfit/report/well_settings.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/wells/prepare.h"
#include "declfit/wells/well.h"

namespace declfit::report {

// The forecast columns of one fitted row, volumes in the rate's unit times
// days; NaN where a value does not exist.
struct ForecastValues {
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  double tLimit = kNone;     // the curve's time to the limit, from the first fitted point
  double cumToDate = kNone;  // every row's produced volume (CumulativeToDate, fitted_reserves.h)
  double remaining = kNone;  // the forecast from the last production date to its end
  double eur = kNone;        // cumToDate + remaining
  double curveEur = kNone;   // the curve's volume from the first fitted point to the end
  double curveNpFitted = kNone;  // the curve's volume over the fitted points
  double npHistory = kNone;  // the fitted points' own volume
  double tangent = kNone, secant = kNone;  // the initial decline, effective per year
  // The forecast's span in the fit's time: from where production ends to
  // its end (ForecastSpan).
  double tStart = kNone, tEnd = kNone;
};

// A time as the output shows it: a date, or the time value.
std::string TimeText(const wells::Well& well, double time);

// The status of one row and why, for the summary at the end of a run.
struct RowOutcome {
  std::string_view status;  // "ok", "failed" or "skipped"
  std::string well;
  std::string model;
  std::string reason;
};

// What reporting one well gives.
struct WellReport {
  std::string rows;          // its rows of the results, in the output format
  std::string forecastRows;  // its rows of the forecast file (CSV), if asked
  std::string cashflowRows;  // its rows of the cash-flow file (CSV), if asked
  // Its cash flow, for a roll-up by group (--group-economics-file): when
  // asked for and the well has one.
  std::optional<economics::CashFlow> cashFlow;
  std::string wellId;
  std::string plotNote;      // why a plot could not be written; empty if none
  std::vector<DrawnPlot> plots;  // drawn, put under their names by the run
  std::vector<RowOutcome> outcomes;  // one per row, in order
  bool allOk = true;         // every row has the status ok
};

class WellReporter {
 public:
  // `overrides`, `calibration` and `economics`, when not null, must outlive
  // the reporter. `calibration` holds the errors of the run's hindcasts that
  // widen the ranges (hindcast_calibration.h) and adds the column
  // range_basis; with options.economics.Asked(), `economics` holds the terms
  // read.
  explicit WellReporter(const ReportSettings& options, const wells::OverrideTable* overrides = nullptr,
                        const HindcastErrors* calibration = nullptr, const EconomicsInputs* economics = nullptr);
  // The header of the cash-flow file (CSV).
  std::string CashflowHeader() const;

  // The header of the results (CSV), and of the forecast file.
  std::string Header() const { return rows_.Header(); }
  std::string ForecastHeader() const { return forecast_.Header(); }
  // The names of the results' columns, in order.
  const std::vector<std::string>& Columns() const { return rows_.columns(); }

  // The rows of the well; with phases, those of each phase in turn (the
  // well's own, then Well::phases).
  WellReport Report(const wells::Well& well) const;

 private:
  // What a phase was fitted with and to, kept for the phases forecast from
  // its ratio.
  struct PhaseFit {
    WellSettings settings;
    wells::PreparedWell p;
    std::vector<robust::FitResult> fits;
  };

  // A row kept until the economics of its well are known: its cells, the
  // texts they point into, its outcome and its forecast.
  struct RowDraft {
    std::list<std::string> texts;
    std::vector<cli::Cell> cells;
    RowOutcome outcome;
    std::optional<ProductForecast> forecast;
    // The forecasts of the row's refits, when its range was drawn and
    // economic ranges are asked for (well_ranges.h WellRanges::forecasts).
    std::vector<std::optional<RefitForecast>> refits;
  };
  using PhaseDrafts = std::vector<RowDraft>;

  // A row out: written, or kept in `drafts` when not null.
  void EmitRow(WellReport& report, std::vector<cli::Cell>& cells, RowOutcome outcome, PhaseDrafts* drafts,
               std::optional<ProductForecast> forecast,
               std::vector<std::optional<RefitForecast>> refits = {}) const;
  // The rows of the phases' drafts, the economics of each row index added.
  void FinishRows(const wells::Well& well, std::vector<PhaseDrafts>& phases, WellReport& report) const;

  // Appends the rows of one phase (or of the well without phases); keeps
  // its fit in `keep` when not null.
  void ReportPhase(const wells::Well& well, WellReport& report, PhaseFit* keep = nullptr,
                   PhaseDrafts* drafts = nullptr) const;
  // The rows of the phases in `parts`, one report per phase, in order.
  WellReport ReportWithRatios(const wells::Well& well) const;
  // Appends the rows of a phase forecast from its ratio to `primary`, one
  // per row of the primary (ratio_report.cpp).
  void ReportRatioPhase(const wells::Well& phase, const wells::Well& primary, std::string_view primaryName,
                        const PhaseFit& fit, WellReport& report, PhaseDrafts* drafts = nullptr) const;

  // The forecast of one fitted row: its columns, its rows of the forecast
  // file and its plot when asked; notes go to `reason` and the plot note.
  ForecastValues Forecast(const wells::Well& well, const wells::PreparedWell& p,
                          const robust::FitResult& fit, std::string_view model, const WellSettings& settings,
                          std::string& reason, WellReport& report,
                          std::optional<ProductForecast>* priced = nullptr) const;

  const ReportSettings& options_;
  bool forecastColumns_;
  bool onTime_;  // an on-time column: the count of rows short of it
  bool phases_;  // a phase column, in the results and the forecast file
  const wells::OverrideTable* overrides_;  // null: none; an overrides column
  const HindcastErrors* calibration_;      // null: ranges of the refits alone
  // Per phase of layout.phases: the index of its primary when it is forecast
  // from a ratio, else -1. Empty without --ratio (and no ratio columns).
  std::vector<int> ratioPrimary_;
  cli::RowWriter rows_;
  cli::RowWriter forecast_;
  std::unique_ptr<WellEconomist> economist_;  // null without economics
  bool economicRanges_;  // economics and --uncertainty: economic_ranges.h
};

// The columns that options other than the forecast's add, each only when
// its option is given, so that the others keep their places:
// n_short_on_time (--on-days or --on-hours), phase (--phase), overrides
// (--overrides), the ratio's (--ratio), segment_start (--segment last).
struct LaterColumns {
  bool onTime = false;
  bool phases = false;
  bool overrides = false;
  bool ratios = false;
  bool segment = false;
  bool rangeBasis = false;  // range_basis, after the range columns (--calibrate)
};

// The columns of the results, in order: the later columns, then the range
// columns (well_ranges.h), with --uncertainty only, after every other.
// With economics (`economics` not null), their columns (well_economics.h)
// come last, then with the range columns too those of the economic ranges
// (economic_ranges.h).
std::vector<std::string> ResultColumns(bool forecastColumns, bool rangeColumns = false,
                                       const LaterColumns& later = {},
                                       const economics::Discounting* economics = nullptr);

// Appends `note` to a row's reason, after "; " when the reason has one.
void AppendNote(std::string& reason, std::string_view note);

// The number of ratio columns, with --ratio.
inline constexpr std::size_t kRatioColumnCount = 7;

}  // namespace declfit::report
