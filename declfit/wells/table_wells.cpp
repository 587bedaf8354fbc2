#include "declfit/wells/table_wells.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "declfit/app/white_space.h"

namespace declfit::wells {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A period of a month lies 28 to 31 days from the next; of a day, 1.
constexpr double kShortestMonth = 28.0;

// The text of a field for a message: quoted, and cut when long.
std::string Quote(std::string_view text) {
  constexpr std::size_t kShown = 60;
  std::string out = "\"";
  out.append(text.substr(0, kShown));
  if (text.size() > kShown) out += "...";
  out += '"';
  return out;
}

std::string HeaderList(const TableRecord& header) {
  std::string list;
  for (const TableField& f : header.fields) {
    if (!list.empty()) list += ", ";
    list += Quote(f.text);
  }
  return list;
}

bool AllEmpty(const TableRecord& record) {
  return std::all_of(record.fields.begin(), record.fields.end(),
                     [](const TableField& f) { return TrimWhiteSpace(f.text).empty(); });
}

}  // namespace

std::uint64_t WellIdHash(std::string_view id) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : id) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

TableRows::TableRows(std::FILE* file, std::string name, const TableLayout& layout,
                     std::string& error)
    : name_(std::move(name)), layout_(layout), reader_(file, layout.delimiter) {
  failed_ = true;
  const TableStatus status = NextRecord(error);
  if (status == TableStatus::kError) return;
  if (status == TableStatus::kEnd) {
    error = name_ + ": no header row: the table is empty";
    return;
  }
  headerFields_ = record_.fields.size();
  const auto find = [&](const std::string& column, int& index) {
    if (column.empty()) return true;
    int found = 0;
    for (std::size_t i = 0; i < record_.fields.size(); ++i) {
      if (TrimWhiteSpace(record_.fields[i].text) != column) continue;
      if (found++ == 0) index = static_cast<int>(i);
    }
    if (found == 1) return true;
    error = Where(record_.line);
    error += found == 0 ? "no column " + Quote(column) + "; the header's columns are " +
                              HeaderList(record_)
                        : "the column " + Quote(column) + " appears " + std::to_string(found) +
                              " times in the header";
    return false;
  };
  const std::string& time = layout.date.empty() ? layout.time : layout.date;
  const std::string& amount = layout.rate.empty() ? layout.volume : layout.rate;
  const std::string& onTime = layout.onDays.empty() ? layout.onHours : layout.onDays;
  if (find(layout.well, wellColumn_) && find(time, timeColumn_) &&
      find(amount, amountColumn_) && find(onTime, onTimeColumn_)) {
    failed_ = false;
  }
}

TableStatus TableRows::NextRecord(std::string& error) {
  TableStatus status;
  do {
    status = reader_.Next(record_);
  } while (status == TableStatus::kRecord && AllEmpty(record_));
  if (status == TableStatus::kError) error = name_ + ": " + reader_.Error();
  return status;
}

std::string TableRows::Where(std::int64_t line) const {
  return name_ + ":" + std::to_string(line) + ": ";
}

TableRows::Status TableRows::Next(std::string_view& wellId, std::int64_t& line,
                                  WellRows::Row& row, std::string& error) {
  if (failed_) return Status::kError;
  const TableStatus status = NextRecord(error);
  if (status == TableStatus::kEnd) return Status::kEnd;
  failed_ = true;
  if (status == TableStatus::kError) return Status::kError;
  line = record_.line;
  const auto& fields = record_.fields;
  if (fields.size() < headerFields_) {
    error = Where(line) + std::to_string(fields.size()) + " fields, but the header has " +
            std::to_string(headerFields_);
    return Status::kError;
  }
  wellId = TrimWhiteSpace(fields[wellColumn_].text);
  if (wellId.empty()) {
    error = Where(line) + "no well identifier in column " + Quote(layout_.well);
    return Status::kError;
  }

  const TableField& timeField = fields[timeColumn_];
  row.hasDay = true;
  row.daysInMonth = 0;
  if (!layout_.date.empty()) {
    const std::optional<CalendarDate> date =
        ParseDate(timeField.text, layout_.dateFormat ? &*layout_.dateFormat : nullptr);
    if (!date) {
      error = Where(line) + "not a date in column " + Quote(layout_.date) + ": " +
              Quote(timeField.text);
      return Status::kError;
    }
    row.time = static_cast<double>(DaysSinceEpoch(*date));
    row.hasDay = date->hasDay;
    row.daysInMonth = DaysInMonth(date->year, date->month);
  } else {
    const std::optional<double> time = ParseTableNumber(timeField);
    if (!time || !std::isfinite(*time)) {
      error = Where(line) + "not a time in column " + Quote(layout_.time) + ": " +
              Quote(timeField.text);
      return Status::kError;
    }
    row.time = *time;
  }
  row.amount = ParseTableNumber(fields[amountColumn_]).value_or(kNaN);
  row.onTime = onTimeColumn_ < 0 ? kNaN : ParseTableNumber(fields[onTimeColumn_]).value_or(kNaN);
  failed_ = false;
  return Status::kRow;
}

bool FinishWell(WellRows&& rows, const TableLayout& layout, Well& well, std::string& error) {
  well = Well{};
  well.id = std::move(rows.id);
  well.origin = std::move(rows.origin);
  well.hasDates = !layout.date.empty();
  std::vector<WellRows::Row>& r = rows.rows;
  const auto earlier = [](const WellRows::Row& x, const WellRows::Row& y) { return x.time < y.time; };
  if (!std::is_sorted(r.begin(), r.end(), earlier)) std::stable_sort(r.begin(), r.end(), earlier);
  well.counts.rows = static_cast<std::int64_t>(r.size());

  // A volume without on-time is divided by the days of its period: a month
  // when the dates name no day, or when the well's distinct dates lie a
  // median of 28 days or more apart; a day when the median is one day.
  const bool hasOnTime = !layout.onDays.empty() || !layout.onHours.empty();
  const bool perPeriod = !layout.volume.empty() && !hasOnTime;
  bool monthly = false;
  if (perPeriod) {
    monthly = std::none_of(r.begin(), r.end(), [](const auto& row) { return row.hasDay; });
    std::vector<double> gaps;
    if (!monthly) {
      for (std::size_t i = 1; i < r.size(); ++i) {
        if (r[i].time != r[i - 1].time) gaps.push_back(r[i].time - r[i - 1].time);
      }
    }
    if (!gaps.empty()) {
      // The lower median: daily rows with a day missing here and there stay daily.
      const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>((gaps.size() - 1) / 2);
      std::nth_element(gaps.begin(), middle, gaps.end());
      const double median = *middle;
      monthly = median >= kShortestMonth;
      if (!monthly && median > 1.0) {
        error = well.origin + ": well " + Quote(well.id) + ": its dates lie a median of " +
                std::to_string(static_cast<long long>(median)) +
                " days apart, neither daily nor monthly; give its days on production with "
                "--on-days or --on-hours";
        return false;
      }
    }
  }

  well.time.reserve(r.size());
  well.rate.reserve(r.size());
  for (const WellRows::Row& row : r) {
    double rate;
    if (hasOnTime) {
      if (!(row.onTime > 0.0)) {
        ++well.counts.shutIn;
        continue;
      }
      rate = !layout.onDays.empty() ? row.amount / row.onTime : row.amount * 24.0 / row.onTime;
    } else if (perPeriod) {
      rate = monthly ? row.amount / row.daysInMonth : row.amount;
    } else {
      rate = row.amount;
    }
    if (std::isnan(row.amount)) {
      ++well.counts.missing;
      continue;
    }
    well.time.push_back(row.time);
    well.rate.push_back(rate);
    if (!layout.volume.empty()) well.volume.push_back(row.amount);
  }
  return true;
}

bool TableCollector::Read(std::FILE* file, const std::string& name, std::string& error) {
  TableRows table(file, name, layout_, error);
  std::string_view id;
  std::int64_t line = 0;
  WellRows::Row row{};
  for (;;) {
    switch (table.Next(id, line, row, error)) {
      case TableRows::Status::kEnd:
        return error.empty();
      case TableRows::Status::kError:
        return false;
      case TableRows::Status::kRow:
        break;
    }
    // Rows of one well mostly come together: the well of the row before is
    // tried before the index.
    if (last_ >= wells_.size() || wells_[last_].id != id) {
      auto [it, added] = index_.try_emplace(std::string(id), wells_.size());
      if (added) {
        wells_.emplace_back();
        wells_.back().id = it->first;
        wells_.back().origin = name + ":" + std::to_string(line);
      }
      last_ = it->second;
    }
    wells_[last_].rows.push_back(row);
  }
}

bool TableCollector::Finish(std::vector<Well>& wells, std::string& error) {
  wells.clear();
  wells.resize(wells_.size());
  for (std::size_t i = 0; i < wells_.size(); ++i) {
    if (!FinishWell(std::move(wells_[i]), layout_, wells[i], error)) return false;
  }
  wells_.clear();
  index_.clear();
  return true;
}

bool HashSet::Insert(std::uint64_t hash) {
  if (2 * (size_ + 1) > slots_.size()) {
    std::vector<std::uint64_t> old(std::max<std::size_t>(64, 2 * slots_.size()), 0);
    old.swap(slots_);
    size_ = 0;
    for (const std::uint64_t key : old) {
      if (key != 0) Insert(key);
    }
  }
  const std::uint64_t key = hash | 1;  // never 0, the empty slot
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(key >> 1) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == key) return false;
    if (slots_[i] == 0) {
      slots_[i] = key;
      ++size_;
      return true;
    }
  }
}

bool GroupedTableWells::Open(std::FILE* file, const std::string& name, std::string& error) {
  table_ = std::make_unique<TableRows>(file, name, layout_, error);
  return error.empty();
}

GroupedTableWells::Status GroupedTableWells::Next(Well& well, std::string& error) {
  std::string_view id;
  std::int64_t line = 0;
  WellRows::Row row{};
  for (;;) {
    TableRows::Status status = TableRows::Status::kEnd;
    if (table_) status = table_->Next(id, line, row, error);
    if (status == TableRows::Status::kError) return Status::kError;
    if (status == TableRows::Status::kEnd) {
      table_.reset();
      if (!closed_) return Status::kNeedTable;
      if (!haveCurrent_) return Status::kEnd;
      haveCurrent_ = false;
      return FinishWell(std::move(current_), layout_, well, error) ? Status::kWell : Status::kError;
    }
    if (haveCurrent_ && id == current_.id) {
      current_.rows.push_back(row);
      continue;
    }
    // A row of another well: the current one is complete.
    const std::string where = table_->name() + ":" + std::to_string(line);
    if (!done_.Insert(WellIdHash(id))) {
      error = where + ": well \"" + std::string(id) +
              "\" comes back after other wells; with --grouped each well's rows must be "
              "contiguous";
      return Status::kError;
    }
    WellRows next;
    next.id = std::string(id);
    next.origin = where;
    next.rows.push_back(row);
    const bool finished = haveCurrent_;
    WellRows previous = std::exchange(current_, std::move(next));
    haveCurrent_ = true;
    if (finished) {
      return FinishWell(std::move(previous), layout_, well, error) ? Status::kWell
                                                                   : Status::kError;
    }
  }
}

}  // namespace declfit::wells
