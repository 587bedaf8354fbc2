// The economic terms of a run's wells, from its economics inputs: the
// economics file (a row per well and a row '*' of defaults), a monthly price
// deck, the twelve first-of-month prices held at their average, or flat
// prices. Read once before the wells; every fault in a file is an error
// naming the file and line.
//
// A well's terms are built in this order, each layer over the one before:
// the library's defaults (economics/terms.h: WI = NRI = 1, no tax, no cost),
// the prices, the '*' row, the well's row (an empty cell keeps the layer
// below). With --sec-prices the terms are then held flat (terms.h
// WithAveragePrices: the prices at their averages, no escalation at all).
// The price differentials of a product are applied in the order of their
// columns in the file's header.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "declfit/economics/terms.h"
#include "declfit/report/report_settings.h"

namespace declfit::report {

// The columns of an economics file besides the well column, in no required
// order. Volumes are the forecast's (oil and water in their columns' unit,
// gas in the gas column's); money per unit of those. Percentages in percent.
inline constexpr std::string_view kEconomicsColumns[] = {
    "wi", "nri",
    "oil_escalation", "oil_escalation_cap", "gas_escalation", "gas_escalation_cap",
    "oil_differential", "oil_differential_pct", "gas_differential", "gas_differential_pct",
    "gas_shrink", "gas_heat_value",
    "severance_oil_pct", "severance_gas_pct", "severance_oil_unit", "severance_gas_unit",
    "ad_valorem_pct", "ad_valorem_base",
    "opex_fixed", "opex_oil", "opex_gas", "opex_water", "opex_escalation",
    "capex", "capex_date", "abandonment"};

// A column of free text (why a well has its terms), read and never used.
inline constexpr std::string_view kEconomicsCommentColumn = "comment";

// The row of an economics file that sets every well's defaults.
inline constexpr std::string_view kEconomicsDefaultsRow = "*";

// A product's prices from a price file, per month.
struct PriceColumns {
  bool hasOil = false, hasGas = false;
  std::vector<economics::DatedPrice> oil, gas;  // first days of months, one month apart
};

// Reads a price file: a header "date" and "oil" and/or "gas" (any order),
// then one row per month, dates the first days of consecutive months (a
// date YYYY-MM is its first day), a price in every product column
// (negative prices allowed). `dateFormat` and `decimalComma` as the tables'.
// False, with `error` naming the file and line, on an unknown or repeated
// column, a date that is not the first of the month after the row before
// (a missing price month), an empty or unreadable price.
bool ReadPriceColumns(std::FILE* file, const std::string& name, char delimiter, bool decimalComma,
                      PriceColumns& prices, std::string& error);

// One well's terms as its row gives them: the terms, and its capital
// (placed on its date, or on the as-of date when it has none, once the
// well's as-of date is known).
struct WellTerms {
  economics::EconomicTerms terms;
  double capex = 0.0;
  std::optional<std::int64_t> capexDay;  // days since 1970-01-01; nothing: the as-of date
  std::string where;  // "FILE:LINE" of the row the terms come from; empty: no row
};

class EconomicsInputs {
 public:
  // Reads the inputs of o.economics (o.economics.Asked()). False, with
  // `error`, on a file that cannot be read or holds a fault; and when a
  // product the run sells (RunHasProduct) has no price.
  bool Read(const ReportSettings& o, std::string& error);

  // The terms of the well `id`: its row's, or the defaults when the file
  // has none. Marks the row as used (any thread).
  const WellTerms& TermsOf(std::string_view id) const;

  // The message for the first well of the economics file (in file order)
  // that no TermsOf has asked for, among those `wanted` says the run covers
  // (a shard's): a well not in the input, its name likely mistyped. Nothing
  // when every one was asked for.
  std::optional<std::string> Unseen(const std::function<bool(std::string_view)>& wanted) const;

  // The file the prices come from, for messages ("--oil-price" when flat).
  const std::string& priceSource() const { return priceSource_; }

 private:
  WellTerms defaults_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<WellTerms> terms_;
  std::vector<std::string> ids_;  // each well row's identifier, in file order
  std::unique_ptr<std::atomic<bool>[]> seen_;
  std::string priceSource_;
};

}  // namespace declfit::report
