// The overrides file: every column read into its value, and every kind of
// bad input refused with the file and line.
#include "declfit/wells/overrides.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "declfit/wells/field_value.h"
#include "declfit/wells/prepare.h"
#include "support/memory_file.h"

namespace declfit::wells {
namespace {

using testing::MemoryFile;

// Sets the well column to "well", dates to "date" and volumes to "oil". With a date column set,
// start_date, end_date and exclude are read as calendar dates.
TableLayout Dated() {
  TableLayout layout;
  layout.well = "well";
  layout.date = "date";
  layout.volume = "oil";
  return layout;
}

// The first predicate accepts model names and the second accepts loss names. "hyp" and "huber"
// pass them; "cubic" and "l2" in the bad-input cases fail them.
OverrideNames Names() {
  return {[](std::string_view n) { return n == "exponential" || n == "hyperbolic" || n == "hyp"; },
          [](std::string_view n) { return n == "linear" || n == "huber"; }};
}

// Wraps the text as an in-memory file read under the name "o.csv". That is why every expected
// position and `where` begins with "o.csv:".
bool Read(const std::string& text, OverrideTable& table, std::string& error,
          const TableLayout& layout = Dated()) {
  MemoryFile f(text);
  return table.Read(f.file, "o.csv", layout, Names(), error);
}

// Turns a calendar date into days since the epoch as a double. Expected values then compare
// exactly with the parsed startTime, endTime and excluded.
double Day(int year, int month, int day) { return static_cast<double>(DaysSinceEpoch({year, month, day, true})); }

TEST(OverrideTable, ReadsEveryColumn) {
  OverrideTable table;
  std::string error;
  // Row A fills every column. Its quoted exclude holds two ';'-separated dates, and the month-only
  // "2020-05" becomes 2020-05-01. End date "202012" becomes 2020-12-01. Row B sets only a model.
  ASSERT_TRUE(Read("exclude,well,start_date,end_date,model,b_max,b,di,dmin,limit,loss\n"
                   "\"2020-03-01; 2020-05\",A,2020-01-15,202012,hyp,1.5,0.4,0.9,0.05,3.5,huber\n"
                   ",B,,,exponential,,,,,,\n",
                   table, error))
      << error;
  const WellOverride* a = table.Find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->where, "o.csv:2");
  EXPECT_EQ(a->startTime, Day(2020, 1, 15));
  EXPECT_EQ(a->endTime, Day(2020, 12, 1));
  EXPECT_EQ(a->excluded, (std::vector<double>{Day(2020, 3, 1), Day(2020, 5, 1)}));
  EXPECT_EQ(a->model, "hyp");
  EXPECT_EQ(a->bMax, 1.5);
  EXPECT_EQ(a->b, 0.4);
  EXPECT_EQ(a->di, 0.9);
  EXPECT_EQ(a->dmin, 0.05);
  EXPECT_EQ(a->limit, 3.5);
  EXPECT_EQ(a->loss, "huber");
  // Applied lists the set columns in a fixed order, not the header's order: exclude comes first in
  // the header but last here.
  EXPECT_EQ(a->Applied(), "start_date;end_date;model;b_max;b;di;dmin;limit;loss;exclude");
  const WellOverride* b = table.Find("B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Applied(), "model");
  // A model makes this true. The next test, whose rows set only b, shows that b alone leaves it
  // false.
  EXPECT_TRUE(table.HasForecastOverrides());
  EXPECT_EQ(table.Find("C"), nullptr);
}

TEST(OverrideTable, TellsTheWellsNoRunAskedFor) {
  OverrideTable table;
  std::string error;
  ASSERT_TRUE(Read("well,b\nA,0.5\nB,0.6\nC,0.7\n", table, error)) << error;
  table.Find("B");
  const auto all = [](std::string_view) { return true; };
  EXPECT_EQ(table.Unseen(all), "o.csv:2: well \"A\" is not in the input");
  EXPECT_EQ(table.Unseen([](std::string_view id) { return id == "C"; }), "o.csv:4: well \"C\" is not in the input");
  table.Find("A");
  table.Find("C");
  EXPECT_EQ(table.Unseen(all), std::nullopt);
  EXPECT_FALSE(table.HasForecastOverrides());
}

// An engineer records why a well is overridden: free text, quoted or not,
// that is no override and changes nothing of the well's.
TEST(OverrideTable, TakesACommentColumnAndIgnoresIt) {
  OverrideTable table;
  std::string error;
  ASSERT_TRUE(Read("well,comment,b\n"
                   "A,\"workover in 2019, rates before it are another reservoir\",0.5\n"
                   "B,b = 2.5 looked wrong,\n"
                   "C,,0.3\n",
                   table, error))
      << error;
  // The quoted comment keeps its comma inside one field. B's row has only a comment and an empty
  // b, so nothing is applied for B.
  EXPECT_EQ(table.Find("A")->Applied(), "b");
  EXPECT_EQ(table.Find("A")->b, 0.5);
  EXPECT_EQ(table.Find("B")->Applied(), "");
  EXPECT_EQ(table.Find("C")->Applied(), "b");
}

// There is no date column, only a time column "t". So start_date and exclude are read as plain
// times: "2;3.25" gives 2 and 3.25.
TEST(OverrideTable, PlainTimesWithoutDates) {
  TableLayout layout = Dated();
  layout.date = std::string();
  layout.time = std::string("t");
  OverrideTable table;
  std::string error;
  ASSERT_TRUE(Read("well,start_date,exclude\nA,1.5,2;3.25\n", table, error, layout)) << error;
  EXPECT_EQ(table.Find("A")->startTime, 1.5);
  EXPECT_EQ(table.Find("A")->excluded, (std::vector<double>{2, 3.25}));
}

// The bounds are 2^-1022 and 2^1022, each the reciprocal of the other. Both are normal and finite,
// so both ends are held exactly.
TEST(OverrideTable, HoldsDiWhoseReciprocalIsFiniteAndNormal) {
  OverrideTable table;
  std::string error;
  ASSERT_TRUE(Read("well,di\nA,2.2250738585072014e-308\nB,4.4942328371557898e+307\n", table, error)) << error;
  EXPECT_EQ(table.Find("A")->di, 0x1p-1022);
  EXPECT_EQ(table.Find("B")->di, 0x1p1022);
}

TEST(OverrideTable, BadInputNamesFileAndLine) {
  const std::string kDiRange =
      "a number from 2.2250738585072014e-308 to 4.4942328371557898e+307 (a = 1 / di finite and normal)";
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"empty", "", "o.csv: no header row: the overrides file is empty"},
      {"unknown column", "well,b,qi\n",
       "o.csv:1: unknown column \"qi\"; an overrides file has the well column \"well\", any of start_date, "
       "end_date, model, b_max, b, di, dmin, limit, loss, exclude and a comment"},
      {"comment twice", "well,comment,comment\n", "o.csv:1: the column \"comment\" appears twice"},
      {"repeated column", "well,b,b\n", "o.csv:1: the column \"b\" appears twice"},
      {"no well column", "b\n0.5\n", "o.csv:1: no column \"well\" (the well column)"},
      {"short row", "well,b\nA\n", "o.csv:2: 1 fields, but the header has 2"},
      {"no well", "well,b\n,0.5\n", "o.csv:2: no well identifier"},
      {"a well twice", "well,b\nA,0.5\n\nA,0.6\n", "o.csv:4: well \"A\" is given twice (first at o.csv:2)"},
      {"start_date", "well,start_date\nA,2020-13-01\n", "o.csv:2: well \"A\": start_date needs a date, not \"2020-13-01\""},
      {"end_date", "well,end_date\nA,soon\n", "o.csv:2: well \"A\": end_date needs a date, not \"soon\""},
      {"exclude", "well,exclude\nA,2020-01-01;;2020-02-01\n",
       "o.csv:2: well \"A\": exclude needs dates separated by ';', not \"2020-01-01;;2020-02-01\""},
      {"model", "well,model\nA,cubic\n",
       "o.csv:2: well \"A\": model needs exponential, hyperbolic, harmonic, exp, hyp, har, all or best, not \"cubic\""},
      {"loss", "well,loss\nA,l2\n", "o.csv:2: well \"A\": loss needs linear, soft_l1, huber or cauchy, not \"l2\""},
      {"b_max", "well,b_max\nA,0\n", "o.csv:2: well \"A\": b_max needs a positive number, not \"0\""},
      {"b", "well,b\nA,-0.1\n", "o.csv:2: well \"A\": b needs a number from 0, not \"-0.1\""},
      // a = 1 / di is held in the fit: neither may be infinite or subnormal.
      {"di", "well,di\nA,x\n", "o.csv:2: well \"A\": di needs " + kDiRange + ", not \"x\""},
      {"di subnormal", "well,di\nA,4.9e-324\n", "o.csv:2: well \"A\": di needs " + kDiRange + ", not \"4.9e-324\""},
      {"di below 2^-1022", "well,di\nA,2.225073858507201e-308\n",
       "o.csv:2: well \"A\": di needs " + kDiRange + ", not \"2.225073858507201e-308\""},
      {"a subnormal", "well,di\nA,1e308\n", "o.csv:2: well \"A\": di needs " + kDiRange + ", not \"1e308\""},
      {"di zero", "well,di\nA,0\n", "o.csv:2: well \"A\": di needs " + kDiRange + ", not \"0\""},
      {"dmin", "well,dmin\nA,-1\n", "o.csv:2: well \"A\": dmin needs a positive number, not \"-1\""},
      {"limit", "well,limit\nA,inf\n", "o.csv:2: well \"A\": limit needs a positive number, not \"inf\""},
      {"b with another model", "well,model,b\nA,exponential,0.5\n",
       "o.csv:2: well \"A\": b is held on the hyperbolic curve only, not with model exponential"},
      {"end before start", "well,start_date,end_date\nA,2020-05-01,2020-04-01\n",
       "o.csv:2: well \"A\": end_date is before start_date"},
  };
  // Each case reads into a fresh table. The read must fail, and the whole message must match
  // exactly.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverrideTable table;
    std::string error;
    EXPECT_FALSE(Read(c.text, table, error));
    EXPECT_EQ(error, c.error);
  }
}

// The window and the excluded days of the preparation: a point on an
// excluded day is dropped whatever its time of day; the peak is looked for
// inside the window.
TEST(PrepareWell, HonoursTheWindowAndTheExcludedDays) {
  // Ten points are ten days apart from 2020-01-01, so point k is on day 10k. Point 6 is at day
  // 60.25, 06:00 on 2020-03-01. Point 1 is the peak at 500, and every other point k has rate 100 -
  // k.
  Well w;
  w.hasDates = true;
  for (int k = 0; k < 10; ++k) {
    w.time.push_back(Day(2020, 1, 1) + 10.0 * k + (k == 6 ? 0.25 : 0.0));
    w.rate.push_back(k == 1 ? 500.0 : 100.0 - k);
  }
  PrepareOptions o;
  o.minPoints = 1;
  o.fromTime = Day(2020, 1, 21);   // the third point: the peak before it is not fitted
  o.toTime = Day(2020, 3, 1);      // 2020-03-01 is day 60: the seventh point, at 06:00, is in
  o.excludedTimes = {Day(2020, 2, 20), Day(2020, 3, 1)};  // the sixth and the seventh
  // Points 0 and 1 fall before fromTime and points 7 to 9 after toTime. Points 5 and 6 lie on
  // excluded days. Together that makes the 7 counted in outsideWindow. Only points 2 to 4 remain,
  // with rates 98, 97 and 96. The peak is 98, the first remaining point, so beforePeak is 0.
  const PreparedWell p = PrepareWell(w, o);
  EXPECT_EQ(p.firstTime, Day(2020, 1, 21));
  EXPECT_EQ(p.q, (std::vector<double>{98, 97, 96}));
  EXPECT_EQ(p.outsideWindow, 7);
  EXPECT_EQ(p.beforePeak, 0);
}

}  // namespace
}  // namespace declfit::wells
