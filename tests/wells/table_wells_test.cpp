#include "declfit/wells/table_wells.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/wells/data_file_well.h"
#include "declfit/wells/prepare.h"

namespace declfit::wells {
namespace {

// A file in memory that closes itself.
struct MemoryFile {
  explicit MemoryFile(std::string text) : bytes(std::move(text)) {
    file = bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r");
  }
  ~MemoryFile() { std::fclose(file); }
  std::string bytes;
  std::FILE* file;
};

struct Point {
  double time;
  double rate;
};

// What a table gives: per well its id, points and counts, in order.
struct ExpectedWell {
  std::string id;
  std::vector<Point> points;
  ReadCounts counts;
};

TableLayout Layout(std::string time, std::string amount, std::string onTime = "") {
  TableLayout layout;
  layout.well = "well";
  (time == "date" ? layout.date : layout.time) = time;
  (amount == "rate" ? layout.rate : layout.volume) = amount;
  if (onTime == "days") layout.onDays = "days";
  if (onTime == "hours") layout.onHours = "hours";
  return layout;
}

std::vector<Well> ReadWhole(const std::string& text, const TableLayout& layout, std::string& error) {
  TableCollector collector(layout);
  MemoryFile f(text);
  std::vector<Well> wells;
  if (!collector.Read(f.file, "t.csv", error)) return wells;
  collector.Finish(wells, error);
  return wells;
}

void ExpectWells(const std::vector<Well>& wells, const std::vector<ExpectedWell>& expected) {
  ASSERT_EQ(wells.size(), expected.size());
  for (std::size_t i = 0; i < wells.size(); ++i) {
    SCOPED_TRACE("well " + expected[i].id);
    EXPECT_EQ(wells[i].id, expected[i].id);
    ASSERT_EQ(wells[i].time.size(), expected[i].points.size());
    for (std::size_t k = 0; k < wells[i].time.size(); ++k) {
      EXPECT_EQ(wells[i].time[k], expected[i].points[k].time) << "point " << k;
      EXPECT_DOUBLE_EQ(wells[i].rate[k], expected[i].points[k].rate) << "point " << k;
    }
    EXPECT_EQ(wells[i].counts.rows, expected[i].counts.rows);
    EXPECT_EQ(wells[i].counts.missing, expected[i].counts.missing);
    EXPECT_EQ(wells[i].counts.shutIn, expected[i].counts.shutIn);
  }
}

// Day numbers of a few dates.
constexpr double kJan2020 = 18262;  // 2020-01-01
constexpr double kFeb2020 = 18293;  // 2020-02-01
constexpr double kMar2020 = 18322;  // 2020-03-01

TEST(TableCollector, Cases) {
  struct Case {
    const char* name;
    TableLayout layout;
    std::string text;
    std::vector<ExpectedWell> wells;
  };
  TableLayout semicolon = Layout("date", "rate");
  semicolon.delimiter = ';';
  TableLayout formatted = Layout("date", "rate");
  std::string error;
  formatted.dateFormat = DateFormat::Parse("%d-%b-%y", error);
  const Case cases[] = {
      {"interleaved wells keep the order of first appearance, points sorted by time",
       Layout("time", "rate"),
       "well,time,rate\nB,2,20\nA,1,10\nB,1,21\nA,0,11\n",
       {{"B", {{1, 21}, {2, 20}}, {2, 0, 0}}, {"A", {{0, 11}, {1, 10}}, {2, 0, 0}}}},
      {"rows of equal time keep their order", Layout("time", "rate"),
       "well,time,rate\nA,1,5\nA,1,6\nA,0,7\n", {{"A", {{0, 7}, {1, 5}, {1, 6}}, {3, 0, 0}}}},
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
      {"days on: shut-ins (zero, missing) are counted and dropped", Layout("date", "volume", "days"),
       "well,date,volume,days\nA,2020-01,300,30\nA,2020-02,0,0\nA,2020-03,100,\nA,2020-04,,10\n",
       {{"A", {{kJan2020, 10}}, {4, 1, 2}}}},
      {"hours on", Layout("time", "volume", "hours"), "well,time,volume,hours\nA,0,100,12\nA,1,50,24\n",
       {{"A", {{0, 200}, {1, 50}}, {2, 0, 0}}}},
      {"blank lines and rows of empty fields are no rows", Layout("time", "rate"),
       "well,time,rate\n\nA,0,1\n,,\n  , ,\n", {{"A", {{0, 1}}, {1, 0, 0}}}},
  };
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
  TableLayout onDays = Layout("date", "volume");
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
      {"weekly volumes are neither daily nor monthly", onDays,
       "well,date,volume\nA,2020-01-01,7\nA,2020-01-08,7\nA,2020-01-15,7\n",
       "t.csv:2: well \"A\": its dates lie a median of 7 days apart, neither daily nor monthly; "
       "give its days on production with --on-days or --on-hours"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ReadWhole(c.text, c.layout, error);
    EXPECT_EQ(error, c.error);
  }
}

TEST(GroupedTableWells, StreamsWellsAcrossTablesAndRefusesAWellThatComesBack) {
  const TableLayout layout = Layout("time", "rate");
  MemoryFile first("well,time,rate\nA,0,3\nA,1,2\nB,0,5\n");
  MemoryFile second("well,time,rate\nB,1,4\nC,0,1\n");
  GroupedTableWells grouped(layout);
  std::string error;
  std::vector<std::string> order;
  std::vector<std::size_t> sizes;
  std::vector<MemoryFile*> files{&first, &second};
  std::size_t next = 0;
  Well well;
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
    order.push_back(well.id);
    sizes.push_back(well.time.size());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 1}));

  MemoryFile back("well,time,rate\nA,0,3\nB,0,5\nA,1,2\n");
  GroupedTableWells again(layout);
  ASSERT_TRUE(again.Open(back.file, "c.csv", error));
  EXPECT_EQ(again.Next(well, error), GroupedTableWells::Status::kWell);
  EXPECT_EQ(well.id, "A");
  EXPECT_EQ(again.Next(well, error), GroupedTableWells::Status::kError);
  EXPECT_EQ(error,
            "c.csv:4: well \"A\" comes back after other wells; with --grouped each well's rows "
            "must be contiguous");
}

TEST(ReadDataFileWell, ReadsATwoColumnFileAsOneWellWithItsImproperLines) {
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
  ASSERT_EQ(improper.count, 2);
  EXPECT_EQ(improper.lines[0], 1);
  EXPECT_EQ(improper.lines[1], 4);

  std::string many;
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
  PreparedWell p = PrepareWell(well, options);
  ASSERT_FALSE(p.skipped);
  EXPECT_EQ(p.nonpositive, 2);
  EXPECT_EQ(p.beforePeak, 1);
  EXPECT_EQ(p.firstTime, 31);
  EXPECT_EQ(p.lastTime, 181);
  EXPECT_EQ(p.q, (std::vector<double>{100, 80, 60, 40}));
  EXPECT_EQ(p.t, (std::vector<double>{0, 59 / 365.25, 120 / 365.25, 150 / 365.25}));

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
  well.rate = {0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(PrepareWell(well, options).skipped, "no point to fit");

  // Plain times are shifted, not scaled.
  Well plain;
  plain.time = {10, 11, 13};
  plain.rate = {3, 2, 1};
  options.minPoints = 1;
  options.unit = TimeUnit::kMonths;
  EXPECT_EQ(PrepareWell(plain, options).t, (std::vector<double>{0, 1, 3}));
}

// Where each start rule starts: the index of the first fitted point.
TEST(PrepareWell, StartRules) {
  struct Case {
    const char* name;
    std::vector<double> rate;
    std::size_t peak, medianPeak;
  };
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
    const std::pair<StartRule, std::size_t> rules[] = {
        {StartRule::kPeak, c.peak}, {StartRule::kMedianPeak, c.medianPeak}, {StartRule::kFirst, 0}};
    for (const auto& [rule, index] : rules) {
      SCOPED_TRACE(std::string(StartRuleName(rule)));
      options.start = rule;
      const PreparedWell p = PrepareWell(well, options);
      EXPECT_EQ(p.beforePeak, static_cast<std::int64_t>(index));
      EXPECT_EQ(p.firstTime, static_cast<double>(index));
      EXPECT_EQ(p.q.front(), c.rate[index]);
    }
  }
  EXPECT_EQ(StartRuleFromName("median-peak"), StartRule::kMedianPeak);
  EXPECT_EQ(StartRuleFromName("median"), std::nullopt);
}

TEST(TimeUnit, NamesAndDays) {
  EXPECT_EQ(TimeUnitFromName("years"), TimeUnit::kYears);
  EXPECT_EQ(TimeUnitFromName("months"), TimeUnit::kMonths);
  EXPECT_EQ(TimeUnitFromName("days"), TimeUnit::kDays);
  EXPECT_EQ(TimeUnitFromName("weeks"), std::nullopt);
  EXPECT_EQ(DaysPerUnit(TimeUnit::kMonths) * 12, DaysPerUnit(TimeUnit::kYears));
  EXPECT_EQ(TimeUnitName(TimeUnit::kDays), "days");
}

}  // namespace
}  // namespace declfit::wells
