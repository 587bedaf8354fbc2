/*
 * Sums wells' monthly cash flows per group and writes each group's economics and summed cash
 * flows. Add finds a well's group, using the empty name when the map has none, creates the group's
 * CashFlowRollup at the first added flow's as-of date, and adds the flow to it. Table summarizes
 * each group's total under the settings' discounting, and CashflowTable writes the monthly rows of
 * each total. Both walk the std::map, so groups come out in the order of their names.
 */
#include "declfit/report/economics_rollup.h"

#include <chrono>
#include <cmath>
#include <list>

#include "declfit/economics/summary.h"
#include "declfit/report/well_economics.h"
#include "declfit/wells/field_value.h"

namespace declfit::report {
namespace {

std::string DateText(std::chrono::year_month_day date) {
  // Goes through a day count so that group dates print in the same format as the wells' dates.
  return wells::FormatDate(wells::DateFromDays(wells::DaysSinceEpoch(date)));
}

}  // namespace

std::vector<std::string> GroupEconomicsColumns(const economics::Discounting& discounting) {
  std::vector<std::string> columns{"group", "wells"};
  for (std::string& c : EconomicsColumns(discounting)) {
    // econ_eur is the only well column left out, and every other column keeps its order.
    if (c != "econ_eur") columns.push_back(std::move(c));
  }
  columns.emplace_back("reason");
  return columns;
}

EconomicsRollup::EconomicsRollup(const EconomicsSettings& settings,
                                 const std::unordered_map<std::string, std::string>& groups)
    : settings_(settings), wellGroups_(groups) {}

bool EconomicsRollup::Add(std::string_view wellId, const economics::CashFlow& flow, std::string& error) {
  const auto found = wellGroups_.find(std::string(wellId));
  const std::string group = found == wellGroups_.end() ? std::string() : found->second;
  // A new group takes the first flow's as-of date; a later flow at another date makes the rollup's
  // Add report an error.
  auto [it, added] = groups_.try_emplace(group, flow.asOf);
  if (const std::optional<economics::EconomicsError> e = it->second.Add(flow)) {
    error = "group \"" + group + "\": " + economics::ErrorMessage(*e);
    return false;
  }
  return true;
}

std::string EconomicsRollup::Table(cli::OutputFormat format) const {
  const cli::RowWriter writer(format, GroupEconomicsColumns(settings_.discounting));
  std::string out = writer.Header();
  using C = cli::Cell;
  for (const auto& [name, rollup] : groups_) {
    const economics::CashFlow total = rollup.Total();
    const auto summary = economics::Summarize(total, settings_.discounting);
    std::vector<C> cells{C::Text(name), C::Integer(static_cast<std::int64_t>(rollup.Wells()))};
    std::string reason;
    // The date texts live in a list, whose elements never move as more are added, until the row is
    // written.
    std::list<std::string> texts;
    if (!summary) {
      reason = std::string("economics: ") + economics::ErrorMessage(summary.error());
      // Empty cells stand for every column but group, wells and reason, so a failed summary's row
      // keeps the table's width.
      cells.insert(cells.end(), writer.columns().size() - 3, C::Empty());
    } else {
      const economics::EconomicSummary& s = summary.value();
      texts.push_back(DateText(total.asOf));
      cells.push_back(C::Text(texts.back()));
      texts.push_back(DateText(s.limitDate));
      cells.push_back(C::Text(texts.back()));
      cells.push_back(C::Integer(static_cast<std::int64_t>(s.limitMonth)));
      AppendMoneyCells(cells, s);
      // An uneconomic stream's reason takes precedence; otherwise the reason is set only when no
      // rate of return was found.
      if (total.uneconomic) {
        reason = economics::ReasonMessage(*total.uneconomic);
      } else if (!s.irr.percentPerYear) {
        reason = economics::ReasonMessage(s.irr.reason);
      }
    }
    cells.push_back(C::Text(reason));
    writer.AppendRow(out, cells);
  }
  return out;
}

std::string EconomicsRollup::CashflowTable() const {
  const cli::RowWriter writer(cli::OutputFormat::kCsv, GroupCashflowColumns());
  std::string out = writer.Header();
  for (const auto& [name, rollup] : groups_) {
    // Each group's rows begin with its name as the stream cell.
    const cli::Cell stream[] = {cli::Cell::Text(name)};
    AppendCashflowRows(writer, out, stream, rollup.Total(), settings_.discounting);
  }
  return out;
}

}  // namespace declfit::report
