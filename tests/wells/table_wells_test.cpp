/*
 * Drives the table readers and the fit preparation with small in-memory inputs and checks what
 * they produce. A table goes through a TableCollector in two calls, Read and then Finish. Together
 * they yield wells with their points, counts, periods and volumes kept outside points, or an error
 * naming file and line. GroupedTableWells instead streams wells through a Next loop, in which the
 * caller answers kNeedTable with Open or Close. IdSet, ReadDataFileWell, PrepareWell, the start
 * rules and the time-unit helpers are each checked on their own, mostly as tables of cases run
 * under SCOPED_TRACE so that a failure names its case.
 */
#include "declfit/wells/table_wells.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/wells/data_file_well.h"
#include "declfit/wells/prepare.h"
#include "support/memory_file.h"

namespace declfit::wells {
namespace {

using testing::MemoryFile;
using namespace std::string_literals;

// One expected point of a well: its time, which is a day number for dated tables or the value as
// read for plain times, and its rate per day.
struct Point {
  double time;
  double rate;
};

// What a table gives: per well its id, points and counts, in order.
struct ExpectedWell {
  std::string id;
  std::vector<Point> points;
  // Written positionally in the case tables below as {rows, missing, shutIn, duplicates};
  // shortOnTime keeps its default and is not compared by ExpectWells.
  ReadCounts counts;
  // Volume of rows that became no point. Rate tables leave it at 0, and it is compared exactly, so
  // an expected infinity must meet an infinity.
  double volumeNotInPoints = 0.0;
};

// Builds a layout whose column names are the arguments themselves, so each case's header must use
// the same words. A time column named "date" is parsed as dates and any other name as plain times.
// "rate" names a rate column and any other name a volume column. onTime "days" or "hours" adds an
// on-time column; anything else, including the default empty string, adds none.
TableLayout Layout(std::string time, std::string amount, std::string onTime = "") {
  TableLayout layout;
  layout.well = "well";
  (time == "date" ? layout.date : layout.time) = time;
  (amount == "rate" ? layout.rate : layout.volume) = amount;
  if (onTime == "days") layout.onDays = "days";
  if (onTime == "hours") layout.onHours = "hours";
  return layout;
}

// Runs the two-step read that every case uses. A failed Read returns no wells with error set, and
// Finish is then never called. Finish's own result is dropped, so callers judge success only by
// the error string, which they pass in empty.
std::vector<Well> ReadWhole(const std::string& text, const TableLayout& layout, std::string& error) {
  TableCollector collector(layout);
  MemoryFile f(text);
  std::vector<Well> wells;
  // "t.csv" is only the name that every expected message begins with.
  if (!collector.Read(f.file, "t.csv", error)) return wells;
  collector.Finish(wells, error);
  return wells;
}

// Compares wells to expectations in order. Times and volumeNotInPoints must match exactly. Rates
// need only agree within EXPECT_DOUBLE_EQ's few units in the last place, since rates such as
// 1550.5 / 31 come from division. Periods and shortOnTime are not checked here.
void ExpectWells(const std::vector<Well>& wells, const std::vector<ExpectedWell>& expected) {
  // ASSERT returns from this helper on a count mismatch, so the indexing below never runs past
  // either vector.
  ASSERT_EQ(wells.size(), expected.size());
  for (std::size_t i = 0; i < wells.size(); ++i) {
    SCOPED_TRACE("well " + expected[i].id);
    EXPECT_EQ(wells[i].id, expected[i].id);
    // Same guard for one well's points before points[k] is read; rate is indexed with time's size,
    // so the two are taken to be of equal length.
    ASSERT_EQ(wells[i].time.size(), expected[i].points.size());
    for (std::size_t k = 0; k < wells[i].time.size(); ++k) {
      EXPECT_EQ(wells[i].time[k], expected[i].points[k].time) << "point " << k;
      EXPECT_DOUBLE_EQ(wells[i].rate[k], expected[i].points[k].rate) << "point " << k;
    }
    EXPECT_EQ(wells[i].counts.rows, expected[i].counts.rows);
    EXPECT_EQ(wells[i].counts.missing, expected[i].counts.missing);
    EXPECT_EQ(wells[i].counts.shutIn, expected[i].counts.shutIn);
    EXPECT_EQ(wells[i].counts.duplicates, expected[i].counts.duplicates);
    EXPECT_EQ(wells[i].volumeNotInPoints, expected[i].volumeNotInPoints);
  }
}

// Day numbers of a few dates.
constexpr double kJan2020 = 18262;  // 2020-01-01
// kJan2020 plus January's 31 days.
constexpr double kFeb2020 = 18293;  // 2020-02-01
// kFeb2020 plus 29 days, for February of the leap year 2020.
constexpr double kMar2020 = 18322;  // 2020-03-01

// Readings that succeed: each case's text must give exactly the listed wells, in order, with an
// empty error.
TEST(TableCollector, Cases) {
  struct Case {
    const char* name;
    TableLayout layout;
    std::string text;
    std::vector<ExpectedWell> wells;
  };
  // With ';' as delimiter a comma no longer splits fields. So "1,5" in the case below is one field
  // that is no number and counts as missing, while "202002" still reads as February 2020.
  TableLayout semicolon = Layout("date", "rate");
  semicolon.delimiter = ';';
  TableLayout formatted = Layout("date", "rate");
  std::string error;
  // Parse's error output is not checked here; the case that uses this layout reads a day, a month
  // abbreviation and a two-digit year.
  formatted.dateFormat = DateFormat::Parse("%d-%b-%y", error);
  // Worked examples: B appears first, so it comes first, and each well's points are sorted by
  // time. Three rows at time 1 sum to 5 + 6 + 0.5 = 11.5, with duplicates 2 for the rows beyond
  // the first. " 6 " is trimmed to 6. Monthly volumes become rates per calendar day: 310 / 31 = 10
  // and 290 / 29 = 10, and March's 0 stays a point at rate 0. With days on, 300 / 30 = 10. Hours
  // on: 100 in 12 hours is 200 a day. 18292 is kFeb2020 - 1.
  const Case cases[] = {
      {"interleaved wells keep the order of first appearance, points sorted by time",
       Layout("time", "rate"),
       "well,time,rate\nB,2,20\nA,1,10\nB,1,21\nA,0,11\n",
       {{"B", {{1, 21}, {2, 20}}, {2, 0, 0}}, {"A", {{0, 11}, {1, 10}}, {2, 0, 0}}}},
      {"rows of one time are summed and counted", Layout("time", "rate"),
       "well,time,rate\nA,1,5\nA,1,6\nA,0,7\nA,1,0.5\n", {{"A", {{0, 7}, {1, 11.5}}, {4, 0, 0, 2}}}},
      {"missing and non-numeric rates are counted, not points", Layout("time", "rate"),
       "well,time,rate\nA,0,\nA,1,NR\nA,2,5\nA,3, 6 \n",
       {{"A", {{2, 5}, {3, 6}}, {4, 2, 0}}}},
      {"quoted thousands separators, CR LF, a byte-order mark and extra columns",
       Layout("date", "rate"),
       "\xEF\xBB\xBF" "field,well,date,rate,note\r\nX,\"A, north\",2020-01-01,\"1,166.5\",x\r\n",
       {{"A, north", {{kJan2020, 1166.5}}, {1, 0, 0}}}},
      {"semicolons; an unquoted comma is no number", semicolon,
       "well;date;rate\nA;2020-01;1,5\nA;202002;7\n", {{"A", {{kFeb2020, 7}}, {2, 1, 0}}}},
      {"a date format", formatted, "well,date,rate\nA,07-Apr-14,3\n", {{"A", {{16167, 3}}, {1, 0, 0}}}},
      {"monthly volumes without on-time: per calendar day of the month",
       Layout("date", "volume"),
       "well,date,volume\nA,2020-01,310\nA,2020-02,290\nA,2020-03,0\n",
       {{"A", {{kJan2020, 10}, {kFeb2020, 10}, {kMar2020, 0}}, {3, 0, 0}}}},
      {"dated monthly volumes are told by their spacing", Layout("date", "volume"),
       "well,date,volume\nA,2020-01-31,310\nA,2020-02-29,290\nA,2020-04-30,300\n",
       {{"A", {{18292, 10}, {18321, 10}, {18382, 10}}, {3, 0, 0}}}},
      {"daily volumes are rates", Layout("date", "volume"),
       "well,date,volume\nA,2020-01-01,31\nA,2020-01-02,29\nA,2020-01-04,30\n",
       {{"A", {{kJan2020, 31}, {kJan2020 + 1, 29}, {kJan2020 + 3, 30}}, {3, 0, 0}}}},
      {"days on: shut-ins (no volume, no on-time) are counted and dropped",
       Layout("date", "volume", "days"),
       "well,date,volume,days\nA,2020-01,300,30\nA,2020-02,0,0\nA,2020-03,,\nA,2020-04,,10\n",
       {{"A", {{kJan2020, 10}}, {4, 1, 2}}}},
      {"hours on", Layout("time", "volume", "hours"), "well,time,volume,hours\nA,0,100,12\nA,1,50,24\n",
       {{"A", {{0, 200}, {1, 50}}, {2, 0, 0}}}},
      {"blank lines and rows of empty fields are no rows", Layout("time", "rate"),
       "well,time,rate\n\nA,0,1\n,,\n  , ,\n", {{"A", {{0, 1}}, {1, 0, 0}}}},
      {"CR-only line ends", Layout("time", "rate"), "well,time,rate\rA,0,3\rA,1,2\rB,0,1",
       {{"A", {{0, 3}, {1, 2}}, {2, 0, 0}}, {"B", {{0, 1}}, {1, 0, 0}}}},
  };
  // err is fresh for each case, so one case's message cannot carry into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    const std::vector<Well> wells = ReadWhole(c.text, c.layout, err);
    EXPECT_EQ(err, "");
    ExpectWells(wells, c.wells);
  }
}

TEST(TableCollector, BadInputIsAnErrorNamingFileAndLine) {
  struct Case {
    const char* name;
    TableLayout layout;
    std::string text;
    std::string error;
  };
  // A volume layout with no on-time column, so the period of each volume must be told from the
  // spacing of the dates; the period errors below come from it.
  TableLayout onDays = Layout("date", "volume");
  TableLayout refuseDuplicates = Layout("date", "rate");
  // Makes rows of one date an error instead of a sum. 2020-02 and 2020-02-01 are the same day,
  // which gives "2 rows for 2020-02-01".
  refuseDuplicates.duplicates = Duplicates::kError;
  TableLayout skipping = Layout("date", "rate");
  // Bad rows are skipped instead of failing the read; when every row is bad, the read still ends
  // in "no row could be read".
  skipping.skipBadRows = true;
  // ';' as delimiter keeps commas inside fields, where they can be read as decimal or thousands
  // separators.
  TableLayout semicolons = Layout("date", "volume", "days");
  semicolons.delimiter = ';';
  const Case cases[] = {
      {"missing column", Layout("date", "rate"), "well,day,rate\n",
       "t.csv:1: no column \"date\"; the header's columns are \"well\", \"day\", \"rate\""},
      {"column named twice", Layout("time", "rate"), "well,time,rate,time\n",
       "t.csv:1: the column \"time\" appears 2 times in the header"},
      {"empty table", Layout("time", "rate"), "", "t.csv: no header row: the table is empty"},
      {"date that does not parse", Layout("date", "rate"), "well,date,rate\nA,2020-01-01,1\nA,2020-13-01,2\n",
       "t.csv:3: not a date in column \"date\": \"2020-13-01\""},
      {"empty date", Layout("date", "rate"), "well,date,rate\nA,,2\n",
       "t.csv:2: not a date in column \"date\": \"\""},
      {"time that is no number", Layout("time", "rate"), "well,time,rate\nA,x,2\n",
       "t.csv:2: not a time in column \"time\": \"x\""},
      {"too few fields", Layout("time", "rate"), "well,time,rate\nA,1\n",
       "t.csv:2: 2 fields, but the header has 3"},
      {"no well", Layout("time", "rate"), "well,time,rate\n,1,2\n",
       "t.csv:2: no well identifier in column \"well\""},
      {"unclosed quote", Layout("time", "rate"), "well,time,rate\n\"A,1,2\n",
       "t.csv: line 2: quoted field not closed"},
      {"weekly volumes: no period", onDays,
       "well,date,volume\nA,2020-01-01,7\nA,2020-01-08,7\nA,2020-01-15,7\n",
       "t.csv:2: well \"A\": its dates lie a median of 7 days apart: no period of a day, month, "
       "quarter, half-year or year; give its days on production with --on-days or --on-hours"},
      {"volumes at 12-hour spacing: no period", onDays,
       "well,date,volume\nA,2020-01-01 00:00,7\nA,2020-01-01T12:00,7\nA,2020-01-02 00:00,7\n",
       "t.csv:2: well \"A\": its dates lie a median of 0.5 days apart: no period of a day, month, "
       "quarter, half-year or year; give its days on production with --on-days or --on-hours"},
      {"bimonthly volumes: no period", onDays,
       "well,date,volume\nA,2020-01,7\nA,2020-03,7\nA,2020-05,7\n",
       "t.csv:2: well \"A\": its dates lie a median of 60 days apart: no period of a day, month, "
       "quarter, half-year or year; give its days on production with --on-days or --on-hours"},
      {"quarterly volumes dated inside months", onDays,
       "well,date,volume\nA,2020-02-15,7\nA,2020-05-15,7\nA,2020-08-15,7\n",
       "t.csv:2: well \"A\": its volumes are of a quarter, but 2020-02-15 is neither the first nor "
       "the last day of a month, so the days of its period are not known; give its days on "
       "production with --on-days or --on-hours"},
      {"monthly volumes with months left out: the spacing of a quarter, periods that overlap",
       onDays, "well,date,volume\nA,2020-01,7\nA,2020-02,7\nA,2020-05,7\nA,2020-08,7\nA,2020-11,7\n",
       "t.csv:2: well \"A\": its volumes are of a quarter (the median spacing of its dates), but "
       "those of 2020-01-01 and 2020-02-01 would overlap; give its days on production with "
       "--on-days or --on-hours"},
      {"daily volumes with two readings half a day apart", onDays,
       "well,date,volume\nA,2020-01-01 00:00,7\nA,2020-01-02 00:00,7\nA,2020-01-02 12:00,7\n"
       "A,2020-01-03 12:00,7\nA,2020-01-04 12:00,7\n",
       "t.csv:2: well \"A\": its volumes are of a day (the median spacing of its dates), but "
       "those of 2020-01-02 and 2020-01-02 12:00 would overlap; give its days on production with "
       "--on-days or --on-hours"},
      {"rows of one date refused when asked", refuseDuplicates,
       "well,date,rate\nA,2020-01,7\nA,2020-02,7\nA,2020-02-01,7\n",
       "t.csv:2: well \"A\": 2 rows for 2020-02-01 (zones or completions reported apart?); "
       "--duplicates sum adds them"},
      {"a header and no row", Layout("time", "rate"), "well,time,rate\n\n,,\n",
       "t.csv:1: no row after the header"},
      {"a header and no row, CR-only line ends", Layout("time", "rate"), "well,time,rate\r\r",
       "t.csv:1: no row after the header"},
      {"no row could be read", skipping, "well,date,rate\nTotal,,9\n", "t.csv: no row could be read"},
      {"decimal commas, every value missing", Layout("date", "volume"),
       "well,date,volume\nA,2020-01,\"931,75\"\nA,2020-02,NR\n",
       "t.csv:2: \"931,75\" in column \"volume\" looks like a number with a decimal comma, and no "
       "value of the column is a number; give --decimal-comma"},
      {"decimal commas and thousands points", semicolons,
       "well;date;volume;days\nA;2020-01;931,75;31\nA;2020-02;1.198;29\nA;2020-03;1;31\n",
       "t.csv:2: \"931,75\" in column \"volume\" looks like a number with a decimal comma, and "
       "t.csv:3: \"1.198\" like one with a thousands point; give --decimal-comma"},
      {"thousands commas are not decimal commas", semicolons,
       "well;date;volume;days\nA;2020-01;1,166;31\nA;2020-02;1.198;29\nA;2020-03;1,5;31\n",
       "t.csv:4: \"1,5\" in column \"volume\" looks like a number with a decimal comma, and "
       "t.csv:3: \"1.198\" like one with a thousands point; give --decimal-comma"},
      {"decimal commas in the on-time", semicolons,
       "well;date;volume;days\nA;2020-01;9;30,5\nA;2020-02;1;\n",
       "t.csv:2: \"30,5\" in column \"days\" looks like a number with a decimal comma, and no "
       "value of the column is a number; give --decimal-comma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // Only the error matters here; the wells are discarded.
    ReadWhole(c.text, c.layout, error);
    EXPECT_EQ(error, c.error);
  }
}

// Values that are not finite, read or computed, are missing and counted:
// never a point, so never the peak.
TEST(TableCollector, NonFiniteValuesAreMissing) {
  struct Case {
    const char* name;
    TableLayout layout;
    std::string text;
    std::vector<ExpectedWell> wells;
  };
  // Worked examples: 1e400 and -1e999 overflow when read and count as missing, giving {3, 2, 0}.
  // 10 over 1e-320 days is about 1e321, beyond a double, so that row is missing but its 10 goes to
  // volumeNotInPoints. An on-time of 1e400 is infinite and likewise leaves the row missing. Two
  // rates of 1.5e308 sum past the largest double, about 1.8e308, so time 0 is missing and counted
  // as one duplicate. The 1e308 volume at 24 hours is expected to be missing, with its 1e308 kept.
  const Case cases[] = {
      {"a rate too large for a double", Layout("time", "rate"),
       "well,time,rate\nA,0,1e400\nA,1,5\nA,2,-1e999\n", {{"A", {{1, 5}}, {3, 2, 0}}}},
      {"a volume whose rate overflows with hours on", Layout("time", "volume", "hours"),
       "well,time,volume,hours\nA,0,1e308,24\nA,1,48,24\n", {{"A", {{1, 48}}, {2, 1, 0}, 1e308}}},
      {"a volume whose rate overflows with tiny days on", Layout("time", "volume", "days"),
       "well,time,volume,days\nA,0,10,1e-320\nA,1,3,1\n", {{"A", {{1, 3}}, {2, 1, 0}, 10}}},
      {"an infinite on-time is missing: its volume has no rate", Layout("time", "volume", "days"),
       "well,time,volume,days\nA,0,10,1e400\nA,1,3,1\n", {{"A", {{1, 3}}, {2, 1, 0}, 10}}},
      {"rates of one time whose sum overflows", Layout("time", "rate"),
       "well,time,rate\nA,0,1.5e308\nA,0,1.5e308\nA,1,2\n", {{"A", {{1, 2}}, {3, 1, 0, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    const std::vector<Well> wells = ReadWhole(c.text, c.layout, err);
    EXPECT_EQ(err, "");
    ExpectWells(wells, c.wells);
  }
}

// Every volume of a well's rows is in the well: in its points, or, when the
// row is no point, in volumeNotInPoints (so in the cumulative to date).
TEST(TableCollector, EveryProducedVolumeIsInTheWell) {
  struct Case {
    const char* name;
    TableLayout layout;
    std::string text;
    std::vector<ExpectedWell> wells;
  };
  // Needed for the case whose volumes 1.5e308 + 1.5e308 overflow. ExpectWells compares exactly,
  // and infinity equals infinity.
  const double inf = std::numeric_limits<double>::infinity();
  // Worked examples: an empty on-time and a negative one (-1) both leave the row missing, so 100 +
  // 7 = 107 is kept, while NR,NR is a shut-in: {4, 2, 1}. A -40 correction with 0 days on is
  // missing rather than a shut-in, since its volume is not zero. 1e308 + 5e307 = 1.5e308 stays
  // finite. In the two-zone month, February's missing row makes its rate unknown, but 145 + 3 =
  // 148 stays. With no days on, time 1's rows give volume 25 and are missing, and time 2's two
  // empty rows make one shut-in: {5, 1, 1, 2}.
  const Case cases[] = {
      // A volume with no on-time has no rate; it was produced all the same.
      {"a volume with zero days on", Layout("time", "volume", "days"),
       "well,time,volume,days\nA,0,30,1\nA,1,100,0\nA,2,20,1\n",
       {{"A", {{0, 30}, {2, 20}}, {3, 1, 0}, 100}}},
      {"a volume with zero hours on", Layout("time", "volume", "hours"),
       "well,time,volume,hours\nA,0,30,24\nA,1,100,0\n", {{"A", {{0, 30}}, {2, 1, 0}, 100}}},
      {"a volume with its on-time missing or negative", Layout("time", "volume", "days"),
       "well,time,volume,days\nA,0,30,1\nA,1,100,\nA,2,7,-1\nA,3,NR,NR\n",
       {{"A", {{0, 30}}, {4, 2, 1}, 107}}},
      {"a correction (negative volume) booked in a shut-in month", Layout("date", "volume", "days"),
       "well,date,volume,days\nA,2020-01,300,30\nA,2020-02,-40,0\n",
       {{"A", {{kJan2020, 10}}, {2, 1, 0}, -40}}},
      {"no volume and no on-time: shut-ins, no volume", Layout("time", "volume", "days"),
       "well,time,volume,days\nA,0,30,1\nA,1,0,0\nA,2,,0\nA,3,0,\n",
       {{"A", {{0, 30}}, {4, 0, 3}, 0}}},
      // A rate beyond the range of a double is no point; its volume is finite.
      {"a volume whose rate overflows with 24 hours on", Layout("time", "volume", "hours"),
       "well,time,volume,hours\nA,0,1e308,24\nA,1,5e307,24\nA,2,48,24\n",
       {{"A", {{2, 48}}, {3, 2, 0}, 1.5e308}}},
      {"volumes of one time that add up beyond a double", Layout("time", "volume", "days"),
       "well,time,volume,days\nA,0,1.5e308,1\nA,0,1.5e308,1\nA,1,2,1\n",
       {{"A", {{1, 2}}, {3, 1, 0, 1}, inf}}},
      {"a missing volume of a month is not known", Layout("date", "volume"),
       "well,date,volume\nA,2020-01,310\nA,2020-02,\nA,2020-03,310\n",
       {{"A", {{kJan2020, 10}, {kMar2020, 10}}, {3, 1, 0}, 0}}},
      {"rates have no volume", Layout("time", "rate"), "well,time,rate\nA,0,1e400\nA,1,5\n",
       {{"A", {{1, 5}}, {2, 1, 0}, 0}}},
      // Rows of one date added into one: a missing volume makes the month's
      // rate unknown, but the other rows' volumes were produced.
      {"a month of two zones, one volume missing", Layout("date", "volume"),
       "well,date,volume\nA,2020-01,310\nA,2020-02,\nA,2020-02,145\nA,2020-02,3\nA,2020-03,310\n",
       {{"A", {{kJan2020, 10}, {kMar2020, 10}}, {5, 1, 0, 2}, 148}}},
      {"a day of two zones with days on, one volume missing", Layout("time", "volume", "days"),
       "well,time,volume,days\nA,0,30,1\nA,1,20,1\nA,1,,1\nA,2,40,1\n",
       {{"A", {{0, 30}, {2, 40}}, {4, 1, 0, 1}, 20}}},
      {"two zones with no days on, one volume missing", Layout("time", "volume", "days"),
       "well,time,volume,days\nA,0,30,1\nA,1,,0\nA,1,25,0\nA,2,,0\nA,2,,0\n",
       {{"A", {{0, 30}}, {5, 1, 1, 2}, 25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    const std::vector<Well> wells = ReadWhole(c.text, c.layout, err);
    EXPECT_EQ(err, "");
    ExpectWells(wells, c.wells);
  }
}

// The period of each point's volume and where production ends: told by the
// dates' spacing for volumes, with or without on-time; none for rates, plain
// times, or volumes with an on-time at dates of no regular spacing. Rows on
// production for less than the least share of their period are no point,
// their volume kept.
TEST(TableCollector, PeriodsAndTheEndOfProduction) {
  struct Case {
    const char* name;
    TableLayout layout;
    std::string text;
    std::vector<std::pair<double, double>> periods;  // of the points, in order
    double productionEnd;                            // NaN: none
    // Rows dropped for too little on-time; volumeNotInPoints below holds their volume together
    // with any other volume that is no point.
    std::int64_t shortOnTime = 0;
    double volumeNotInPoints = 0.0;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // kMar2020 plus March's 31 days, the start of April 2020.
  const double kApr2020 = 18353;
  const double d = 19417;  // 2023-03-01
  // Keeps the default minOnTime, under which 0.63 hours of a day is too short to be a point.
  TableLayout hours = Layout("date", "volume", "hours");
  TableLayout allHours = hours;
  // With no least share, the 0.63-hour row becomes a point like any other.
  allHours.minOnTime = 0.0;
  // Worked examples: a zero March still gets the period [kMar2020, kApr2020), but production is
  // expected to end at kMar2020, since a month of nothing does not extend it. For quarters, 18170
  // is kJan2020 - 92, the start of October 2019, and 18444 is kApr2020 + 91, the start of July. A
  // last month with 50 and 0 days is no point, yet its volume moves the end to kApr2020 and lands
  // in volumeNotInPoints. Day d's 0.63 hours is too short, so shortOnTime is 1 and its 600 is
  // kept, while 12 hours is enough.
  const Case cases[] = {
      {"months dated on their first day; a month of nothing ends nothing", Layout("date", "volume"),
       "well,date,volume\nA,2020-01-01,310\nA,2020-02-01,290\nA,2020-03-01,0\n",
       {{kJan2020, kFeb2020}, {kFeb2020, kMar2020}, {kMar2020, kApr2020}}, kMar2020},
      {"months dated on their last day", Layout("date", "volume"),
       "well,date,volume\nA,2020-01-31,310\nA,2020-02-29,290\nA,2020-03-31,310\n",
       {{kJan2020, kFeb2020}, {kFeb2020, kMar2020}, {kMar2020, kApr2020}}, kApr2020},
      {"quarters", Layout("date", "volume"),
       "well,date,volume\nQ,2019-10-01,9100\nQ,2020-01-01,9100\nQ,2020-04-01,9100\n",
       {{18170, kJan2020}, {kJan2020, kApr2020}, {kApr2020, 18444}}, 18444},
      {"months with days on, the last month's volume without", Layout("date", "volume", "days"),
       "well,date,volume,days\nA,2020-01,310,31\nA,2020-02,290,29\nA,2020-03,50,0\n",
       {{kJan2020, kFeb2020}, {kFeb2020, kMar2020}}, kApr2020, 0, 50},
      {"days on stream: a start-up of 0.63 hours is no point, a half day is", hours,
       "well,date,volume,hours\nS,2023-03-01,600,0.63\nS,2023-03-02,1000,24\nS,2023-03-03,400,12\n",
       {{d + 1, d + 2}, {d + 2, d + 3}}, d + 3, 1, 600},
      {"days on stream, every row fitted", allHours,
       "well,date,volume,hours\nS,2023-03-01,600,0.63\nS,2023-03-02,1000,24\n",
       {{d, d + 1}, {d + 1, d + 2}}, d + 2},
      {"days on at dates ten days apart: no periods, all rows fitted", Layout("date", "volume", "days"),
       "well,date,volume,days\nA,2020-01-01,100,1\nA,2020-01-11,90,1\nA,2020-01-21,80,1\n", {}, nan},
      {"rates have no periods", Layout("date", "rate"), "well,date,rate\nA,2020-01,10\nA,2020-02,9\n", {},
       nan},
      {"plain times have no periods", Layout("time", "volume", "days"),
       "well,time,volume,days\nA,0,10,1\nA,1,9,1\n", {}, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    const std::vector<Well> wells = ReadWhole(c.text, c.layout, err);
    ASSERT_EQ(err, "");
    ASSERT_EQ(wells.size(), 1u);
    const Well& w = wells[0];
    std::vector<std::pair<double, double>> periods;
    // Rebuilds the periods as pairs; a well with no periods gives an empty list, which matches the
    // cases written {}.
    for (std::size_t i = 0; i < w.periodStart.size(); ++i) periods.emplace_back(w.periodStart[i], w.periodEnd[i]);
    EXPECT_EQ(periods, c.periods);
    // NaN never compares equal, so "none" is checked with isnan instead.
    if (std::isnan(c.productionEnd)) {
      EXPECT_TRUE(std::isnan(w.productionEnd)) << w.productionEnd;
    } else {
      EXPECT_EQ(w.productionEnd, c.productionEnd);
    }
    EXPECT_EQ(w.counts.shortOnTime, c.shortOnTime);
    EXPECT_EQ(w.volumeNotInPoints, c.volumeNotInPoints);
  }
}

// Small exports of the kinds engineers have. Rates per day: volumes divided
// by the calendar days of their period, told by the spacing of the dates.
TEST(TableCollector, Exports) {
  struct Case {
    const char* name;
    TableLayout layout;
    std::string text;
    std::vector<ExpectedWell> wells;
  };
  std::string error;
  // skipBadRows lets the trailing "Total" row, which has no date, be dropped without failing the
  // read.
  TableLayout regulator = Layout("date", "volume", "days");
  regulator.skipBadRows = true;
  TableLayout scada = Layout("date", "volume");
  // This format reads a time of day, which becomes a fraction of the day number: 06:00 adds 0.25.
  scada.dateFormat = DateFormat::Parse("%m/%d/%Y %H:%M", error);
  TableLayout european = Layout("date", "volume");
  european.delimiter = ';';
  // decimalComma makes ',' the decimal mark; the case below also reads '.' and a space as
  // thousands separators.
  european.decimalComma = true;
  const TableLayout volumes = Layout("date", "volume");
  // Worked examples: W1's two January zones sum to 310 + 155 = 465, divided by the larger days on,
  // 31, for 15 a day; February gives 290 / 29 = 10. After the clock change, readings at 05:00 keep
  // their 5/24 of a day and still count as daily. Quarters: 9100 / 91 days (January to March 2020)
  // = 100, 9200 / 92 = 100, and 4600 / 92 = 50; the first quarter of 2021 has 90 days, so 9000 /
  // 90 = 100. Half-years have 182, 184 and 181 days; years have 365 and 366. "1.550,5" is 1550.5,
  // which over 31 days is about 50.016.
  const Case cases[] = {
      {"regulator monthly: two zones summed (the largest days on), a footer skipped", regulator,
       "well,zone,date,volume,days\r\nW1,A,2020-01,310,31\r\nW1,B,2020-01,155,20\r\n"
       "W1,A,2020-02,290,29\r\nW1,B,2020-02,0,0\r\nW2,A,2020-01,62,31\r\nTotal,,,817,\r\n",
       {{"W1", {{kJan2020, 15}, {kFeb2020, 10}}, {4, 0, 0, 2}}, {"W2", {{kJan2020, 2}}, {1, 0, 0}}}},
      {"SCADA daily volumes with a time of day", scada,
       "well,date,volume\nS,03/01/2023 06:00,100\nS,03/02/2023 06:00,90\nS,03/04/2023 06:00,80\n",
       {{"S", {{19417.25, 100}, {19418.25, 90}, {19420.25, 80}}, {3, 0, 0}}}},
      {"SCADA daily volumes at a clock change", scada,
       "well,date,volume\nS,03/11/2023 06:00,24\nS,03/12/2023 05:00,23\nS,03/13/2023 05:00,24\n",
       {{"S", {{19427.25, 24}, {19428 + 5 / 24.0, 23}, {19429 + 5 / 24.0, 24}}, {3, 0, 0}}}},
      {"quarterly volumes dated by the quarter's month", volumes,
       "well,date,volume\nQ,2020-01,9100\nQ,2020-04,9100\nQ,2020-07,9200\nQ,2020-10,4600\n",
       {{"Q", {{kJan2020, 100}, {18353, 100}, {18444, 100}, {18536, 50}}, {4, 0, 0}}}},
      {"quarterly volumes dated by the quarter's last day", volumes,
       "well,date,volume\nQ,2020-03-31,9100\nQ,2020-06-30,9100\nQ,2020-09-30,9200\n",
       {{"Q", {{18352, 100}, {18443, 100}, {18535, 100}}, {3, 0, 0}}}},
      {"quarterly volumes dated by the quarter's first day, a quarter missing", volumes,
       "well,date,volume\nQ,2020-01-01,9100\nQ,2020-04-01,9100\nQ,2020-10-01,9200\n"
       "Q,2021-01-01,9000\n",
       {{"Q", {{kJan2020, 100}, {18353, 100}, {18536, 100}, {18628, 100}}, {4, 0, 0}}}},
      {"half-yearly volumes", volumes,
       "well,date,volume\nH,2020-06-30,18200\nH,2020-12-31,18400\nH,2021-06-30,1810\n",
       {{"H", {{18443, 100}, {18627, 100}, {18808, 10}}, {3, 0, 0}}}},
      {"annual volumes", volumes, "well,date,volume\nY,2019-01,36500\nY,2020-01,36600\nY,2021-01,3650\n",
       {{"Y", {{17897, 100}, {18262, 100}, {18628, 10}}, {3, 0, 0}}}},
      {"European: semicolons, decimal commas, thousands points and spaces", european,
       "well;date;volume\nE;2020-01;3.100,0\nE;2020-02;2 900\nE;2020-03;1.550,5\n",
       {{"E", {{kJan2020, 100}, {kFeb2020, 100}, {kMar2020, 50.016129032258064}}, {3, 0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    const std::vector<Well> wells = ReadWhole(c.text, c.layout, err);
    EXPECT_EQ(err, "");
    ExpectWells(wells, c.wells);
  }
}

// The rows that cannot be read, skipped: counted, the first few kept with
// their file and line.
TEST(TableCollector, SkipsBadRowsWhenAsked) {
  TableLayout layout = Layout("date", "rate");
  layout.skipBadRows = true;
  std::string text = "well,date,rate\nA,2020-01,5\nA,2020-02\n,2020-03,1\n";
  for (int i = 0; i < 6; ++i) text += "Total,,9\n";
  TableCollector collector(layout);
  MemoryFile f(text);
  std::string error;
  ASSERT_TRUE(collector.Read(f.file, "t.csv", error)) << error;
  std::vector<Well> wells;
  // With bad rows skipped, Finish must still succeed on the one good row.
  ASSERT_TRUE(collector.Finish(wells, error));
  ExpectWells(wells, {{"A", {{kJan2020, 5}}, {1, 0, 0}}});
  // The count goes on past the five messages that are kept.
  EXPECT_EQ(collector.badRows().count, 8);
  EXPECT_EQ(collector.badRows().first,
            (std::vector<std::string>{"t.csv:3: 2 fields, but the header has 3",
                                      "t.csv:4: no well identifier in column \"well\"",
                                      "t.csv:5: not a date in column \"date\": \"\"",
                                      "t.csv:6: not a date in column \"date\": \"\"",
                                      "t.csv:7: not a date in column \"date\": \"\""}));
}

TEST(GroupedTableWells, StreamsWellsAcrossTablesAndRefusesAWellThatComesBack) {
  const TableLayout layout = Layout("time", "rate");
  MemoryFile first("well,time,rate\nA,0,3\nA,1,2\nB,0,5\n");
  MemoryFile second("well,time,rate\nB,1,4\nC,0,1\n");
  // Reads wells whose rows are contiguous, one table after another. A well may continue into the
  // next table, as B does here with one point in each file.
  GroupedTableWells grouped(layout);
  std::string error;
  std::vector<std::string> order;
  std::vector<std::size_t> sizes;
  std::vector<MemoryFile*> files{&first, &second};
  std::size_t next = 0;
  Well well;
  // kNeedTable asks the caller for input and is answered by Open with the next file or, once the
  // files run out, by Close, after which Next reaches kEnd. kError stops the test with its
  // message.
  for (;;) {
    const auto status = grouped.Next(well, error);
    if (status == GroupedTableWells::Status::kEnd) break;
    ASSERT_NE(status, GroupedTableWells::Status::kError) << error;
    if (status == GroupedTableWells::Status::kNeedTable) {
      if (next == files.size()) {
        grouped.Close();
      } else {
        ASSERT_TRUE(grouped.Open(files[next]->file, next == 0 ? "a.csv" : "b.csv", error));
        ++next;
      }
      continue;
    }
    // Any other status is taken as a delivered well, held in well.
    order.push_back(well.id);
    sizes.push_back(well.time.size());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
  // B has 2 points because its rows from a.csv and b.csv are joined.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 1}));

  MemoryFile back("well,time,rate\nA,0,3\nB,0,5\nA,1,2\n");
  GroupedTableWells again(layout);
  // Open here comes before the first Next, without waiting for kNeedTable.
  ASSERT_TRUE(again.Open(back.file, "c.csv", error));
  EXPECT_EQ(again.Next(well, error), GroupedTableWells::Status::kWell);
  EXPECT_EQ(well.id, "A");
  EXPECT_EQ(again.Next(well, error), GroupedTableWells::Status::kError);
  EXPECT_EQ(error,
            "c.csv:4: well \"A\" comes back after other wells; with --grouped each well's rows "
            "must be contiguous");
}

// The wells done of --grouped: a hash found is confirmed against the
// identifier, so that identifiers of one hash are told apart, and a well
// that comes back is found however many wells are done.
TEST(IdSet, ConfirmsAHashAgainstTheIdentifier) {
  struct Case {
    const char* name;
    IdSet::Hash hash;
  };
  // Degenerate hashes put every identifier, or every identifier of even or odd length, under one
  // hash, so the set must compare the identifiers themselves; hash 0 is its own case.
  const Case cases[] = {
      {"every identifier one hash", [](std::string_view) -> std::uint64_t { return 42; }},
      {"hashes that differ in the lowest bit",
       [](std::string_view id) -> std::uint64_t { return id.size() % 2 == 0 ? 6 : 7; }},
      {"hash zero", [](std::string_view) -> std::uint64_t { return 0; }},
      {"FNV-1a", WellIdHash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdSet set(c.hash);
    // "A\0"s keeps the embedded null, making a two-character id distinct from "A"; the empty id is
    // a member too.
    const std::vector<std::string> ids{"A", "B", "AB", "", "B2", "A\0"s, "a"};
    // Insert reports true for a new id and false for one already present, so the second pass
    // checks that every id is found.
    for (const std::string& id : ids) EXPECT_TRUE(set.Insert(id)) << id;
    for (const std::string& id : ids) EXPECT_FALSE(set.Insert(id)) << id;
  }
  // Many members, through the table's growth.
  IdSet many;
  // 5000 ids make the table grow; each must still be found afterwards, and a new id still inserts.
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(many.Insert("well-" + std::to_string(i))) << i;
  for (int i = 0; i < 5000; ++i) ASSERT_FALSE(many.Insert("well-" + std::to_string(i))) << i;
  EXPECT_TRUE(many.Insert("well-5000"));
}

TEST(ReadDataFileWell, ReadsATwoColumnFileAsOneWellWithItsImproperLines) {
  // sizeof text - 1 leaves out the array's terminating null, so the stream ends after the last
  // newline.
  static char text[] = "# header\n2 5\n0 7\n1 inf\n1e999 3\n";
  Well well;
  ImproperRecords improper;
  std::string error;
  ASSERT_TRUE(ReadDataFileWell(FilePtr(fmemopen(text, sizeof text - 1, "r")), "w.txt", well,
                               improper, error));
  EXPECT_EQ(well.id, "w.txt");
  EXPECT_EQ(well.time, (std::vector<double>{0, 2}));
  EXPECT_EQ(well.rate, (std::vector<double>{7, 5}));
  EXPECT_EQ(well.counts.rows, 3);     // "1 inf" is improper: inf is no number
  EXPECT_EQ(well.counts.missing, 1);  // 1e999 is an infinite time
  // improper.lines holds the line numbers, 1 and 4, of the improper lines.
  ASSERT_EQ(improper.count, 2);
  EXPECT_EQ(improper.lines[0], 1);
  EXPECT_EQ(improper.lines[1], 4);

  std::string many;
  // 501 lines of "x" exceed the 500 improper lines named in the message, so the file is refused.
  for (int i = 0; i < 501; ++i) many += "x\n";
  EXPECT_FALSE(ReadDataFileWell(FilePtr(fmemopen(many.data(), many.size(), "r")), "m.txt", well,
                                improper, error));
  EXPECT_EQ(error, "m.txt: more than 500 improper lines; not a two-column file (a table needs --well)");
}

TEST(PrepareWell, DropsStartsAtThePeakAndScalesTime) {
  Well well;
  well.hasDates = true;
  well.time = {0, 31, 59, 90, 120, 151, 181};
  well.rate = {50, 100, 0, 80, -1, 60, 40};
  PrepareOptions options;
  options.minPoints = 3;
  // Worked example: the rates 0 and -1 are nonpositive and dropped, and the peak 100 at day 31 is
  // the start, leaving the 50 before it. Times run from day 31 in years by default: 90 - 31 = 59,
  // 151 - 31 = 120 and 181 - 31 = 150 days, each over 365.25.
  PreparedWell p = PrepareWell(well, options);
  ASSERT_FALSE(p.skipped);
  EXPECT_EQ(p.nonpositive, 2);
  EXPECT_EQ(p.beforePeak, 1);
  EXPECT_EQ(p.firstTime, 31);
  EXPECT_EQ(p.lastTime, 181);
  EXPECT_EQ(p.q, (std::vector<double>{100, 80, 60, 40}));
  EXPECT_EQ(p.t, (std::vector<double>{0, 59 / 365.25, 120 / 365.25, 150 / 365.25}));

  // In days, from the first point and keeping nonpositive rates, all seven points are fitted, with
  // times from day 0 so that the last is 181.
  options.unit = TimeUnit::kDays;
  options.start = StartRule::kFirst;
  options.keepNonpositive = true;
  p = PrepareWell(well, options);
  EXPECT_EQ(p.nonpositive, 0);
  EXPECT_EQ(p.beforePeak, 0);
  EXPECT_EQ(p.t.size(), 7u);
  EXPECT_EQ(p.t.back(), 181);

  options = PrepareOptions{};  // five points needed, four left after the peak
  p = PrepareWell(well, options);
  EXPECT_EQ(p.skipped, "4 points to fit, fewer than 5");
  // All-zero rates leave nothing at all and give a different message.
  well.rate = {0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(PrepareWell(well, options).skipped, "no point to fit");

  // Plain times are shifted, not scaled.
  Well plain;
  plain.time = {10, 11, 13};
  plain.rate = {3, 2, 1};
  options.minPoints = 1;
  options.unit = TimeUnit::kMonths;
  // 10, 11 and 13 minus the first time, 10, with no division even though the unit is months.
  EXPECT_EQ(PrepareWell(plain, options).t, (std::vector<double>{0, 1, 3}));
}

// A period's mean rate belongs at the middle of its period, and the fit's
// time 0 is where the first fitted period begins: q0 is the rate at the start
// of the first fitted month, not half a month later.
TEST(PrepareWell, PlacesPeriodRatesAtTheMiddleOfTheirPeriods) {
  Well well;
  well.hasDates = true;
  well.time = {kJan2020 + 30, kFeb2020 + 28, kMar2020 + 30};  // months dated on their last day
  well.rate = {100, 90, 80};
  well.periodStart = {kJan2020, kFeb2020, kMar2020};
  well.periodEnd = {kFeb2020, kMar2020, kMar2020 + 31};
  PrepareOptions options;
  options.minPoints = 1;
  options.unit = TimeUnit::kDays;
  // Time 0 is kJan2020, January's period start, and each rate sits mid-period: 31 / 2 = 15.5, then
  // 31 + 29 / 2 = 45.5, then 60 + 31 / 2 = 75.5. lastTime is still the last date read, March 31,
  // not the end of March's period.
  const PreparedWell p = PrepareWell(well, options);
  EXPECT_EQ(p.firstTime, kJan2020);
  EXPECT_EQ(p.lastTime, kMar2020 + 30);
  EXPECT_TRUE(p.midPeriod);
  EXPECT_EQ(p.t, (std::vector<double>{15.5, 31 + 14.5, 60 + 15.5}));
  // RateTime gives the same middle as a day number, and PeriodStartTime the period's start.
  EXPECT_EQ(RateTime(well, 1), kFeb2020 + 14.5);
  EXPECT_EQ(PeriodStartTime(well, 2), kMar2020);
}

// Where the fit starts: at the first of equal peaks, and never before a peak
// that is the last point (such a well is too short, not fitted from an
// earlier point).
TEST(PrepareWell, StartsAtTheFirstOfTheHighestRates) {
  struct Case {
    const char* name;
    std::vector<double> rate;
    std::int64_t beforePeak;
    std::size_t points;
    const char* skipped;  // nullptr: fitted
  };
  // In the first case the peak at index 5 is the last point: five points come before it and one is
  // left, under the default of five. In the second, 100 appears at indices 1 and 3, and the first
  // is taken, leaving six points.
  const Case cases[] = {
      {"peak is the last point", {90, 80, 70, 60, 50, 100}, 5, 1, "1 point to fit, fewer than 5"},
      {"peak reached twice", {40, 100, 90, 100, 80, 70, 60}, 1, 6, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Well well;
    for (std::size_t i = 0; i < c.rate.size(); ++i) well.time.push_back(static_cast<double>(i));
    well.rate = c.rate;
    const PreparedWell p = PrepareWell(well, PrepareOptions{});
    EXPECT_EQ(p.beforePeak, c.beforePeak);
    EXPECT_EQ(p.q.size(), c.points);
    if (c.skipped) {
      EXPECT_EQ(p.skipped, c.skipped);
    } else {
      EXPECT_FALSE(p.skipped) << *p.skipped;
      // Times are the indices, so firstTime equals the number of points before the start.
      EXPECT_EQ(p.firstTime, static_cast<double>(c.beforePeak));
    }
  }
}

// Where each start rule starts: the index of the first fitted point.
TEST(PrepareWell, StartRules) {
  struct Case {
    const char* name;
    std::vector<double> rate;
    std::size_t peak, medianPeak;
  };
  // In the ramp-up case kPeak starts at the outlier 300 at index 2 and kMedianPeak one point
  // later. After the peak, kPeak takes 400 at index 3, while kMedianPeak keeps the earlier 100 at
  // index 1.
  const Case cases[] = {
      {"clean decline: the first point for both", {100, 80, 60, 50, 40}, 0, 0},
      {"an outlier month in the ramp-up", {20, 60, 300, 90, 80, 70, 50}, 2, 3},
      {"an outlier month after the peak", {50, 100, 90, 400, 70, 60}, 3, 1},
      {"a plateau: its first month", {40, 90, 90, 90, 70, 50}, 1, 1},
      // An end point has one neighbour: it is its own median.
      {"an outlier first month", {300, 100, 90, 80, 70}, 0, 0},
      {"an outlier last month", {50, 40, 30, 20, 90}, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Well well;
    for (std::size_t i = 0; i < c.rate.size(); ++i) well.time.push_back(static_cast<double>(i));
    well.rate = c.rate;
    PrepareOptions options;
    options.minPoints = 1;
    // Every case runs under each rule; kFirst always expects index 0.
    const std::pair<StartRule, std::size_t> rules[] = {
        {StartRule::kPeak, c.peak}, {StartRule::kMedianPeak, c.medianPeak}, {StartRule::kFirst, 0}};
    for (const auto& [rule, index] : rules) {
      SCOPED_TRACE(std::string(StartRuleName(rule)));
      options.start = rule;
      const PreparedWell p = PrepareWell(well, options);
      // beforePeak counts the points before the start under every rule, not only kPeak.
      EXPECT_EQ(p.beforePeak, static_cast<std::int64_t>(index));
      EXPECT_EQ(p.firstTime, static_cast<double>(index));
      EXPECT_EQ(p.q.front(), c.rate[index]);
    }
  }
  EXPECT_EQ(StartRuleFromName("median-peak"), StartRule::kMedianPeak);
  // Names must match in full, so "median" is refused.
  EXPECT_EQ(StartRuleFromName("median"), std::nullopt);
}

TEST(TimeUnit, NamesAndDays) {
  EXPECT_EQ(TimeUnitFromName("years"), TimeUnit::kYears);
  EXPECT_EQ(TimeUnitFromName("months"), TimeUnit::kMonths);
  EXPECT_EQ(TimeUnitFromName("days"), TimeUnit::kDays);
  EXPECT_EQ(TimeUnitFromName("weeks"), std::nullopt);
  // A month's days must be exactly a twelfth of a year's.
  EXPECT_EQ(DaysPerUnit(TimeUnit::kMonths) * 12, DaysPerUnit(TimeUnit::kYears));
  EXPECT_EQ(TimeUnitName(TimeUnit::kDays), "days");
}

// The data's own period: the lower median over the dated wells of each
// well's lower median spacing, so that a few odd wells or gaps do not move it.
TEST(DataTimeUnit, FollowsTheMedianSpacingOfTheDatedWells) {
  // Makes a well of the given number of points from day 18000 at an even spacing; dates false
  // makes plain times.
  const auto well = [](double spacing, int points, bool dates = true) {
    Well w;
    w.hasDates = dates;
    for (int k = 0; k < points; ++k) w.time.push_back(18000.0 + spacing * k);
    return w;
  };
  struct Case {
    const char* name;
    std::vector<Well> wells;
    std::optional<TimeUnit> unit;
  };
  // Weekly spacing still maps to days, and quarterly to months. With well spacings 1, 30 and 31,
  // the lower median is 30, so months. One-point wells have no spacing and give no unit, as do
  // plain times and no well.
  const Case cases[] = {
      {"daily", {well(1.0, 30)}, TimeUnit::kDays},
      {"weekly", {well(7.0, 30)}, TimeUnit::kDays},
      {"monthly", {well(30.4, 36), well(31.0, 12)}, TimeUnit::kMonths},
      {"shortest month", {well(28.0, 3)}, TimeUnit::kMonths},
      {"quarterly", {well(91.0, 8)}, TimeUnit::kMonths},
      {"yearly", {well(365.0, 5)}, TimeUnit::kYears},
      {"two monthly wells outvote a daily one", {well(1.0, 300), well(30.0, 6), well(31.0, 6)}, TimeUnit::kMonths},
      {"plain times", {well(1.0, 30, false)}, std::nullopt},
      {"one point each", {well(30.0, 1), well(1.0, 1)}, std::nullopt},
      {"no well", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DataTimeUnit(c.wells), c.unit);
  }
  // A monthly well with a long shut-in keeps its months.
  Well gaps = well(30.0, 12);
  // One 400-day gap among eleven spacings of 30 leaves the well's lower median spacing at 30.
  gaps.time.push_back(gaps.time.back() + 400.0);
  EXPECT_EQ(DataTimeUnit(std::vector<Well>{gaps}), TimeUnit::kMonths);
}

}  // namespace
}  // namespace declfit::wells
