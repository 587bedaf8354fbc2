/*
 * Turns a well's product forecasts into a monthly cash flow, and builds the report columns and
 * cash-flow rows from it. Evaluate is the main path: BasisOf picks the as-of date and terms,
 * FlowOf splits each forecast's volume into calendar months from that date for ComputeCashFlow,
 * and Summarize then yields the summary, econ_eur, notes and rows. PriceDraw reuses a basis and
 * FlowOf to price one draw, keeping only PV and net reserves. A thread_local set of buffers is
 * shared by all three: the months and volumes are reused, and each cash flow no longer needed is
 * moved back so the next computation can take its memory.
 */
#include "declfit/report/well_economics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "declfit/economics/calendar_months.h"
#include "declfit/economics/economics_error.h"
#include "declfit/economics/rate_of_return.h"
#include "declfit/report/well_report.h"
#include "declfit/wells/field_value.h"

namespace declfit::report {
namespace {

// NaN marks a value that cannot be given: an unpriced EUR, a failed discounting, or a missing IRR
// or payout.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The well's columns after econ_eur, and before the present values.
constexpr std::string_view kWellColumns[] = {
    "econ_gross_oil", "econ_gross_gas", "econ_gross_water", "econ_net_oil", "econ_net_gas",
    "revenue", "severance", "ad_valorem", "opex", "capex", "abandonment", "ncf"};
// After the present values.
constexpr std::string_view kReturnColumns[] = {"irr", "payout_months", "discounted_payout_months",
                                               "profitability_index"};

// A cash-flow file's columns after those naming the stream (well and
// model, or group).
constexpr std::string_view kCashflowMonthColumns[] = {
    "month", "date", "gross_oil", "gross_gas", "gross_water", "net_oil", "net_gas",
    "oil_price", "gas_price", "oil_revenue", "gas_revenue", "oil_severance", "gas_severance", "ad_valorem",
    "opex", "noi", "capex", "abandonment", "ncf", "cum_ncf", "discount_factor", "discounted_ncf",
    "cum_discounted_ncf"};

std::string DateText(std::int64_t days) { return wells::FormatDate(wells::DateFromDays(days)); }

// The forecast's volume from t1 to t2 in its own time (t1 <= t2, both
// within its span), in the printed unit.
double SpanVolume(const ProductForecast& f, double t1, double t2) {
  // The negated test also returns zero when either end is NaN, and for the empty span FlowOf makes
  // once both ends are clamped to the forecast's end.
  if (!(t1 < t2)) return 0.0;
  // A ratio forecast's volume comes from its trend against the primary curve, otherwise from the
  // curve itself; either is converted to the printed unit.
  const double v = f.ratio ? forecast::RatioVolume(f.curve, *f.ratio, t1, t2) : forecast::Volume(f.curve, t1, t2);
  return f.units.Volume(v);
}

}  // namespace

std::string PvColumn(double ratePercent) {
  std::string name = "pv";
  cli::AppendNumber(name, ratePercent);
  return name;
}

// The cells of AppendCells and AppendMoneyCells are pushed in this same order, so a column added
// here must be added there too.
std::vector<std::string> EconomicsColumns(const economics::Discounting& discounting) {
  std::vector<std::string> columns{"econ_as_of", "econ_limit_date", "econ_life_months", "econ_eur"};
  for (const std::string_view c : kWellColumns) columns.emplace_back(c);
  for (const double rate : discounting.ratesPercent) columns.push_back(PvColumn(rate));
  for (const std::string_view c : kReturnColumns) columns.emplace_back(c);
  return columns;
}

std::vector<std::string> CashflowColumns() {
  std::vector<std::string> columns{"well", "model"};
  columns.insert(columns.end(), std::begin(kCashflowMonthColumns), std::end(kCashflowMonthColumns));
  return columns;
}

std::vector<std::string> GroupCashflowColumns() {
  std::vector<std::string> columns{"group"};
  columns.insert(columns.end(), std::begin(kCashflowMonthColumns), std::end(kCashflowMonthColumns));
  return columns;
}

void AppendCashflowRows(const cli::RowWriter& writer, std::string& out, std::span<const cli::Cell> stream,
                        const economics::CashFlow& cf, const economics::Discounting& discounting) {
  // Only the first rate is used, so ratesPercent must not be empty; if discounting fails, every
  // row still appears, its three discount columns NaN.
  const auto discounted = economics::DiscountCashFlow(cf, discounting.ratesPercent.front(), discounting.compounding,
                                                      discounting.timing);
  using C = cli::Cell;
  // Reused across months so its capacity is kept; assign below resets it to the stream cells on
  // each pass.
  std::vector<cli::Cell> cells;
  for (std::size_t i = 0; i < cf.months.size(); ++i) {
    const economics::CashFlowMonth& m = cf.months[i];
    const std::string date = DateText(wells::DaysSinceEpoch(m.period.start));
    const economics::DiscountedMonth d =
        discounted ? discounted.value()[i] : economics::DiscountedMonth{kNaN, kNaN, kNaN};
    // The month cells that follow are in the order of kCashflowMonthColumns; the capital field
    // fills the capex column.
    cells.assign(stream.begin(), stream.end());
    cells.insert(cells.end(),
                 {C::Integer(static_cast<std::int64_t>(m.month)), C::Text(date), C::Number(m.grossOil),
                  C::Number(m.grossGas), C::Number(m.grossWater), C::Number(m.netOil), C::Number(m.netGas),
                  C::Number(m.oilPrice), C::Number(m.gasPrice), C::Number(m.oilRevenue), C::Number(m.gasRevenue),
                  C::Number(m.oilSeverance), C::Number(m.gasSeverance), C::Number(m.adValorem),
                  C::Number(m.opex), C::Number(m.noi), C::Number(m.capital), C::Number(m.abandonment),
                  C::Number(m.ncf), C::Number(m.cumulativeNcf), C::Number(d.factor), C::Number(d.ncf),
                  C::Number(d.cumulative)});
    writer.AppendRow(out, cells);
  }
}

// The cash-flow writer produces cells only when the report itself is in cells format, CSV
// otherwise.
WellEconomist::WellEconomist(const ReportSettings& options, const EconomicsInputs* inputs, bool cashflowRows)
    : options_(options),
      inputs_(inputs),
      cashflow_(options.format == cli::OutputFormat::kCells ? cli::OutputFormat::kCells : cli::OutputFormat::kCsv,
                CashflowColumns()),
      cashflowRows_(cashflowRows || !options.economics.cashflowFile.empty()) {}

namespace {

// What one well's cash flows are computed with, kept from call to call of
// a thread so that their memory is not given back and faulted in anew
// (cash_flow.h: fifty years of months): the months, the gross volumes and
// the last cash flow no longer needed.
struct FlowBuffers {
  std::vector<economics::EconomicMonth> months;
  economics::WellVolumes gross;
  economics::CashFlow storage;
};

// Each thread has its own buffers, so concurrent wells never share them and no locking is needed.
thread_local FlowBuffers buffers;

}  // namespace

std::optional<WellEconomist::Basis> WellEconomist::BasisOf(std::string_view wellId, bool hasDates,
                                                           std::span<const ProductForecast> products,
                                                           std::string& note) const {
  const EconomicsSettings& s = options_.economics;
  if (!hasDates) {
    note = "economics: the well has no dates: a cash flow runs by calendar months";
    return std::nullopt;
  }
  // Each product's forecast starts where its production ends; the cash
  // flow at the latest of them, or at --as-of.
  double latestEnd = -std::numeric_limits<double>::infinity();
  // Example: forecasts starting at days 19000.5 and 19010 give latestEnd 19010; a single one at
  // 19000.5 gives an as-of of 19001 after the ceil below.
  for (const ProductForecast& f : products) latestEnd = std::max(latestEnd, f.span.startTime);
  Basis b;
  if (s.asOfDay) {
    b.asOf = *s.asOfDay;
    // An as-of date before a product's forecast start would fall inside its production, so the
    // well is refused rather than priced.
    if (static_cast<double>(b.asOf) < latestEnd) {
      note = "economics: production runs past the as-of date " + DateText(b.asOf) + " (to " +
             DateText(static_cast<std::int64_t>(std::ceil(latestEnd))) + "): no cash flow";
      return std::nullopt;
    }
  } else {
    b.asOf = static_cast<std::int64_t>(std::ceil(latestEnd));
  }
  b.asOfDate = wells::YearMonthDay(b.asOf);
  // Checked after the as-of day is chosen, whichever way it was found.
  if (!economics::IsValidAsOfDate(b.asOfDate)) {
    note = std::string("economics: ") + economics::ErrorMessage(economics::EconomicsError::kInvalidAsOfDate);
    return std::nullopt;
  }
  double capex = 0.0;
  std::optional<std::int64_t> capexDay;
  // Without inputs the Basis keeps default-constructed terms and no capital is added.
  if (inputs_ != nullptr) {
    const WellTerms& t = inputs_->TermsOf(wellId);
    b.terms = t.terms;
    capex = t.capex;
    capexDay = t.capexDay;
  }
  // The months after every forecast has ended hold no volume: no revenue,
  // no tax, their operating income minus the fixed cost, never positive.
  // None of them can then be the limit of max-cum (the first month of the
  // greatest cumulative) or of last-positive, nor of first-negative when the
  // fixed cost makes them negative; they are not evaluated. (With
  // first-negative and no fixed cost they would all be kept, at zero.)
  const bool fixedCost = b.terms.fixedPerMonth.amount > 0.0 && b.terms.workingInterest > 0.0;
  // Example: first-negative with a zero fixed cost gives cut false, and every month up to the life
  // cap is kept.
  b.cut = s.limit.rule != economics::LimitRule::kFirstNegative || fixedCost;
  // Capital with no day of its own is booked at the as-of date.
  if (capex > 0.0) b.terms.capital.push_back({wells::YearMonthDay(capexDay.value_or(b.asOf)), capex});
  return b;
}

economics::Result<economics::CashFlow> WellEconomist::FlowOf(const Basis& b,
                                                             std::span<const ProductForecast> products,
                                                             double* history) const {
  const EconomicsSettings& s = options_.economics;
  double lastDay = 0.0;  // days after the as-of date where the last forecast ends
  for (const ProductForecast& f : products) {
    // A span of 100 units at 30 days each, starting 10 days before the as-of date, gives 3000 - 10
    // = 2990 days; lastDay never drops below zero.
    lastDay = std::max(lastDay, (f.span.tEnd - f.span.tStart) * f.units.daysPerUnit -
                                    (static_cast<double>(b.asOf) - f.span.startTime));
  }
  // The months of calendar_months.h EconomicMonths, up to the life cap.
  const std::size_t count = economics::MaxLifeMonths(s.limit);
  std::vector<economics::EconomicMonth>& months = buffers.months;
  months.clear();
  months.reserve(count);
  economics::MonthSequence sequence(b.asOfDate);
  while (months.size() < count) {
    const economics::EconomicMonth month = sequence.Next();
    // Each month's startDay is compared with lastDay, which counts days after the as-of date; at
    // most count months are kept either way.
    if (b.cut && !(month.startDay < lastDay)) break;
    months.push_back(month);
  }
  economics::WellVolumes& gross = buffers.gross;
  gross.oil.clear();
  gross.gas.clear();
  gross.water.clear();
  for (std::size_t k = 0; k < products.size(); ++k) {
    const ProductForecast& f = products[k];
    const double daysPerUnit = f.units.daysPerUnit;
    // Days after the as-of date in the forecast's time.
    const double lead = static_cast<double>(b.asOf) - f.span.startTime;
    // Maps days after the as-of date to the forecast's own time, clamped to its end so later
    // intervals have zero volume; with tStart 0, lead 10 and one day per unit, day 0 maps to t =
    // 10.
    const auto at = [&](double day) { return std::min(f.span.tStart + (lead + day) / daysPerUnit, f.span.tEnd); };
    // History runs from the forecast's start to the as-of date and is not part of the cash flow.
    if (history != nullptr) history[k] = SpanVolume(f, f.span.tStart, at(0.0));
    economics::MonthlyVolumesFromIntervals(
        months, [&](double d1, double d2) { return SpanVolume(f, at(d1), at(d2)); },
        f.product == "oil" ? gross.oil : f.product == "gas" ? gross.gas : gross.water);
  }
  // The kept storage is handed over for reuse; it stays moved-from until a caller moves a finished
  // cash flow back.
  return economics::ComputeCashFlow(b.asOfDate, months, gross, b.terms, s.limit, std::move(buffers.storage));
}

std::optional<DrawWorth> WellEconomist::PriceDraw(const Basis& basis,
                                                  std::span<const ProductForecast> products) const {
  economics::Result<economics::CashFlow> flow = FlowOf(basis, products, nullptr);
  if (!flow) return std::nullopt;
  const economics::Discounting& d = options_.economics.discounting;
  const economics::Result<double> pv =
      economics::PresentValue(flow.value(), d.ratesPercent.front(), d.compounding, d.timing);
  DrawWorth w;
  // Summed in month order, as Summarize sums the row's own.
  for (const economics::CashFlowMonth& m : flow.value().months) {
    w.netOil += m.netOil;
    w.netGas += m.netGas;
  }
  // Returned to the buffers before the finiteness check, so a rejected draw still gives its memory
  // back.
  buffers.storage = std::move(flow).value();
  if (!pv || !std::isfinite(pv.value()) || !std::isfinite(w.netOil) || !std::isfinite(w.netGas)) return std::nullopt;
  w.pv = pv.value();
  return w;
}

WellEconomics WellEconomist::Evaluate(std::string_view wellId, bool hasDates, std::string_view model,
                                      std::span<const ProductForecast> products,
                                      std::string_view missing) const {
  WellEconomics e;
  // Filled with NaN first, so every early return reports each product as unpriced.
  e.eur.assign(products.size(), kNaN);
  const EconomicsSettings& s = options_.economics;
  if (!missing.empty()) {
    e.note = "economics: no " + std::string(missing) + " forecast: the well is not priced";
    return e;
  }
  const std::optional<Basis> basis = BasisOf(wellId, hasDates, products, e.note);
  if (!basis) return e;
  const std::int64_t asOf = basis->asOf;
  // FlowOf fills one history volume per product, at the same index as products.
  std::vector<double> history(products.size(), 0.0);
  economics::Result<economics::CashFlow> flow = FlowOf(*basis, products, history.data());
  if (!flow) {
    // A deck whose prices begin after the as-of date gets its own note naming the price source.
    if (flow.error() == economics::EconomicsError::kMissingPriceMonth) {
      e.note = "economics: the prices of " + (inputs_ ? inputs_->priceSource() : std::string("the deck")) +
               " start after the as-of date " + DateText(asOf);
    } else {
      e.note = std::string("economics: ") + economics::ErrorMessage(flow.error());
    }
    return e;
  }
  const economics::CashFlow& cf = flow.value();
  economics::Result<economics::EconomicSummary> summary = economics::Summarize(cf, s.discounting);
  if (!summary) {
    e.note = std::string("economics: ") + economics::ErrorMessage(summary.error());
    return e;
  }
  // asOfDay and summary are set only on this path, together; AppendCells dereferences asOfDay
  // whenever a summary exists.
  e.asOfDay = asOf;
  const economics::EconomicSummary& sum = summary.value();
  for (std::size_t k = 0; k < products.size(); ++k) {
    const ProductForecast& f = products[k];
    const double reserves = f.product == "oil" ? sum.grossOil : f.product == "gas" ? sum.grossGas : sum.grossWater;
    // Example: 50000 produced to date, 1200 of history and 80000 in the cash flow give an econ_eur
    // of 131200.
    e.eur[k] = (f.span.cumToDate + history[k]) + reserves;
  }
  if (cf.uneconomic) AppendNote(e.note, economics::ReasonMessage(*cf.uneconomic));
  // The IRR's reason is added only when the cash flow gave no uneconomic reason, so a row carries
  // at most one of the two.
  if (!cf.uneconomic && !sum.irr.percentPerYear) AppendNote(e.note, economics::ReasonMessage(sum.irr.reason));

  if (cashflowRows_) {
    const cli::Cell stream[] = {cli::Cell::Text(wellId), cli::Cell::Text(model)};
    AppendCashflowRows(cashflow_, e.cashflowRows, stream, cf, s.discounting);
  }
  e.summary = std::move(summary).value();
  // A roll-up keeps the flow for the group's sum; otherwise its memory goes back to this thread's
  // buffers.
  if (s.RollsUp()) {
    e.flow = std::move(flow).value();
  } else {
    buffers.storage = std::move(flow).value();
  }
  return e;
}

void WellEconomist::AppendCells(std::vector<cli::Cell>& cells, std::list<std::string>& texts,
                                const WellEconomics& e, double eur, bool wellColumns) const {
  using C = cli::Cell;
  const std::size_t rates = options_.economics.discounting.ratesPercent.size();
  // Matches the count of EconomicsColumns: four leading columns, the well columns, one PV per
  // rate, then the return columns.
  const std::size_t total = 4 + std::size(kWellColumns) + rates + std::size(kReturnColumns);
  // A well without a summary fills every economics column with empty cells.
  if (!e.summary) {
    cells.insert(cells.end(), total, C::Empty());
    return;
  }
  const economics::EconomicSummary& s = *e.summary;
  // The strings live in texts, a list, whose elements stay in place as more are pushed.
  texts.push_back(DateText(*e.asOfDay));
  cells.push_back(C::Text(texts.back()));
  texts.push_back(DateText(wells::DaysSinceEpoch(s.limitDate)));
  cells.push_back(C::Text(texts.back()));
  cells.push_back(C::Integer(static_cast<std::int64_t>(s.limitMonth)));
  cells.push_back(C::Number(eur));
  // Rows after the well's first carry only the leading four columns, so the well's money is not
  // repeated.
  if (!wellColumns) {
    cells.insert(cells.end(), total - 4, C::Empty());
    return;
  }
  AppendMoneyCells(cells, s);
}

void AppendMoneyCells(std::vector<cli::Cell>& cells, const economics::EconomicSummary& s) {
  using C = cli::Cell;
  // Same order as kWellColumns; s.capital fills the capex column.
  for (const double v : {s.grossOil, s.grossGas, s.grossWater, s.netOil, s.netGas, s.revenue, s.severance,
                         s.adValorem, s.opex, s.capital, s.abandonment, s.ncf}) {
    cells.push_back(C::Number(v));
  }
  for (const double pv : s.pv) cells.push_back(C::Number(pv));
  // A missing IRR, payout or profitability index is written as NaN.
  cells.push_back(C::Number(s.irr.percentPerYear.value_or(kNaN)));
  cells.push_back(C::Number(s.payout ? s.payout->months : kNaN));
  cells.push_back(C::Number(s.discountedPayout ? s.discountedPayout->months : kNaN));
  cells.push_back(C::Number(s.profitabilityIndex.value_or(kNaN)));
}

}  // namespace declfit::report
