// Production tables into wells: columns chosen by header name, each row's
// time and amount read, volumes turned into rates, rows gathered per well.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "declfit/wells/field_value.h"
#include "declfit/wells/table_reader.h"
#include "declfit/wells/well.h"

namespace declfit::wells {

// What to do with rows of one well and one time (two zones or completions
// reported apart): add them into one, or refuse the table.
enum class Duplicates { kSum, kError };

// Which columns hold what, by header name. Exactly one of date and time, and
// one of rate and volume, are given; at most one on-time column, and only
// with a volume.
// The default of TableLayout::minOnTime: a day on stream for less than six
// hours is a start-up or a trip, and its volume over those hours gives a
// rate the well does not hold.
inline constexpr double kDefaultMinOnTime = 0.25;

struct TableLayout {
  char delimiter = ',';
  std::string well;
  std::string date;     // dates: YYYY-MM-DD, YYYY-MM, YYYYMM, or dateFormat
  std::string time;     // plain numbers, already in the time unit
  std::string rate;     // a rate per day
  std::string volume;   // the volume of the row's period
  std::string onDays;   // days on production in the period
  std::string onHours;  // hours on production in the period
  std::optional<DateFormat> dateFormat;
  bool decimalComma = false;  // numbers as ParseTableNumber reads them with a decimal comma
  Duplicates duplicates = Duplicates::kSum;
  bool skipBadRows = false;   // rows that cannot be read are skipped and counted
  // Phases read from one table (oil, gas and water of each row), instead of
  // one rate or volume column: each phase's column is read as `volume` (or
  // `rate`, with phaseRates) would be, and each becomes a Well of its own
  // (Well::phases). Empty: one amount column, rate or volume.
  struct PhaseColumn {
    std::string name;
    std::string column;
  };
  std::vector<PhaseColumn> phases;
  bool phaseRates = false;
  // The least on-time of a row whose rate is fitted, as a fraction of its
  // period (a volume with --on-days or --on-hours at dates of a known
  // period); 0: every row.
  double minOnTime = kDefaultMinOnTime;
};

// The rows of the tables that could not be read and were skipped: how many,
// and the messages of the first few ("FILE:LINE: why").
struct BadRows {
  static constexpr std::size_t kShown = 5;
  std::int64_t count = 0;
  std::vector<std::string> first;

  void Add(std::string message);
  void Add(const BadRows& other);
};

// The rows of one well as read, before they become points.
struct WellRows {
  struct Row {
    double time;       // day number (with the fraction of a time of day), or the time value
    double amount;     // rate or volume; NaN when missing
    double onTime;     // days or hours on; NaN when missing or not read
    bool hasDay;       // the date names a day (true without dates)
  };
  std::string id;
  std::string origin;  // "FILE:LINE" of the first row
  std::vector<Row> rows;
  // With phases: the amounts of the phases after the first (a row's amount
  // is the first's), phases - 1 per row, in the order of rows as read.
  std::vector<double> phaseAmounts;

  // Appends a row and the amounts of its further phases (TableRows::phaseValues).
  void Add(const Row& row, const std::vector<double>& morePhases);
};

// The rows of one table, one at a time: the header is read when the table is
// opened and every later record becomes a row of some well, or with
// skipBadRows a bad row when it cannot be read. A table that gives no row is
// an error, and so is a number column whose values look like numbers with a
// decimal comma where none was asked for: every value of it missing, or some
// read with a thousands point ("1.198" as 1.198).
class TableRows {
 public:
  // Reads the header of `file` (named `name` in messages). On failure,
  // `error` holds the message and the object yields nothing.
  TableRows(std::FILE* file, std::string name, const TableLayout& layout, std::string& error);

  enum class Status { kRow, kEnd, kError };

  // The next row: the well's identifier (valid until the next call), its
  // line and its values.
  Status Next(std::string_view& wellId, std::int64_t& line, WellRows::Row& row,
              std::string& error);

  const std::string& name() const { return name_; }
  const BadRows& badRows() const { return badRows_; }
  // With phases: the amounts of the phases after the first, of the row that
  // Next gave last (NaN when missing).
  const std::vector<double>& phaseValues() const { return phaseValues_; }

 private:
  // What a number column held, for the decimal-comma check.
  struct NumberColumn {
    int index = -1;
    const std::string* name = nullptr;
    std::int64_t read = 0;  // values read as numbers
    std::string commaValue, pointValue;  // the first of each kind, "FILE:LINE: \"TEXT\""
  };

  // Reads `field` as a number of `column`, and keeps what the check needs.
  double Number(NumberColumn& column, const TableField& field);
  // The message of the decimal-comma check, or empty; `atEnd` when the table
  // has been read whole.
  std::string DecimalCommaError(const NumberColumn& column, bool atEnd) const;
  // The row in record_, or the reason it cannot be read.
  std::optional<std::string> ReadRow(std::string_view& wellId, WellRows::Row& row);

  // The next record that is not all empty fields into record_; on a read
  // error, `error` says so.
  TableStatus NextRecord(std::string& error);
  std::string Where(std::int64_t line) const;

  std::string name_;
  const TableLayout& layout_;
  TableReader reader_;
  TableRecord record_;
  std::size_t headerFields_ = 0;
  int wellColumn_ = -1, timeColumn_ = -1;
  NumberColumn amount_, onTime_;
  std::vector<NumberColumn> phaseColumns_;  // the phases after the first
  std::vector<double> phaseValues_;
  std::int64_t rows_ = 0;  // rows delivered
  std::int64_t headerLine_ = 0;
  BadRows badRows_;
  bool failed_ = false;
};

// Turns the rows of a well into its points, in time order: rows of one time
// are added into one (amounts summed, missing when one is; the largest
// on-time), or refused with Duplicates::kError; shut-ins and rows without an
// amount are counted and dropped; volumes become rates per day, by the
// on-time or by the calendar days of the well's period. A volume that gives
// no rate (no on-time, or a rate beyond the range of a double) is counted
// missing and kept in Well::volumeNotInPoints.
//
// The period of volumes without on-time is told by the lower median of the
// spacing of the well's dates: about a day (23 to 25 hours), or 28 to 31,
// 89 to 92, 181 to 184 or 365 to 366 days for one, three, six or twelve
// calendar months. A period of months starts at a date on the first of a
// month (or a month without day) and ends at a date on the last; a month
// also holds the dates inside it. Fails on any other spacing, on longer
// periods whose dates fall inside months (their days are not known), and
// when the periods of two rows would overlap (a monthly well with months
// left out can have the median spacing of a quarter).
// A well of one date has no spacing: a day, or a month without day.
// With phases, each phase is finished so from its own amounts; the first
// becomes `well` and the others its Well::phases.
bool FinishWell(WellRows&& rows, const TableLayout& layout, Well& well, std::string& error);

// Every well of a set of tables, in the order of first appearance; rows of a
// well may come anywhere, in any file.
class TableCollector {
 public:
  explicit TableCollector(const TableLayout& layout) : layout_(layout) {}

  // Adds the rows of one table. False, with `error`, on bad input.
  bool Read(std::FILE* file, const std::string& name, std::string& error);

  // The wells, finished; false, with `error`, when one cannot be.
  bool Finish(std::vector<Well>& wells, std::string& error);

  // The rows skipped in the tables read so far.
  const BadRows& badRows() const { return badRows_; }

 private:
  const TableLayout& layout_;
  std::vector<WellRows> wells_;
  std::unordered_map<std::string, std::size_t> index_;
  std::size_t last_ = 0;  // the well of the last row
  BadRows badRows_;
};

// The FNV-1a 64-bit hash of a well's identifier: the hash behind --shard and
// the record of finished wells.
std::uint64_t WellIdHash(std::string_view id);

// A set of well identifiers: their 64-bit hashes in one flat table (open
// addressing, linear probing, at most half full) and the identifiers one
// after another in one string, no node per entry. A hash found is confirmed
// against the identifier stored under it, so that two identifiers of one
// hash are two members. 24 to 40 bytes per identifier besides its bytes.
class IdSet {
 public:
  using Hash = std::uint64_t (*)(std::string_view);
  // `hash` is WellIdHash; tests give one that collides.
  explicit IdSet(Hash hash = WellIdHash) : hash_(hash) {}

  // Adds `id`; false when it was there already.
  bool Insert(std::string_view id);

 private:
  std::string_view Id(std::size_t k) const;
  void Place(std::size_t k);

  Hash hash_;
  std::vector<std::uint64_t> slots_;   // 0: empty; else the member's index + 1
  std::vector<std::uint64_t> hashes_;  // per member
  std::vector<std::size_t> ends_;      // per member: where its identifier ends in ids_
  std::string ids_;
};

// The wells of tables whose wells are contiguous, one at a time: a well is
// finished as soon as a row of another well follows it. Memory holds the
// well being read, and the identifiers of the wells done (IdSet) to tell a
// well that comes back.
class GroupedTableWells {
 public:
  explicit GroupedTableWells(const TableLayout& layout) : layout_(layout) {}

  enum class Status { kWell, kNeedTable, kEnd, kError };

  // Starts reading a table; the current well continues into it when its
  // first row names that well.
  bool Open(std::FILE* file, const std::string& name, std::string& error);

  // The next finished well; kNeedTable when the open table has ended (Open
  // the next, or call Close when there is none); kEnd after Close once the
  // last well has been returned.
  Status Next(Well& well, std::string& error);

  // No more tables: the last well is returned by the next call of Next.
  void Close() { closed_ = true; }

  // The rows skipped in the tables read so far.
  const BadRows& badRows() const { return badRows_; }

 private:
  const TableLayout& layout_;
  std::unique_ptr<TableRows> table_;
  WellRows current_;
  bool haveCurrent_ = false;
  bool closed_ = false;
  IdSet done_;
  BadRows badRows_;
};

}  // namespace declfit::wells
