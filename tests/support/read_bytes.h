// Runs ReadDataFile on bytes held in memory and captures what it prints.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/data_file.h"

namespace declfit::testing {

struct ReadOutcome {
  int result = 0;
  std::vector<double> t;
  std::vector<double> q;
  int capacity = 0;
  std::string printed;
};

inline ReadOutcome ReadBytes(std::string_view bytes, int maxCapacity = kMaxCapacity) {
  ReadOutcome outcome;
  // fmemopen refuses a zero size; an empty file is a file of one byte that
  // ends at once (a Ctrl-Z).
  std::string copy = bytes.empty() ? std::string(1, '\x1a') : std::string(bytes);
  FilePtr file(fmemopen(copy.data(), copy.size(), "r"));
  EXPECT_NE(file, nullptr);
  DataSeries series;
  ::testing::internal::CaptureStdout();
  outcome.result = ReadDataFile(std::move(file), series, maxCapacity);
  std::fflush(stdout);
  outcome.printed = ::testing::internal::GetCapturedStdout();
  outcome.t.assign(series.t.get(), series.t.get() + series.npts);
  outcome.q.assign(series.q.get(), series.q.get() + series.npts);
  outcome.capacity = series.capacity;
  return outcome;
}

}  // namespace declfit::testing
