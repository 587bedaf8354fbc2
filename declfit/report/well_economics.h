// A well's economics in its rows: the cash flow of the forecasts of its
// products (economics/cash_flow.h) from the as-of date, and the columns and
// cash-flow rows made of it. A pure function of the well's forecasts, its
// terms and the options, so that its bytes depend on nothing else (threads,
// shards, the order of the input).
//
// The as-of date is --as-of, or else the first whole day on or after the
// latest end of production of the well's products (the first day of the
// month after the last month of monthly volumes). Each product's monthly
// volume is its forecast's volume over the days of the month
// (forecast::Volume, never a rate times days); the forecast from its own
// production end to the as-of date is history: counted in econ_eur, not in
// the cash flow. A forecast's end (its limit, horizon or maximum life) ends
// its volumes; the economic life runs on, its months without volume, so
// that a fixed cost after the end is seen by the economic limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/economics/cash_flow.h"
#include "declfit/economics/summary.h"
#include "declfit/forecast/arps.h"
#include "declfit/forecast/ratio.h"
#include "declfit/report/economics_inputs.h"
#include "declfit/report/forecast_file.h"
#include "declfit/report/forecast_units.h"
#include "declfit/report/report_settings.h"

namespace declfit::report {

// One product's forecast as its row books it.
struct ProductForecast {
  std::string_view product;  // "oil", "gas" or "water"
  forecast::ForecastCurve curve;
  std::optional<forecast::RatioTrend> ratio;  // a phase forecast from its ratio to a primary
  ForecastSpan span;
  ForecastUnits units;
};

// What one well's economics give its rows.
struct WellEconomics {
  std::optional<std::int64_t> asOfDay;      // nothing: no economics (note says why)
  std::optional<economics::EconomicSummary> summary;  // with a cash flow
  std::vector<double> eur;                  // per product of the call, econ_eur
  std::string note;                         // for the rows' reason; empty: none
  std::string cashflowRows;                 // rows of the cash-flow file, when asked
  std::optional<economics::CashFlow> flow;  // with a group roll-up asked for
};

// The name of the present value's column at `ratePercent`: "pv10", "pv12.5".
std::string PvColumn(double ratePercent);

// The columns of the economics in the results, in order, for the rates of
// `discounting`: pv<rate> for each ("pv10", "pv12.5").
std::vector<std::string> EconomicsColumns(const economics::Discounting& discounting);

// The columns of the cash-flow file, in order: well, model, month, date,
// the volumes, prices and money of the month, then its discounting at the
// first rate.
std::vector<std::string> CashflowColumns();

// The columns of a group's cash-flow file: group, then those of a well's
// from month on.
std::vector<std::string> GroupCashflowColumns();

// Appends one row per month of `cf` to `out`: the cells `stream` (those
// naming it: well and model, or group), then the month's columns, its
// discounting at the first rate of `discounting`.
void AppendCashflowRows(const cli::RowWriter& writer, std::string& out, std::span<const cli::Cell> stream,
                        const economics::CashFlow& cf, const economics::Discounting& discounting);

// The money columns of `s`, from the gross oil volume to the profitability
// index: a well's and a group's alike.
void AppendMoneyCells(std::vector<cli::Cell>& cells, const economics::EconomicSummary& s);

// What one draw of a well's forecasts is worth (economic_ranges.h): PV(NCF)
// at the first rate and the net economic reserves.
struct DrawWorth {
  double pv = 0.0;
  double netOil = 0.0, netGas = 0.0;
};

class WellEconomist {
 public:
  // What a well's forecasts are priced on: the as-of date and the well's
  // terms, its capital among them.
  struct Basis {
    std::int64_t asOf = 0;  // days since 1970-01-01
    std::chrono::year_month_day asOfDate;
    economics::EconomicTerms terms;
    // The months after every forecast has ended are not evaluated.
    bool cut = true;
  };

  // `inputs` (null: the library's default terms) and `options` must outlive
  // the economist. The rows of the cash-flow file are made when the options
  // name one, or when `cashflowRows`: CSV, or cells when the options' format
  // is cells (a caller that takes the values).
  WellEconomist(const ReportSettings& options, const EconomicsInputs* inputs, bool cashflowRows = false);

  // The economics of the well `wellId` (with dates when `hasDates`) from the
  // forecasts of its products, for its row of `model`; `products` holds
  // each product once. `missing`, when not empty, names a product whose
  // forecast the well lacks: then no economics, and a note.
  WellEconomics Evaluate(std::string_view wellId, bool hasDates, std::string_view model,
                         std::span<const ProductForecast> products, std::string_view missing = {}) const;

  // The basis of the forecasts `products` of the well `wellId` (with dates
  // when `hasDates`), as Evaluate prices them; nothing, and why in `note`
  // ("economics: ..."), when they cannot be priced.
  std::optional<Basis> BasisOf(std::string_view wellId, bool hasDates, std::span<const ProductForecast> products,
                               std::string& note) const;

  // What `products` are worth on `basis`: forecasts that start where those
  // of the basis did, each product in the same place, priced as Evaluate
  // prices them (the same bits of PV and net reserves). An uneconomic cash
  // flow is worth its PV, with no reserves. Nothing when the cash flow
  // cannot be computed or is not finite. No cash-flow rows, notes or
  // summary: a range prices one draw per refit.
  std::optional<DrawWorth> PriceDraw(const Basis& basis, std::span<const ProductForecast> products) const;

  // The cells of a row: its product's econ_eur (NaN: none), and the well's
  // columns when `wellColumns` (the well's first row), empty otherwise.
  void AppendCells(std::vector<cli::Cell>& cells, std::list<std::string>& texts, const WellEconomics& e,
                   double eur, bool wellColumns) const;

 private:
  // The cash flow of `products` on `basis`; the volume of each product from
  // its forecast's start to the as-of date in history[k] when not null.
  economics::Result<economics::CashFlow> FlowOf(const Basis& basis, std::span<const ProductForecast> products,
                                                double* history) const;

  const ReportSettings& options_;
  const EconomicsInputs* inputs_;
  cli::RowWriter cashflow_;
  bool cashflowRows_;
};

}  // namespace declfit::report
