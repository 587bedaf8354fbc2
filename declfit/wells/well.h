// A well as read from the input: its points in time order, with the counts
// of what the input held that is not a point.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace declfit::wells {

// What reading counted of a well's rows.
struct ReadCounts {
  std::int64_t rows = 0;     // rows (or proper records) of the well
  // Rows without a rate or volume (empty, not a number, too large for a
  // double), or whose rate comes out infinite, or whose volume is not zero
  // but whose on-time is zero, negative or missing: the rate of such a volume
  // is not known, but the volume was produced (Well::volumeNotInPoints).
  std::int64_t missing = 0;
  // Rows whose on-time is zero, negative or missing, with no volume or a
  // volume of zero.
  std::int64_t shutIn = 0;
  // Rows added into an earlier row of the same time (two zones or
  // completions reported apart); each counts in rows too.
  std::int64_t duplicates = 0;
  // Rows that produced for less than the least fraction of their period
  // (TableLayout::minOnTime): start-ups and shut-downs whose rate is not
  // the well's. Their volume is produced all the same
  // (Well::volumeNotInPoints).
  std::int64_t shortOnTime = 0;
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
  // The period of each point's volume, [periodStart[i], periodEnd[i]) in
  // day numbers, when the volumes are of periods the dates tell: a day, or
  // one, three, six or twelve calendar months. Empty otherwise: rates, plain
  // times, and volumes with an on-time at dates of no such spacing.
  std::vector<double> periodStart;
  std::vector<double> periodEnd;
  // Where production ends: the end of the last period with a produced
  // volume (a point's or one in volumeNotInPoints), a day number, when the
  // periods are known; NaN otherwise (the last production date is then a
  // point's date, LastProductionTime in report/fitted_reserves.h).
  double productionEnd = std::numeric_limits<double>::quiet_NaN();
  // The volume of the rows that have one but are not points: a volume with
  // no on-time, or one whose rate is beyond the range of a double (or rows
  // of one date whose volumes add up beyond it: then infinite), and the
  // known volumes of rows of one date of which one is missing. Summed in
  // time order; 0 without volumes. Every produced volume of the well is in
  // `volume` or here.
  double volumeNotInPoints = 0.0;
  // The same volumes one by one, in the same order, each with where its row
  // ends: the end of its period when the periods are known, else its time
  // as read. So that a part of the history can be told its share of them.
  struct VolumeNotInPoint {
    double end;
    double volume;
  };
  std::vector<VolumeNotInPoint> volumesNotInPoints;
  ReadCounts counts;
  // With phases (TableLayout::phases): the name of this phase, the first
  // one given, and the well's further phases in the order given, each a
  // Well of the same identifier, dates and rows with its own points and
  // counts. Empty without phases.
  std::string phase;
  std::vector<Well> phases;
};

}  // namespace declfit::wells
