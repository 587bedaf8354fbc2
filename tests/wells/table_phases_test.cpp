// Phases of one table: each phase's column read as its own amount column
// would be, one Well per phase.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/wells/table_wells.h"
#include "support/memory_file.h"

namespace declfit::wells {
namespace {

using testing::MemoryFile;

TableLayout PhaseLayout(bool rates) {
  TableLayout layout;
  layout.well = "well";
  layout.date = "date";
  layout.phases = {{"oil", "Oil"}, {"gas", "Gas"}, {"water", "Water"}};
  layout.phaseRates = rates;
  return layout;
}

std::vector<Well> ReadWhole(const std::string& text, const TableLayout& layout, std::string& error) {
  TableCollector collector(layout);
  MemoryFile f(text);
  std::vector<Well> wells;
  if (collector.Read(f.file, "t.csv", error)) collector.Finish(wells, error);
  return wells;
}

// The wells of `text` read whole and streamed (GroupedTableWells) must be
// the same.
std::vector<Well> ReadGrouped(const std::string& text, const TableLayout& layout, std::string& error) {
  GroupedTableWells grouped(layout);
  MemoryFile f(text);
  std::vector<Well> wells;
  bool opened = false;
  for (Well well;;) {
    const auto status = grouped.Next(well, error);
    if (status == GroupedTableWells::Status::kEnd || status == GroupedTableWells::Status::kError) break;
    if (status == GroupedTableWells::Status::kNeedTable) {
      if (opened) grouped.Close();
      if (!opened && !grouped.Open(f.file, "t.csv", error)) break;
      opened = true;
      continue;
    }
    wells.push_back(well);
  }
  return wells;
}

// Rows out of date order, a duplicate date, and a gas value missing: each
// phase keeps its own amounts through the sorting and the summing, and its
// own counts. Monthly volumes: January 31 days, February 29 (2020), March 31.
constexpr char kTable[] =
    "well,date,Oil,Gas,Water\n"
    "A,2020-02,290,580,29\n"
    "A,2020-01,310,620,\"31\"\n"
    "A,2020-03,62,n/a,3.1\n"
    "A,2020-03,93,150,6.2\n"
    "B,2020-01,31,3.1,310\n";

TEST(TablePhases, EachPhaseIsAWellOfItsOwnColumn) {
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "grouped" : "whole");
    std::string error;
    const std::vector<Well> wells =
        grouped ? ReadGrouped(kTable, PhaseLayout(false), error) : ReadWhole(kTable, PhaseLayout(false), error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(wells.size(), 2u);
    const Well& a = wells[0];
    ASSERT_EQ(a.phases.size(), 2u);
    EXPECT_EQ(a.phase, "oil");
    EXPECT_EQ(a.phases[0].phase, "gas");
    EXPECT_EQ(a.phases[1].phase, "water");
    for (const Well* w : {&a, &a.phases[0], &a.phases[1]}) {
      EXPECT_EQ(w->id, "A");
      EXPECT_EQ(w->counts.rows, 4);
      EXPECT_EQ(w->counts.duplicates, 1);
      EXPECT_EQ(w->phases.empty(), w != &a);
    }
    EXPECT_EQ(a.rate, (std::vector<double>{10, 10, 5}));
    EXPECT_EQ(a.volume, (std::vector<double>{310, 290, 155}));
    // The missing gas of March makes March's sum missing for gas only.
    EXPECT_EQ(a.phases[0].rate, (std::vector<double>{20, 20}));
    EXPECT_EQ(a.phases[0].counts.missing, 1);
    EXPECT_EQ(a.counts.missing, 0);
    EXPECT_EQ(a.phases[1].volume, (std::vector<double>{31, 29, 3.1 + 6.2}));
    EXPECT_EQ(wells[1].phases[1].rate, (std::vector<double>{10}));
    EXPECT_EQ(wells[1].phases[0].rate, (std::vector<double>{0.1}));
  }
}

TEST(TablePhases, RatesAreReadAsRates) {
  std::string error;
  const std::vector<Well> wells = ReadWhole(kTable, PhaseLayout(true), error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(wells[0].rate, (std::vector<double>{310, 290, 155}));
  EXPECT_TRUE(wells[0].volume.empty());
  EXPECT_EQ(wells[0].phases[1].rate, (std::vector<double>{31, 29, 3.1 + 6.2}));
}

TEST(TablePhases, ErrorsNameTheColumnOrThePhase) {
  struct Case {
    const char* name;
    std::string table;
    std::string error;
  };
  const Case cases[] = {
      {"a phase's column is not in the header", "well,date,Oil,Gas\nA,2020-01,1,2\n",
       "t.csv:1: no column \"Water\"; the header's columns are \"well\", \"date\", \"Oil\", \"Gas\""},
      {"a phase's column has decimal commas", "well,date,Oil,Gas,Water\nA,2020-01,1,\"2,5\",3\n",
       "t.csv:2: \"2,5\" in column \"Gas\" looks like a number with a decimal comma, and no value of "
       "the column is a number; give --decimal-comma"},
      {"a short row", "well,date,Oil,Gas,Water\nA,2020-01,1,2\n", "t.csv:2: 4 fields, but the header has 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ReadWhole(c.table, PhaseLayout(false), error);
    EXPECT_EQ(error, c.error);
  }
  // Periods are told per phase; the message names the phase.
  TableLayout onTime = PhaseLayout(false);
  onTime.phases = {{"oil", "Oil"}, {"gas", "Gas"}};
  std::string error;
  ReadWhole("well,date,Oil,Gas\nA,2020-01-01,1,2\nA,2020-01-11,1,2\nA,2020-01-21,1,2\n", onTime, error);
  EXPECT_EQ(error.substr(0, 34), "t.csv:2: well \"A\": phase gas: its ");
}

}  // namespace
}  // namespace declfit::wells
