/*
 * Turns a two-column data file into a Well: it reads the points, maps each read failure to an
 * error message, then keeps the points with a finite time and rate in ascending time order and
 * counts the rest as missing.
 */
#include "declfit/wells/data_file_well.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace declfit::wells {

bool ReadDataFileWell(FilePtr file, const std::string& name, Well& well,
                      ImproperRecords& improper, std::string& error) {
  DataSeries series;
  switch (ReadDataPoints(std::move(file), series, improper)) {
    case ReadResult::kOk:
      break;
    case ReadResult::kBailOut:
      error = name + ": more than " + std::to_string(kMaxWarnings) +
              " improper lines; not a two-column file (a table needs --well)";
      return false;
    case ReadResult::kNoMemory:
      error = name + ": not enough memory to read the file";
      return false;
    case ReadResult::kFailed:
      error = name + ": could not be read";
      return false;
  }
  // The well is reset only after a successful read, so a failed read leaves the caller's well as
  // it was.
  well = Well{};
  well.id = name;
  well.origin = name;
  well.counts.rows = series.npts;
  std::vector<int> order(static_cast<std::size_t>(series.npts));
  std::iota(order.begin(), order.end(), 0);
  const auto earlier = [&](int i, int j) { return series.t[i] < series.t[j]; };
  // stable_sort keeps points with equal times in file order; the is_sorted check skips the sort
  // for a file already in time order.
  if (!std::is_sorted(order.begin(), order.end(), earlier)) std::stable_sort(order.begin(), order.end(), earlier);
  for (const int i : order) {
    if (!std::isfinite(series.t[i]) || !std::isfinite(series.q[i])) {
      ++well.counts.missing;
      continue;
    }
    well.time.push_back(series.t[i]);
    well.rate.push_back(series.q[i]);
  }
  return true;
}

}  // namespace declfit::wells
