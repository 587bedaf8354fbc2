#include "declfit/report/economics_inputs.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "declfit/cli/program_files.h"
#include "declfit/datafile/white_space.h"
#include "declfit/economics/economics_error.h"
#include "declfit/report/economics_options.h"
#include "declfit/wells/field_value.h"
#include "declfit/wells/keyed_table.h"
#include "declfit/wells/table_reader.h"

namespace declfit::report {
namespace {

using wells::TableField;
using wells::TableReader;
using wells::TableRecord;
using wells::TableStatus;

std::string Where(const std::string& name, std::int64_t line) { return name + ":" + std::to_string(line); }

// The first day of the month after `days`'s month, both days since 1970.
std::int64_t NextMonthStart(std::int64_t days) {
  wells::CalendarDate d = wells::DateFromDays(days);
  d.day = 1;
  if (++d.month == 13) {
    d.month = 1;
    ++d.year;
  }
  return wells::DaysSinceEpoch(d);
}

// The columns of plain numbers and where each goes in a well's terms; a
// value outside [min, max] is refused as needing `range`.
struct NumberColumn {
  std::string_view name;
  void (*set)(WellTerms& terms, double value);
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  std::string_view range = {};
};

constexpr NumberColumn kNumberColumns[] = {
    {"wi", [](WellTerms& w, double x) { w.terms.workingInterest = x; }, 0.0, 1.0, "a number from 0 to 1"},
    {"nri", [](WellTerms& w, double x) { w.terms.netRevenueInterest = x; }, 0.0, 1.0, "a number from 0 to 1"},
    {"oil_escalation", [](WellTerms& w, double x) { w.terms.oil.price.escalation.percentPerYear = x; }},
    {"oil_escalation_cap", [](WellTerms& w, double x) { w.terms.oil.price.escalation.cap = x; }},
    {"gas_escalation", [](WellTerms& w, double x) { w.terms.gas.price.escalation.percentPerYear = x; }},
    {"gas_escalation_cap", [](WellTerms& w, double x) { w.terms.gas.price.escalation.cap = x; }},
    {"gas_shrink", [](WellTerms& w, double x) { w.terms.gas.shrink = x; }},
    {"gas_heat_value",
     [](WellTerms& w, double x) {
       w.terms.gas.heatValue = x;
       w.terms.gas.price.unit = economics::PriceUnit::kPerMMBtu;
     }},
    {"severance_oil_pct", [](WellTerms& w, double x) { w.terms.oil.severancePercent = x; }},
    {"severance_gas_pct", [](WellTerms& w, double x) { w.terms.gas.severancePercent = x; }},
    {"severance_oil_unit", [](WellTerms& w, double x) { w.terms.oil.severancePerUnit = x; }},
    {"severance_gas_unit", [](WellTerms& w, double x) { w.terms.gas.severancePerUnit = x; }},
    {"ad_valorem_pct", [](WellTerms& w, double x) { w.terms.adValoremPercent = x; }},
    {"opex_fixed", [](WellTerms& w, double x) { w.terms.fixedPerMonth.amount = x; }},
    {"opex_oil", [](WellTerms& w, double x) { w.terms.perOilUnit.amount = x; }},
    {"opex_gas", [](WellTerms& w, double x) { w.terms.perGasUnit.amount = x; }},
    {"opex_water", [](WellTerms& w, double x) { w.terms.perWaterUnit.amount = x; }},
    {"opex_escalation",
     [](WellTerms& w, double x) {
       economics::EconomicTerms& t = w.terms;
       for (economics::OperatingCost* cost : {&t.fixedPerMonth, &t.perOilUnit, &t.perGasUnit, &t.perWaterUnit}) {
         cost->escalation.percentPerYear = x;
       }
     }},
    {"capex", [](WellTerms& w, double x) { w.capex = x; }, 0.0, std::numeric_limits<double>::infinity(),
     "a number from 0"},
    {"abandonment", [](WellTerms& w, double x) { w.terms.abandonment = x; }},
};

struct TermsBuilder {
  const std::vector<int>& order;  // the columns in the order of the header
  bool decimalComma;
  const wells::DateFormat* dateFormat;

  // `base` with the cells of `row` over those of `star` (when not null).
  bool Build(WellTerms& out, const wells::KeyedRow& row, const wells::KeyedRow* star, const std::string& id,
             std::string& error) const {
    economics::EconomicTerms& t = out.terms;
    const std::string at = row.where + ": " + (id == kEconomicsDefaultsRow ? std::string("the defaults row")
                                                                           : "well \"" + id + "\"");
    std::vector<economics::Differential> oilDiff = t.oil.price.differentials;
    std::vector<economics::Differential> gasDiff = t.gas.price.differentials;
    bool oilDiffGiven = false, gasDiffGiven = false;
    for (const int c : order) {
      std::string_view text = row.cells[c].text;
      if (text.empty() && star != nullptr) text = star->cells[c].text;
      if (text.empty()) continue;
      const std::string_view column = kEconomicsColumns[c];
      const auto bad = [&](std::string_view what) {
        error = at + ": " + std::string(column) + " needs " + std::string(what) + ", not \"" +
                std::string(text) + "\"";
        return false;
      };
      if (column == "ad_valorem_base") {
        if (text == "after-severance") {
          t.adValoremBase = economics::AdValoremBase::kRevenueAfterSeverance;
        } else if (text == "revenue") {
          t.adValoremBase = economics::AdValoremBase::kRevenue;
        } else {
          return bad("after-severance or revenue");
        }
        continue;
      }
      if (column == "capex_date") {
        const std::optional<wells::CalendarDate> date = wells::ParseDate(text, dateFormat);
        if (!date) return bad("a date");
        out.capexDay = wells::DaysSinceEpoch(*date);
        continue;
      }
      const std::optional<double> v = wells::ParseTableNumber(TableField{text, false}, decimalComma);
      if (!v) return bad("a number");
      const double x = *v;
      if (column.ends_with("_differential") || column.ends_with("_differential_pct")) {
        const bool oil = column.starts_with("oil");
        std::vector<economics::Differential>& list = oil ? oilDiff : gasDiff;
        bool& given = oil ? oilDiffGiven : gasDiffGiven;
        // A row's differentials replace those of the layer below.
        if (!given) list.clear();
        given = true;
        list.push_back({column.ends_with("_pct") ? economics::DifferentialKind::kPercent
                                                 : economics::DifferentialKind::kPerUnit,
                        x});
        continue;
      }
      for (const NumberColumn& n : kNumberColumns) {
        if (n.name != column) continue;
        if (!(x >= n.min && x <= n.max)) return bad(n.range);
        n.set(out, x);
      }
    }
    t.oil.price.differentials = std::move(oilDiff);
    t.gas.price.differentials = std::move(gasDiff);
    if (const std::optional<economics::EconomicsError> e = economics::CheckTerms(t)) {
      error = at + ": " + economics::ErrorMessage(*e);
      return false;
    }
    out.where = row.where;
    return true;
  }
};

}  // namespace

bool ReadPriceColumns(std::FILE* file, const std::string& name, char delimiter, bool decimalComma,
                      PriceColumns& prices, std::string& error) {
  TableReader reader(file, delimiter);
  TableRecord record;
  TableStatus status = wells::NextFilledRecord(reader, record, name, error);
  if (status == TableStatus::kError) return false;
  if (status == TableStatus::kEnd) {
    error = name + ": no header row: the price file is empty";
    return false;
  }
  // Per field: 0 the date, 1 oil, 2 gas.
  std::vector<int> columnOf;
  for (const TableField& f : record.fields) {
    const std::string_view text = TrimWhiteSpace(f.text);
    const int column = text == "date" ? 0 : text == "oil" ? 1 : text == "gas" ? 2 : -1;
    if (column < 0) {
      error = Where(name, record.line) + ": unknown column \"" + std::string(text) +
              "\"; a price file has the columns date, oil and gas";
      return false;
    }
    if (std::find(columnOf.begin(), columnOf.end(), column) != columnOf.end()) {
      error = Where(name, record.line) + ": the column \"" + std::string(text) + "\" appears twice";
      return false;
    }
    columnOf.push_back(column);
  }
  prices.hasOil = std::find(columnOf.begin(), columnOf.end(), 1) != columnOf.end();
  prices.hasGas = std::find(columnOf.begin(), columnOf.end(), 2) != columnOf.end();
  if (std::find(columnOf.begin(), columnOf.end(), 0) == columnOf.end() || (!prices.hasOil && !prices.hasGas)) {
    error = Where(name, record.line) + ": a price file needs a column date and a column oil or gas";
    return false;
  }
  std::optional<std::int64_t> previous;
  for (;;) {
    status = wells::NextFilledRecord(reader, record, name, error);
    if (status == TableStatus::kError) return false;
    if (status == TableStatus::kEnd) break;
    const std::string at = Where(name, record.line) + ": ";
    if (record.fields.size() != columnOf.size()) {
      error = at + std::to_string(record.fields.size()) + " fields, but the header has " +
              std::to_string(columnOf.size());
      return false;
    }
    std::int64_t day = 0;
    double oil = 0.0, gas = 0.0;
    for (std::size_t k = 0; k < columnOf.size(); ++k) {
      const std::string_view text = TrimWhiteSpace(record.fields[k].text);
      if (columnOf[k] == 0) {
        const std::optional<wells::CalendarDate> date = wells::ParseDate(text, nullptr);
        if (!date || date->day != 1 || date->hasTime || date->year < 1 || date->year > 9999) {
          error = at + "a price's date must be the first day of a month (YYYY-MM-DD or YYYY-MM), not \"" +
                  std::string(text) + "\"";
          return false;
        }
        day = wells::DaysSinceEpoch(*date);
        continue;
      }
      const std::optional<double> v = wells::ParseTableNumber(TableField{text, false}, decimalComma);
      if (!v) {
        error = at + (text.empty() ? std::string("no ") + (columnOf[k] == 1 ? "oil" : "gas") + " price"
                                   : std::string("the ") + (columnOf[k] == 1 ? "oil" : "gas") +
                                         " price must be a number, not \"" + std::string(text) + "\"");
        return false;
      }
      (columnOf[k] == 1 ? oil : gas) = *v;
    }
    if (previous && day != NextMonthStart(*previous)) {
      const std::string expected = wells::FormatDate(wells::DateFromDays(NextMonthStart(*previous))).substr(0, 7);
      error = at + (day > NextMonthStart(*previous)
                        ? "the month " + expected + " has no price: a price file holds every month in turn"
                        : "the months must follow one another, " + expected + " next");
      return false;
    }
    previous = day;
    if (prices.hasOil) prices.oil.push_back({wells::YearMonthDay(day), oil});
    if (prices.hasGas) prices.gas.push_back({wells::YearMonthDay(day), gas});
  }
  if (!previous) {
    error = name + ": no prices after the header";
    return false;
  }
  return true;
}

namespace {

bool ReadPriceFile(const std::string& file, const ReportSettings& o, PriceColumns& prices, std::string& error) {
  const FilePtr f = cli::OpenInput(file, error);
  return f && ReadPriceColumns(f.get(), cli::InputName(file), o.layout.delimiter, o.layout.decimalComma, prices,
                               error);
}

}  // namespace

bool EconomicsInputs::Read(const ReportSettings& o, std::string& error) {
  const EconomicsSettings& s = o.economics;
  economics::EconomicTerms& base = defaults_.terms;
  // The prices.
  PriceColumns prices;
  if (!s.pricesFile.empty() || !s.secPricesFile.empty()) {
    const std::string& file = s.pricesFile.empty() ? s.secPricesFile : s.pricesFile;
    priceSource_ = cli::InputName(file);
    if (!ReadPriceFile(file, o, prices, error)) return false;
    for (const char* product : {"oil", "gas"}) {
      const bool has = std::string_view(product) == "oil" ? prices.hasOil : prices.hasGas;
      if (RunHasProduct(o, product) && !has) {
        error = priceSource_ + ": no column " + product + ": the " + product + " of the run has no price";
        return false;
      }
    }
    if (!s.secPricesFile.empty()) {
      const std::size_t n = prices.hasOil ? prices.oil.size() : prices.gas.size();
      if (n != 12) {
        error = priceSource_ + ": " + std::to_string(n) +
                " months of prices: the average needs the twelve first-of-month prices of a year";
        return false;
      }
    } else {
      base.oil.price.deck = prices.oil;
      base.gas.price.deck = prices.gas;
    }
  } else {
    priceSource_ = "--oil-price and --gas-price";
    base.oil.price.flat = s.oilPrice.value_or(0.0);
    base.gas.price.flat = s.gasPrice.value_or(0.0);
  }

  // The economics file.
  std::vector<wells::KeyedRow> rows;
  std::optional<wells::KeyedRow> star;
  std::vector<int> order;
  if (!s.termsFile.empty()) {
    const FilePtr file = cli::OpenInput(s.termsFile, error);
    if (!file) return false;
    wells::KeyedTableReader reader(file.get(), cli::InputName(s.termsFile),
                                   {"an economics file", "the economics file",
                                    o.layout.well.empty() ? "well" : o.layout.well, kEconomicsColumns,
                                    kEconomicsCommentColumn, o.layout.delimiter});
    if (!reader.ReadHeader(error)) return false;
    order = reader.order();
    for (wells::KeyedRow row;;) {
      const TableStatus status = reader.Next(row, error);
      if (status == TableStatus::kError) return false;
      if (status == TableStatus::kEnd) break;
      if (row.id == kEconomicsDefaultsRow) {
        if (star) {
          error = row.where + ": a second defaults row \"*\" (the first is at " + star->where + ")";
          return false;
        }
        star = std::move(row);
        continue;
      }
      if (const auto found = index_.find(row.id); found != index_.end()) {
        error = row.where + ": well \"" + row.id + "\" is given twice (first at " + rows[found->second].where + ")";
        return false;
      }
      index_.emplace(row.id, rows.size());
      ids_.push_back(row.id);
      rows.push_back(std::move(row));
    }
  }
  const wells::DateFormat* const format = o.layout.dateFormat ? &*o.layout.dateFormat : nullptr;
  const TermsBuilder builder{order, o.layout.decimalComma, format};
  // Each cell of a well's row goes over the defaults row's cell of its
  // column, and both over the prices.
  const WellTerms priced = defaults_;
  if (star && !builder.Build(defaults_, *star, nullptr, std::string(kEconomicsDefaultsRow), error)) return false;
  if (!star) {
    if (const std::optional<economics::EconomicsError> e = economics::CheckTerms(base)) {
      error = priceSource_ + ": " + economics::ErrorMessage(*e);
      return false;
    }
  }
  terms_.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    WellTerms t = priced;
    if (!builder.Build(t, rows[i], star ? &*star : nullptr, ids_[i], error)) return false;
    terms_.push_back(std::move(t));
  }
  if (!s.secPricesFile.empty()) {
    std::vector<double> oil, gas;
    for (const economics::DatedPrice& p : prices.oil) oil.push_back(p.price);
    for (const economics::DatedPrice& p : prices.gas) gas.push_back(p.price);
    // A product the file does not price is one the run does not sell.
    if (oil.empty()) oil.assign(12, 0.0);
    if (gas.empty()) gas.assign(12, 0.0);
    const auto flatten = [&](WellTerms& t) {
      economics::Result<economics::EconomicTerms> flat = economics::WithAveragePrices(t.terms, oil, gas);
      if (!flat) {
        error = priceSource_ + ": " + economics::ErrorMessage(flat.error());
        return false;
      }
      t.terms = std::move(flat).value();
      return true;
    };
    if (!flatten(defaults_)) return false;
    for (WellTerms& t : terms_) {
      if (!flatten(t)) return false;
    }
  }
  seen_ = std::make_unique<std::atomic<bool>[]>(terms_.size());
  return true;
}

const WellTerms& EconomicsInputs::TermsOf(std::string_view id) const {
  const auto found = index_.find(std::string(id));
  if (found == index_.end()) return defaults_;
  seen_[found->second].store(true, std::memory_order_relaxed);
  return terms_[found->second];
}

std::optional<std::string> EconomicsInputs::Unseen(const std::function<bool(std::string_view)>& wanted) const {
  for (std::size_t i = 0; i < ids_.size(); ++i) {
    if (!seen_[i].load() && wanted(ids_[i])) {
      return terms_[i].where + ": well \"" + ids_[i] + "\" of the economics file is not in the input";
    }
  }
  return std::nullopt;
}

}  // namespace declfit::report
