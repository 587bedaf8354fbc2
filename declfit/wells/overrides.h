// Per-well overrides: a CSV table keyed by the well column, whose values win
// over the command line for that well.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "declfit/wells/table_wells.h"

namespace declfit::wells {

// The overrides of one well; each unset where its cell is empty.
struct WellOverride {
  std::string where;  // "FILE:LINE" of its row
  // Times as the well's (day numbers with dates, the day only; plain times
  // without): the first and last fitted, and those not fitted.
  std::optional<double> startTime;
  std::optional<double> endTime;
  std::vector<double> excluded;
  std::string model;  // a model name as --model takes it; empty: not given
  std::optional<double> bMax;
  std::optional<double> b;      // held
  std::optional<double> di;     // held: nominal per time unit
  std::optional<double> dmin;   // nominal per time unit
  std::optional<double> limit;  // rate per day
  std::string loss;             // a loss name as --loss takes it; empty: not given

  // The names of the columns set, in the order of kOverrideColumns, joined
  // by ';' ("start_date;b;limit").
  std::string Applied() const;
};

// The columns an overrides file may have besides the well column.
inline constexpr std::string_view kOverrideColumns[] = {
    "start_date", "end_date", "model", "b_max", "b", "di", "dmin", "limit", "loss", "exclude"};

// A column of free text besides them (why a well is overridden), read and
// never used.
inline constexpr std::string_view kOverrideCommentColumn = "comment";

// Checks of the names that other layers own: a model name, a loss name.
struct OverrideNames {
  std::function<bool(std::string_view)> isModel;
  std::function<bool(std::string_view)> isLoss;
  // The model names isModel takes, for the message of one it does not.
  std::string_view modelWords = "exponential, hyperbolic, harmonic, exp, hyp, har, all or best";
};

class OverrideTable {
 public:
  // Reads the overrides file `file` (named `name` in messages) with the tables'
  // delimiter, number syntax and date format (`layout`); its well column is
  // layout.well; a column "comment" is free text, ignored. Fails, with `error`
  // naming the file and line, on an unknown or repeated column, a well given
  // twice, and a value that is not one of its column: dates (YYYY-MM-DD,
  // YYYY-MM, YYYYMM or the --date-format; plain numbers with --time), exclude a
  // list of them separated by ';', a model or loss name, b_max, di, dmin and
  // limit positive numbers, b a number from 0 (and a model, if given,
  // hyperbolic), end_date not before start_date.
  bool Read(std::FILE* file, const std::string& name, const TableLayout& layout,
            const OverrideNames& names, std::string& error);

  // The overrides of a well, or null; marks the well as seen (any thread).
  const WellOverride* Find(std::string_view id) const;

  // Whether any well sets one of the forecast's overrides (dmin, limit).
  bool HasForecastOverrides() const { return forecastOverrides_; }

  // The message for the first well of the file (in file order) that no Find
  // has asked for, among those `wanted` says the run covers (a shard's);
  // nothing when every one was found.
  std::optional<std::string> Unseen(const std::function<bool(std::string_view)>& wanted) const;

 private:
  std::vector<std::string> ids_;
  std::vector<WellOverride> overrides_;
  std::unordered_map<std::string, std::size_t> index_;
  std::unique_ptr<std::atomic<bool>[]> seen_;
  bool forecastOverrides_ = false;
};

}  // namespace declfit::wells
