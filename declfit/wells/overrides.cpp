/*
 * Reads an overrides file into one WellOverride per well and answers lookups during a run. Read
 * drives a KeyedTableReader with the override columns, parses each non-empty cell by its column in
 * header order, checks the rules that span columns, then indexes the well; any failure stops the
 * whole read with a message in `error`. Find marks a well as seen in a flag array that Read
 * allocates last, one flag per stored override, and Unseen walks those flags in file order to
 * report overrides no well asked for.
 */
#include "declfit/wells/overrides.h"

#include <iterator>
#include <limits>
#include <utility>

#include "declfit/datafile/white_space.h"
#include "declfit/wells/field_value.h"
#include "declfit/wells/keyed_table.h"

namespace declfit::wells {
namespace {

// The enumerators follow kOverrideColumns one to one: they index it, a row's cells and the set
// array of Applied.
enum Column { kStart, kEnd, kModel, kBMax, kB, kDi, kDmin, kLimit, kLoss, kExclude, kColumns };
// The range of di whose a = 1 / di is finite and normal, as di itself:
// 2^-1022 to 2^1022 (the reciprocal of a power of two is exact).
constexpr double kMinDi = std::numeric_limits<double>::min();
constexpr double kMaxDi = 1.0 / std::numeric_limits<double>::min();
// Checks at compile time that the bounds are exact reciprocals, so a di at either end gives an a
// at the other.
static_assert(1.0 / kMaxDi == kMinDi);

static_assert(std::size(kOverrideColumns) == kColumns);

}  // namespace

std::string WellOverride::Applied() const {
  // Built in Column order so index c names kOverrideColumns[c]; start and b set give
  // "start_date;b".
  const bool set[kColumns] = {startTime.has_value(), endTime.has_value(), !model.empty(),
                              bMax.has_value(),      b.has_value(),       di.has_value(),
                              dmin.has_value(),      limit.has_value(),   !loss.empty(),
                              !excluded.empty()};
  std::string applied;
  for (int c = 0; c < kColumns; ++c) {
    if (!set[c]) continue;
    if (!applied.empty()) applied += ';';
    applied += kOverrideColumns[c];
  }
  return applied;
}

bool OverrideTable::Read(std::FILE* file, const std::string& name, const TableLayout& layout,
                         const OverrideNames& names, std::string& error) {
  KeyedTableReader reader(file, name,
                          {"an overrides file", "the overrides file", layout.well, kOverrideColumns,
                           kOverrideCommentColumn, layout.delimiter});
  if (!reader.ReadHeader(error)) return false;

  const DateFormat* const format = layout.dateFormat ? &*layout.dateFormat : nullptr;
  // Without a date column times are plain numbers, read as unquoted text; with one, dates go
  // through ParseDate and become whole day numbers, a time of day dropped.
  const auto time = [&](std::string_view text) -> std::optional<double> {
    if (layout.date.empty()) return ParseTableNumber({text, false}, layout.decimalComma);
    const std::optional<CalendarDate> date = ParseDate(text, format);
    if (!date) return std::nullopt;
    return static_cast<double>(DaysSinceEpoch(*date));
  };
  // Passes the quoted flag so a quoted cell may group its digits with commas.
  const auto number = [&](const KeyedCell& cell) {
    return ParseTableNumber({cell.text, cell.quoted}, layout.decimalComma);
  };
  KeyedRow row;
  for (;;) {
    const TableStatus status = reader.Next(row, error);
    if (status == TableStatus::kError) return false;
    if (status == TableStatus::kEnd) break;
    const std::string at = row.where + ": ";
    const std::string& id = row.id;
    WellOverride o;
    o.where = row.where;
    // Cells are parsed in header order, so of several bad cells the leftmost is reported.
    for (const int column : reader.order()) {
      const KeyedCell& field = row.cells[static_cast<std::size_t>(column)];
      const std::string_view text = field.text;
      if (text.empty()) continue;
      // Sets the message and returns false, so a case can end with return bad(...).
      const auto bad = [&](std::string_view what) {
        error = at + "well \"" + id + "\": " + std::string(kOverrideColumns[column]) + " needs " +
                std::string(what) + ", not \"" + std::string(text) + "\"";
        return false;
      };
      const auto positive = [&](std::optional<double>& out) {
        const std::optional<double> v = number(field);
        // Written as !(v > 0) so any value that does not compare above zero, NaN included, fails.
        if (!v || !(*v > 0.0)) return bad("a positive number");
        out = v;
        return true;
      };
      const char* const timeWhat = layout.date.empty() ? "a time" : "a date";
      switch (column) {
        case kStart:
        case kEnd: {
          const std::optional<double> t = time(text);
          if (!t) return bad(timeWhat);
          (column == kStart ? o.startTime : o.endTime) = t;
          break;
        }
        case kExclude: {
          // Splits on ';' and trims each piece: "2020-01-01; 2020-03-01" gives two day numbers,
          // while an empty piece, as in "a;;b" or after a trailing ';', fails the whole cell.
          for (std::string_view rest = text;;) {
            const std::size_t semicolon = rest.find(';');
            const std::string_view one = TrimWhiteSpace(rest.substr(0, semicolon));
            const std::optional<double> t = one.empty() ? std::nullopt : time(one);
            if (!t) return bad(layout.date.empty() ? "times separated by ';'" : "dates separated by ';'");
            o.excluded.push_back(*t);
            if (semicolon == std::string_view::npos) break;
            rest.remove_prefix(semicolon + 1);
          }
          break;
        }
        case kModel:
          if (!names.isModel(text)) return bad(names.modelWords);
          o.model = text;
          break;
        case kLoss:
          if (!names.isLoss(text)) return bad("linear, soft_l1, huber or cauchy");
          o.loss = text;
          break;
        case kB: {
          const std::optional<double> v = number(field);
          // Zero is accepted for b, unlike the positive columns.
          if (!v || !(*v >= 0.0)) return bad("a number from 0");
          o.b = v;
          break;
        }
        case kBMax:
          if (!positive(o.bMax)) return false;
          break;
        case kDi: {
          // The fit holds a = 1 / di: both must be finite and normal, or
          // the solver would start from an infinity or a subnormal number.
          const std::optional<double> v = number(field);
          if (!v || !(*v >= kMinDi && *v <= kMaxDi)) {
            return bad("a number from 2.2250738585072014e-308 to 4.4942328371557898e+307 (a = 1 / di finite "
                       "and normal)");
          }
          o.di = v;
          break;
        }
        case kDmin:
          if (!positive(o.dmin)) return false;
          break;
        case kLimit:
          if (!positive(o.limit)) return false;
          break;
        default:
          break;
      }
    }
    // Checked after all cells, since model and b may stand in either order in the header; only an
    // empty model, "hyperbolic" or "hyp" allows a held b.
    if (o.b && !o.model.empty() && o.model != "hyperbolic" && o.model != "hyp") {
      error = at + "well \"" + id + "\": b is held on the hyperbolic curve only, not with model " + o.model;
      return false;
    }
    if (o.startTime && o.endTime && *o.endTime < *o.startTime) {
      error = at + "well \"" + id + "\": end_date is before start_date";
      return false;
    }
    // The index maps a well to its position in overrides_ and ids_, which grow together below; on
    // a repeat it still points at the first row, whose place the message gives.
    const auto [it, added] = index_.try_emplace(id, overrides_.size());
    if (!added) {
      error = at + "well \"" + id + "\" is given twice (first at " + overrides_[it->second].where + ")";
      return false;
    }
    // Stays true once any well sets dmin or limit.
    forecastOverrides_ = forecastOverrides_ || o.dmin || o.limit;
    ids_.push_back(id);
    overrides_.push_back(std::move(o));
  }
  // Allocated after the last row, one flag per override, all false; Find and Unseen index it by
  // the map's positions.
  seen_ = std::make_unique<std::atomic<bool>[]>(overrides_.size());
  return true;
}

const WellOverride* OverrideTable::Find(std::string_view id) const {
  // The map's key is std::string, so the view is copied for the lookup.
  const auto it = index_.find(std::string(id));
  if (it == index_.end()) return nullptr;
  // Find is const yet writes the flag through the owning pointer; relaxed order, since the flag
  // publishes no other data.
  seen_[it->second].store(true, std::memory_order_relaxed);
  return &overrides_[it->second];
}

std::optional<std::string> OverrideTable::Unseen(const std::function<bool(std::string_view)>& wanted) const {
  for (std::size_t i = 0; i < overrides_.size(); ++i) {
    // wanted is asked only about wells not yet seen, in file order, and the first hit ends the
    // search.
    if (!seen_[i].load(std::memory_order_relaxed) && wanted(ids_[i])) {
      return overrides_[i].where + ": well \"" + ids_[i] + "\" is not in the input";
    }
  }
  return std::nullopt;
}

}  // namespace declfit::wells
