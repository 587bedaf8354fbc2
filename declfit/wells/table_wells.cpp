#include "declfit/wells/table_wells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "declfit/datafile/white_space.h"

namespace declfit::wells {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The periods of volumes without on-time, by the spacing of their dates in
// days: the shortest and longest spacing of each, and its calendar months (0
// for a day). A day allows an hour and a half either way: a clock change
// between readings at a time of day, whose day numbers are rounded.
struct Period {
  double shortest, longest;
  int months;
  const char* name;
};
constexpr Period kPeriods[] = {
    {22.5 / 24.0, 25.5 / 24.0, 0, "day"},   {28.0, 31.0, 1, "month"},
    {89.0, 92.0, 3, "quarter"},             {181.0, 184.0, 6, "half-year"},
    {365.0, 366.0, 12, "year"},
};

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

// A number as a message shows it: whole days as such, else four digits.
std::string ShortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// Whether the text is a number grouped by thousands points, as "1.198" or
// "-12.345.678": read without a decimal comma it is a small number.
bool LooksPointGrouped(std::string_view text) {
  text = TrimWhiteSpace(text);
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  if (point == 0 || point > 3 || point == std::string_view::npos) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool pointHere = i >= point && (i - point) % 4 == 0;
    if (pointHere ? text[i] != '.' : (text[i] < '0' || text[i] > '9')) return false;
  }
  return (text.size() - point) % 4 == 0;
}

bool AllEmpty(const TableRecord& record) {
  return std::all_of(record.fields.begin(), record.fields.end(),
                     [](const TableField& f) { return TrimWhiteSpace(f.text).empty(); });
}

}  // namespace

void BadRows::Add(std::string message) {
  if (first.size() < kShown) first.push_back(std::move(message));
  ++count;
}

void BadRows::Add(const BadRows& other) {
  for (const std::string& message : other.first) {
    if (first.size() < kShown) first.push_back(message);
  }
  count += other.count;
}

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
  headerLine_ = record_.line;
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
  const std::string& amount = !layout.phases.empty() ? layout.phases[0].column
                              : layout.rate.empty()   ? layout.volume
                                                      : layout.rate;
  const std::string& onTime = layout.onDays.empty() ? layout.onHours : layout.onDays;
  amount_.name = &amount;
  onTime_.name = &onTime;
  if (!find(layout.well, wellColumn_) || !find(time, timeColumn_) ||
      !find(amount, amount_.index) || !find(onTime, onTime_.index)) {
    return;
  }
  for (std::size_t k = 1; k < layout.phases.size(); ++k) {
    NumberColumn& column = phaseColumns_.emplace_back();
    column.name = &layout.phases[k].column;
    if (!find(*column.name, column.index)) return;
  }
  phaseValues_.resize(phaseColumns_.size());
  failed_ = false;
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

double TableRows::Number(NumberColumn& column, const TableField& field) {
  const std::optional<double> value = ParseTableNumber(field, layout_.decimalComma);
  if (layout_.decimalComma) return value.value_or(kNaN);
  if (value) {
    ++column.read;
    if (column.pointValue.empty() && LooksPointGrouped(field.text)) {
      column.pointValue = Where(record_.line) + Quote(TrimWhiteSpace(field.text));
    }
  } else if (column.commaValue.empty() && ParseTableNumber(field, true) &&
             !ParseTableNumber({field.text, true}, false)) {
    // A number with a decimal comma, and not one whose commas group
    // thousands ("1,166" may be either).
    column.commaValue = Where(record_.line) + Quote(TrimWhiteSpace(field.text));
  }
  return value.value_or(kNaN);
}

std::string TableRows::DecimalCommaError(const NumberColumn& column, bool atEnd) const {
  if (column.commaValue.empty()) return {};
  std::string error = column.commaValue + " in column " + Quote(*column.name) +
                      " looks like a number with a decimal comma";
  if (!column.pointValue.empty()) {
    error += ", and " + column.pointValue + " like one with a thousands point";
  } else if (atEnd && column.read == 0) {
    error += ", and no value of the column is a number";
  } else {
    return {};
  }
  return error + "; give --decimal-comma";
}

std::optional<std::string> TableRows::ReadRow(std::string_view& wellId, WellRows::Row& row) {
  const auto& fields = record_.fields;
  if (fields.size() < headerFields_) {
    return std::to_string(fields.size()) + " fields, but the header has " +
           std::to_string(headerFields_);
  }
  wellId = TrimWhiteSpace(fields[wellColumn_].text);
  if (wellId.empty()) return "no well identifier in column " + Quote(layout_.well);

  const TableField& timeField = fields[timeColumn_];
  row.hasDay = true;
  if (!layout_.date.empty()) {
    const DateFormat* const format = layout_.dateFormat ? &*layout_.dateFormat : nullptr;
    const std::optional<CalendarDate> date = ParseDate(timeField.text, format);
    if (!date) {
      return "not a date in column " + Quote(layout_.date) + ": " + Quote(timeField.text);
    }
    row.time = DayNumber(*date);
    row.hasDay = date->hasDay;
  } else {
    const std::optional<double> time = ParseTableNumber(timeField, layout_.decimalComma);
    if (!time) return "not a time in column " + Quote(layout_.time) + ": " + Quote(timeField.text);
    row.time = *time;
  }
  row.amount = Number(amount_, fields[amount_.index]);
  row.onTime = onTime_.index < 0 ? kNaN : Number(onTime_, fields[onTime_.index]);
  for (std::size_t k = 0; k < phaseColumns_.size(); ++k) {
    phaseValues_[k] = Number(phaseColumns_[k], fields[phaseColumns_[k].index]);
  }
  return std::nullopt;
}

TableRows::Status TableRows::Next(std::string_view& wellId, std::int64_t& line,
                                  WellRows::Row& row, std::string& error) {
  if (failed_) return Status::kError;
  for (;;) {
    const TableStatus status = NextRecord(error);
    failed_ = true;
    if (status == TableStatus::kError) return Status::kError;
    if (status == TableStatus::kEnd) {
      // A table without a row would give no well, and a run over it would
      // report every well (none) fitted.
      if (rows_ == 0) {
        error = Where(headerLine_) + "no row after the header";
        if (badRows_.count > 0) error = name_ + ": no row could be read";
        return Status::kError;
      }
      for (const NumberColumn* column : {&amount_, &onTime_}) {
        error = DecimalCommaError(*column, true);
        if (!error.empty()) return Status::kError;
      }
      for (const NumberColumn& column : phaseColumns_) {
        error = DecimalCommaError(column, true);
        if (!error.empty()) return Status::kError;
      }
      failed_ = false;
      return Status::kEnd;
    }
    line = record_.line;
    if (std::optional<std::string> why = ReadRow(wellId, row)) {
      if (!layout_.skipBadRows) {
        error = Where(line) + *why;
        return Status::kError;
      }
      badRows_.Add(Where(line) + *why);
      failed_ = false;
      continue;
    }
    for (const NumberColumn* column : {&amount_, &onTime_}) {
      error = DecimalCommaError(*column, false);
      if (!error.empty()) return Status::kError;
    }
    for (const NumberColumn& column : phaseColumns_) {
      error = DecimalCommaError(column, false);
      if (!error.empty()) return Status::kError;
    }
    ++rows_;
    failed_ = false;
    return Status::kRow;
  }
}

namespace {

// The first month of the period of a volume dated `time` (a day number), in
// months since January of year 0: `months` calendar months that start at a
// date on the first of a month, end at one on the last, or, for one month,
// hold the date. Nothing when a longer period's date falls inside a month.
std::optional<int> PeriodStart(double time, bool hasDay, int months) {
  const CalendarDate date = DateOfDayNumber(time);
  const int month = date.year * 12 + date.month - 1;
  if (!hasDay || date.day == 1 || months == 1) return month;
  if (date.day == DaysInMonth(date.year, date.month)) return month - months + 1;
  return std::nullopt;
}

// The day number of the first day of `month` (months since January of year
// 0, as PeriodStart).
double MonthStartDay(int month) {
  const int year = month >= 0 ? month / 12 : -((-month + 11) / 12);
  return static_cast<double>(DaysSinceEpoch({year, month - year * 12 + 1, 1}));
}

// The days of `months` calendar months from `first` (as PeriodStart).
int PeriodDays(int first, int months) {
  int days = 0;
  for (int m = first; m < first + months; ++m) {
    const int year = m >= 0 ? m / 12 : -((-m + 11) / 12);
    days += DaysInMonth(year, m - year * 12 + 1);
  }
  return days;
}

}  // namespace

void WellRows::Add(const Row& row, const std::vector<double>& morePhases) {
  phaseAmounts.insert(phaseAmounts.end(), morePhases.begin(), morePhases.end());
  rows.push_back(row);
}

namespace {

// FinishWell of one amount column; `phase` names it in messages when not
// empty.
bool FinishOne(WellRows&& rows, const TableLayout& layout, std::string_view phase, Well& well,
               std::string& error) {
  well = Well{};
  well.id = std::move(rows.id);
  well.origin = std::move(rows.origin);
  well.hasDates = !layout.date.empty();
  std::vector<WellRows::Row>& r = rows.rows;
  const auto earlier = [](const WellRows::Row& x, const WellRows::Row& y) { return x.time < y.time; };
  if (!std::is_sorted(r.begin(), r.end(), earlier)) std::stable_sort(r.begin(), r.end(), earlier);
  well.counts.rows = static_cast<std::int64_t>(r.size());
  const auto fail = [&](const std::string& why) {
    error = well.origin + ": well " + Quote(well.id) + ": " +
            (phase.empty() ? std::string() : "phase " + std::string(phase) + ": ") + why;
    return false;
  };
  // A row's time for a message: its date, and its time of day if it has one.
  const auto timeText = [&](double time) {
    if (!well.hasDates) return ShortNumber(time);
    const double day = std::floor(time);
    std::string text = FormatDate(DateOfDayNumber(time));
    // The fraction of a day is below 1: minutes 0 to 1440.
    const int minutes = static_cast<int>(std::lround((time - day) * 1440.0)) % 1440;
    if (minutes != 0) {
      char clock[24];
      std::snprintf(clock, sizeof clock, " %02d:%02d", minutes / 60 % 24, minutes % 60);
      text += clock;
    }
    return text;
  };

  // Step 1: rows of one time become one, in place. A missing amount makes
  // the sum missing: a zone that reported nothing may have produced. The
  // sum of the amounts that are known is kept beside it (NaN when none is):
  // the volume a row that is no point still brings to the cumulative.
  std::vector<double> known(r.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < r.size(); ++kept) {
    WellRows::Row merged = r[i];
    double knownAmount = merged.amount;
    std::size_t j = i + 1;
    for (; j < r.size() && r[j].time == merged.time; ++j) {
      merged.amount += r[j].amount;
      if (!std::isnan(r[j].amount)) knownAmount = std::isnan(knownAmount) ? r[j].amount : knownAmount + r[j].amount;
      if (!(merged.onTime >= r[j].onTime)) merged.onTime = r[j].onTime;
      merged.hasDay = merged.hasDay || r[j].hasDay;
    }
    known[kept] = knownAmount;
    if (j - i > 1 && layout.duplicates == Duplicates::kError) {
      return fail(std::to_string(j - i) + " rows for " + timeText(merged.time) +
                  " (zones or completions reported apart?); --duplicates sum adds them");
    }
    well.counts.duplicates += static_cast<std::int64_t>(j - i - 1);
    r[kept] = merged;
    i = j;
  }
  r.resize(kept);
  known.resize(kept);

  // Step 2: the period of the volumes, from the lower median of the spacing
  // of their dates (a day missing here and there, or a month, changes
  // nothing). A volume without on-time needs it for its rate: no such period
  // is an error. With an on-time it only places the production in time
  // (where it ends, the middle of each period, the share of it on stream):
  // a well at dates of no such spacing has no periods.
  const bool hasOnTime = !layout.onDays.empty() || !layout.onHours.empty();
  const bool volumes = !layout.volume.empty();
  const bool perPeriod = volumes && !hasOnTime;
  const Period* period = nullptr;
  if (volumes && well.hasDates) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < r.size(); ++i) gaps.push_back(r[i].time - r[i - 1].time);
    if (gaps.empty()) {
      const bool month = !r.empty() && !r[0].hasDay;
      period = &kPeriods[month ? 1 : 0];
    } else {
      const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>((gaps.size() - 1) / 2);
      std::nth_element(gaps.begin(), middle, gaps.end());
      const double median = *middle;
      for (const Period& p : kPeriods) {
        if (median >= p.shortest && median <= p.longest) period = &p;
      }
      if (period == nullptr && perPeriod) {
        return fail("its dates lie a median of " + ShortNumber(median) +
                    " days apart: no period of a day, month, quarter, half-year or year; give its "
                    "days on production with --on-days or --on-hours");
      }
    }
  }

  // Step 3: each row's period, [start, end) in day numbers. The periods of a
  // well's volumes must not overlap: a monthly well with months left out
  // here and there can have the median spacing of a quarter, and its volumes
  // are still those of months. Without on-time a period that cannot be told
  // is an error; with one, the well has no periods.
  std::vector<std::pair<double, double>> periods;
  if (period != nullptr) {
    periods.reserve(r.size());
    const auto noPeriods = [&] {
      periods.clear();
      period = nullptr;
      return true;
    };
    const auto overlap = [&](double earlier, double later) {
      if (!perPeriod) return noPeriods();
      return fail("its volumes are of a " + std::string(period->name) +
                  " (the median spacing of its dates), but those of " + timeText(earlier) +
                  " and " + timeText(later) +
                  " would overlap; give its days on production with --on-days or --on-hours");
    };
    for (std::size_t i = 0; i < r.size() && period != nullptr; ++i) {
      const WellRows::Row& row = r[i];
      if (period->months > 0) {
        const std::optional<int> first = PeriodStart(row.time, row.hasDay, period->months);
        if (!first) {
          if (!perPeriod) return noPeriods();
          return fail("its volumes are of a " + std::string(period->name) + ", but " +
                      timeText(row.time) +
                      " is neither the first nor the last day of a month, so the days of its "
                      "period are not known; give its days on production with --on-days or "
                      "--on-hours");
        }
        const double start = MonthStartDay(*first);
        if (i > 0 && start < periods.back().second) {
          if (!overlap(r[i - 1].time, row.time)) return false;
          continue;
        }
        periods.emplace_back(start, start + PeriodDays(*first, period->months));
      } else {
        if (i > 0 && row.time - r[i - 1].time < period->shortest) {
          if (!overlap(r[i - 1].time, row.time)) return false;
          continue;
        }
        const double day = std::floor(row.time);
        periods.emplace_back(day, day + 1.0);
      }
    }
  }

  // Step 4: the points.
  well.time.reserve(r.size());
  well.rate.reserve(r.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    const WellRows::Row& row = r[i];
    // A volume that is not a point was produced all the same: it goes into
    // the cumulative, not into the fit; so do the known volumes of rows of
    // one time of which one is missing. A missing volume (NaN) is not known.
    const double produced = known[i];
    if (volumes && produced > 0.0 && period != nullptr && !(well.productionEnd >= periods[i].second)) {
      well.productionEnd = periods[i].second;
    }
    const auto notAPoint = [&](std::int64_t& count) {
      ++count;
      if (volumes && !std::isnan(produced)) {
        well.volumeNotInPoints += produced;
        well.volumesNotInPoints.push_back({period != nullptr ? periods[i].second : row.time, produced});
      }
    };
    double rate;
    if (hasOnTime) {
      if (!(row.onTime > 0.0)) {
        // A volume with no on-time has no rate (a volume in no time);
        // without a volume the row is a shut-in.
        if (std::isnan(produced) || produced == 0.0) {
          ++well.counts.shutIn;
        } else {
          notAPoint(well.counts.missing);
        }
        continue;
      }
      const double daysOn = !layout.onDays.empty() ? row.onTime : row.onTime / 24.0;
      if (period != nullptr && daysOn < layout.minOnTime * (periods[i].second - periods[i].first)) {
        notAPoint(well.counts.shortOnTime);
        continue;
      }
      rate = !layout.onDays.empty() ? row.amount / row.onTime : row.amount * 24.0 / row.onTime;
    } else if (perPeriod && period->months > 0) {
      rate = row.amount / (periods[i].second - periods[i].first);
    } else {
      rate = row.amount;
    }
    // A finite volume can still give an infinite rate (1e308 * 24 hours).
    if (!std::isfinite(rate)) {
      notAPoint(well.counts.missing);
      continue;
    }
    well.time.push_back(row.time);
    well.rate.push_back(rate);
    if (volumes) well.volume.push_back(row.amount);
    if (period != nullptr) {
      well.periodStart.push_back(periods[i].first);
      well.periodEnd.push_back(periods[i].second);
    }
  }
  return true;
}

}  // namespace

bool FinishWell(WellRows&& rows, const TableLayout& layout, Well& well, std::string& error) {
  if (layout.phases.empty()) return FinishOne(std::move(rows), layout, {}, well, error);
  // Each phase as a table of its one amount column would be.
  const std::size_t more = layout.phases.size() - 1;
  const auto phaseLayout = [&](std::size_t k) {
    TableLayout one = layout;
    one.phases.clear();
    (layout.phaseRates ? one.rate : one.volume) = layout.phases[k].column;
    return one;
  };
  std::vector<Well> others(more);
  for (std::size_t k = 1; k <= more; ++k) {
    // The rows are still in the order read, that of phaseAmounts; each
    // phase is sorted on its own.
    WellRows phaseRows{rows.id, rows.origin, rows.rows, {}};
    for (std::size_t i = 0; i < phaseRows.rows.size(); ++i) {
      phaseRows.rows[i].amount = rows.phaseAmounts[i * more + k - 1];
    }
    if (!FinishOne(std::move(phaseRows), phaseLayout(k), layout.phases[k].name, others[k - 1], error)) {
      return false;
    }
    others[k - 1].phase = layout.phases[k].name;
  }
  if (!FinishOne(std::move(rows), phaseLayout(0), layout.phases[0].name, well, error)) return false;
  well.phase = layout.phases[0].name;
  well.phases = std::move(others);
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
        badRows_.Add(table.badRows());
        return error.empty();
      case TableRows::Status::kError:
        badRows_.Add(table.badRows());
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
    wells_[last_].Add(row, table.phaseValues());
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

std::string_view IdSet::Id(std::size_t k) const {
  const std::size_t start = k == 0 ? 0 : ends_[k - 1];
  return std::string_view(ids_).substr(start, ends_[k] - start);
}

// Puts member k in the first free slot from its hash on.
void IdSet::Place(std::size_t k) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(hashes_[k]) & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = k + 1;
}

bool IdSet::Insert(std::string_view id) {
  const std::uint64_t hash = hash_(id);
  if (!slots_.empty()) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(hash) & mask; slots_[i] != 0; i = (i + 1) & mask) {
      const std::size_t k = static_cast<std::size_t>(slots_[i] - 1);
      if (hashes_[k] == hash && Id(k) == id) return false;
    }
  }
  hashes_.push_back(hash);
  ids_.append(id);
  ends_.push_back(ids_.size());
  if (2 * hashes_.size() > slots_.size()) {
    slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), 0);
    for (std::size_t k = 0; k < hashes_.size(); ++k) Place(k);
  } else {
    Place(hashes_.size() - 1);
  }
  return true;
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
    if (table_ && status != TableRows::Status::kRow) badRows_.Add(table_->badRows());
    if (status == TableRows::Status::kError) return Status::kError;
    if (status == TableRows::Status::kEnd) {
      table_.reset();
      if (!closed_) return Status::kNeedTable;
      if (!haveCurrent_) return Status::kEnd;
      haveCurrent_ = false;
      return FinishWell(std::move(current_), layout_, well, error) ? Status::kWell : Status::kError;
    }
    if (haveCurrent_ && id == current_.id) {
      current_.Add(row, table_->phaseValues());
      continue;
    }
    // A row of another well: the current one is complete.
    const std::string where = table_->name() + ":" + std::to_string(line);
    if (!done_.Insert(id)) {
      error = where + ": well \"" + std::string(id) +
              "\" comes back after other wells; with --grouped each well's rows must be "
              "contiguous";
      return Status::kError;
    }
    WellRows next;
    next.id = std::string(id);
    next.origin = where;
    next.Add(row, table_->phaseValues());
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
