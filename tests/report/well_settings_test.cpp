// A well's settings: the command line's options with its overrides
// applied, as the preparation, the fit and the forecast then use them.
#include "declfit/report/well_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "declfit/wells/field_value.h"
#include "declfit/wells/prepare.h"
#include "support/memory_file.h"

namespace declfit::report {
namespace {

double Day(int year, int month, int day) {
  return static_cast<double>(wells::DaysSinceEpoch({year, month, day, true}));
}

// The overrides of the file text `rows` (after the header
// "well,start_date,end_date,b,di,dmin,limit,exclude") for well W.
wells::OverrideTable Overrides(const std::string& rows) {
  wells::TableLayout layout;
  layout.well = "well";
  layout.date = "date";
  layout.volume = "oil";
  wells::OverrideTable table;
  testing::MemoryFile f("well,start_date,end_date,b,di,dmin,limit,exclude\n" + rows);
  std::string error;
  EXPECT_TRUE(table.Read(f.file, "o.csv", layout, OverrideNameChecks(), error)) << error;
  return table;
}

ReportSettings CommandLine() {
  ReportSettings o;
  o.model = robust::ModelChoice::kBest;
  o.fit.bMax = 2.0;
  o.forecast.limit = 5.0;
  o.forecast.dmin = TerminalDecline{0.08, true};
  return o;
}

TEST(SettingsOf, WithoutOverridesIsTheCommandLine) {
  const ReportSettings o = CommandLine();
  const WellSettings s = SettingsOf(o, nullptr);
  EXPECT_EQ(s.model, robust::ModelChoice::kBest);
  EXPECT_EQ(s.forecast.limit, 5.0);
  EXPECT_FALSE(s.prepare.fromTime);
  EXPECT_FALSE(s.fit.heldA);
  EXPECT_EQ(s.applied, "");
}

// di is a decline, the fit holds a: a = 1 / di; a held b makes the model
// the hyperbolic curve; dmin is nominal per time unit; limit wins.
TEST(SettingsOf, HoldsAAsTheInverseOfDiAndBOnTheHyperbolic) {
  const wells::OverrideTable table = Overrides("W,,,0.4,0.8,0.05,2,\n");
  const WellSettings s = SettingsOf(CommandLine(), table.Find("W"));
  ASSERT_TRUE(s.fit.heldA);
  EXPECT_EQ(*s.fit.heldA, 1.0 / 0.8);
  EXPECT_EQ(s.fit.heldB, 0.4);
  EXPECT_EQ(s.model, robust::ModelChoice::kHyperbolic);
  ASSERT_TRUE(s.forecast.dmin);
  EXPECT_EQ(s.forecast.dmin->value, 0.05);
  EXPECT_FALSE(s.forecast.dmin->effectivePerYear);
  EXPECT_EQ(s.forecast.limit, 2.0);
  EXPECT_EQ(s.applied, "b;di;dmin;limit");
}

// start_date and end_date bound the fitted points, both days included (a
// reading at 18:00 on the end date too); excluded days are left out.
TEST(SettingsOf, AppliesTheWindowWithAnInclusiveEndDate) {
  const wells::OverrideTable table = Overrides("W,2020-03-01,2020-03-10,,,,,2020-03-05\n");
  const WellSettings s = SettingsOf(CommandLine(), table.Find("W"));
  EXPECT_EQ(s.prepare.fromTime, Day(2020, 3, 1));
  EXPECT_EQ(s.prepare.toTime, Day(2020, 3, 10));
  EXPECT_EQ(s.applied, "start_date;end_date;exclude");
  wells::Well well;
  well.hasDates = true;
  for (int day = 0; day < 15; ++day) {
    well.time.push_back(Day(2020, 2, 25) + day + 0.75);  // 18:00 each day
    well.rate.push_back(1000.0 - 10.0 * day);
  }
  wells::PrepareOptions prepare = s.prepare;
  prepare.start = wells::StartRule::kFirst;
  prepare.minPoints = 1;
  const wells::PreparedWell p = wells::PrepareWell(well, prepare);
  // 2020-03-01 to 2020-03-10 but 03-05: nine points, the first at the
  // start date and the last on the end date itself.
  EXPECT_EQ(p.t.size(), 9u);
  EXPECT_EQ(p.firstTime, Day(2020, 3, 1) + 0.75);
  EXPECT_EQ(p.lastTime, Day(2020, 3, 10) + 0.75);
  EXPECT_EQ(p.outsideWindow, 6);
}

}  // namespace
}  // namespace declfit::report
