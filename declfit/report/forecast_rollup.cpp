/*
 * Sums the forecast file's rows per group, phase and period by reading them back as CSV text. The
 * constructor finds each needed column's position from the header line. Add parses each batch of
 * rows and hands each row to typecurve::Rollup with its well's group, and Table writes the sums
 * once all batches are added. lastWell_ and ungrouped_ carry across Add calls, so an ungrouped
 * well is counted once per run of consecutive rows.
 */
#include "declfit/report/forecast_rollup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "declfit/datafile/data_file.h"
#include "declfit/wells/field_value.h"
#include "declfit/wells/table_reader.h"

namespace declfit::report {
namespace {

// Hands each record of the CSV text `text` to `take` as it is read, through
// the one table reader; stops at the first record `take` refuses.
template <typename Take>
bool ForEachRecord(std::string_view text, Take take, std::string& error) {
  // Empty text holds no record: true, without opening a stream.
  if (text.empty()) return true;
  // Opened for reading only: fmemopen does not write to the buffer.
  const FilePtr file(fmemopen(const_cast<char*>(text.data()), text.size(), "r"));
  if (!file) {
    error = "the forecast rows cannot be read back for the roll-up";
    return false;
  }
  wells::TableReader reader(file.get(), ',');
  wells::TableRecord record;
  wells::TableStatus status;
  // Reads until the reader reports the end or an error; a record refused by `take` returns false
  // at once, with whatever error `take` set.
  while ((status = reader.Next(record)) == wells::TableStatus::kRecord) {
    if (!take(record.fields)) return false;
  }
  if (status == wells::TableStatus::kError) error = "the forecast rows for the roll-up: " + reader.Error();
  // True only when reading stopped at the end, false after a reader error.
  return status == wells::TableStatus::kEnd;
}

// The first day of the month of a date written YYYY-MM-DD (the year of
// any number of digits: forecasts may run past the year 9999).
std::optional<wells::CalendarDate> MonthOf(std::string_view text) {
  int year = 0, month = 0;
  const char* const end = text.data() + text.size();
  const auto y = std::from_chars(text.data(), end, year);
  // The year must be followed by a dash, so text with no dash fails here.
  if (y.ec != std::errc() || y.ptr == end || *y.ptr != '-') return std::nullopt;
  const auto m = std::from_chars(y.ptr + 1, end, month);
  // The month must be exactly two digits right after the dash. For example, "2031-07-15" gives
  // 2031-07-01, while "2031-7-15" is refused; the day is not read.
  if (m.ec != std::errc() || m.ptr != y.ptr + 3 || month < 1 || month > 12) return std::nullopt;
  return wells::CalendarDate{year, month, 1, true};
}

// A number as the writer printed it: exactly the double it holds.
bool Number(std::string_view text, double& value) {
  // The whole text must be one number; for example, "12.5x" is refused because `end` stops before
  // the x.
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// groups_ keeps a reference to the caller's map, so that map must outlive this object.
ForecastRollup::ForecastRollup(std::string_view header,
                               const std::unordered_map<std::string, std::string>& groups)
    : groups_(groups) {
  std::string error;
  ForEachRecord(
      header,
      [&](const std::vector<wells::TableField>& names) {
        // A name that appears twice keeps its later position; a needed name that never appears
        // stays at -1, which Add refuses.
        for (std::size_t i = 0; i < names.size(); ++i) {
          const int index = static_cast<int>(i);
          if (names[i].text == "well") well_ = index;
          if (names[i].text == "date") date_ = index;
          if (names[i].text == "t") t_ = index;
          if (names[i].text == "rate") rate_ = index;
          if (names[i].text == "volume") volume_ = index;
          if (names[i].text == "phase") phase_ = index;
        }
        // Returning false stops after the first record, so ForEachRecord's false result here is
        // expected and is not checked.
        return false;  // the header line alone
      },
      error);
}

bool ForecastRollup::Add(std::string_view rows, std::string& error) {
  // Checked on each Add rather than in the constructor, so a missing column becomes Add's error;
  // the phase column is optional.
  if (well_ < 0 || date_ < 0 || t_ < 0 || rate_ < 0 || volume_ < 0) {
    error = "the forecast file lacks a column the roll-up needs (well, date, t, rate, volume)";
    return false;
  }
  // Every row must reach the largest needed index; a phase_ of -1 never raises it.
  const std::size_t needed = static_cast<std::size_t>(std::max({well_, date_, t_, rate_, volume_, phase_})) + 1;
  return ForEachRecord(
      rows,
      [&](const std::vector<wells::TableField>& f) {
        if (f.size() < needed) {
          error = "a forecast row for the roll-up has too few fields";
          return false;
        }
        const auto at = [&](int i) { return f[static_cast<std::size_t>(i)].text; };
        const std::string well(at(well_));
        const auto group = groups_.find(well);
        // The group lookup and the ungrouped count run on the first row of each run of one well's
        // rows.
        if (well != lastWell_) {
          lastWell_ = well;
          if (group == groups_.end()) ++ungrouped_;
        }
        double rate = 0.0, volume = 0.0, t = 0.0;
        // One row without a full rate, volume or time stops the whole batch.
        if (!Number(at(rate_), rate) || !Number(at(volume_), volume) || !Number(at(t_), t)) {
          error = "a forecast row of well " + well + " for the roll-up has no rate, volume or time";
          return false;
        }
        std::string period;
        double start;
        const std::string_view dateText = at(date_);
        if (!dateText.empty()) {
          // YYYY-MM-DD as the forecast file writes it, the year of any length.
          const std::size_t dash = dateText.find('-');
          const std::optional<wells::CalendarDate> date =
              dash == std::string_view::npos ? std::nullopt : MonthOf(dateText);
          if (!date) {
            error = "a forecast row of well " + well + " for the roll-up has no date: " + std::string(dateText);
            return false;
          }
          // The period is the text up to the month; for example, "2031-07-15" with the dash at 4
          // gives "2031-07".
          period = dateText.substr(0, dash + 3);
          // The day number of the month's first day, handed to the roll-up with the period text.
          start = static_cast<double>(wells::DaysSinceEpoch(*date));
        } else {
          // Without dates, the period is the whole time unit; for example, t 3.7 gives start 3 and
          // period "3".
          start = std::floor(t);
          cli::AppendNumber(period, start);
        }
        const std::string phase = phase_ < 0 ? std::string() : std::string(at(phase_));
        // Wells without a group go to the group with the empty name.
        rollup_.Add(group == groups_.end() ? std::string() : group->second, phase, start, period, well, rate,
                    volume);
        return true;
      },
      error);
}

std::string ForecastRollup::Table(cli::OutputFormat format) {
  std::vector<std::string> columns{"group", "period", "wells", "rate", "volume"};
  if (phase_ >= 0) columns.emplace_back("phase");
  const cli::RowWriter writer(format, columns);
  std::string out = writer.Header();
  for (const typecurve::RollupRow& r : rollup_.Rows()) {
    const cli::Cell cells[] = {cli::Cell::Text(r.group), cli::Cell::Text(r.period),
                          cli::Cell::Integer(static_cast<std::int64_t>(r.wells)), cli::Cell::Number(r.rate),
                          cli::Cell::Number(r.volume), cli::Cell::Text(r.phase)};
    // The phase cell is last, so first(columns.size()) drops it when the file has no phase column.
    writer.AppendRow(out, std::span<const cli::Cell>(cells).first(columns.size()));
  }
  return out;
}

}  // namespace declfit::report
