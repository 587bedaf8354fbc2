// A well as read from the input: its points in time order, with the counts
// of what the input held that is not a point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace declfit::wells {

// What reading counted of a well's rows.
struct ReadCounts {
  std::int64_t rows = 0;     // rows (or proper records) of the well
  // Rows without a rate or volume (empty, not a number, too large for a
  // double), or whose rate comes out infinite.
  std::int64_t missing = 0;
  std::int64_t shutIn = 0;   // rows whose on-time is zero, negative or missing
  // Rows added into an earlier row of the same time (two zones or
  // completions reported apart); each counts in rows too.
  std::int64_t duplicates = 0;
};

struct Well {
  std::string id;
  // Where the well's first row is, for messages: "FILE:LINE".
  std::string origin;
  // Times are day numbers (days since 1970-01-01) when the input has dates,
  // otherwise the time values as read.
  bool hasDates = false;
  // The points: the rows that have a rate and are not shut-ins, ascending in
  // time (rows of equal time keep their input order); rates per day.
  std::vector<double> time;
  std::vector<double> rate;
  // The volume of each point's period, when the input gives volumes; empty
  // otherwise.
  std::vector<double> volume;
  ReadCounts counts;
};

}  // namespace declfit::wells
