// Ranges calibrated by the field's hindcasts: the errors chosen for a well
// (its own left out, by reach), their combination with the refits, and a
// synthetic field whose wells change their decline after part of their
// history, where the refits' ranges hold far less than 80 % and the
// calibrated ones about that.
#include "declfit/report/hindcast_calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "declfit/report/hindcast.h"
#include "declfit/report/well_report.h"
#include "declfit/report/well_settings.h"
#include "support/csv_text.h"

namespace declfit::report {
namespace {

TEST(HindcastErrors, BinsByReachOfTwoFold) {
  struct Case {
    double reach;
    int bin;
  };
  for (const Case& c : {Case{1.0, 0}, Case{1.41, 0}, Case{1.42, 1}, Case{0.43, -1}, Case{0.36, -1},
                        Case{0.35, -2}, Case{6.0, 3}}) {
    EXPECT_EQ(ReachBin(c.reach), c.bin) << c.reach;
  }
}

// A well's own hindcasts are left out; its reach's bin is drawn on first,
// then the nearest, the longer of two as near, until there are ten errors;
// fewer in all give none.
TEST(HindcastErrors, SelectLeavesTheWellOutAndWidensToNeighbourBins) {
  HindcastErrors errors;
  for (int i = 0; i < 5; ++i) errors.Add("A", "", 1.0, 0.1 * i);
  for (int i = 0; i < 6; ++i) errors.Add("B", "", 1.1, -0.25 * i);
  for (int i = 0; i < 10; ++i) errors.Add("C", "", 0.45, 1.0 + i);
  for (int i = 0; i < 4; ++i) errors.Add("D", "", 2.0, 5.0 + i);
  for (int i = 0; i < 30; ++i) errors.Add("E", "gas", 1.0, 9.0);  // another phase
  errors.Add("F", "", std::nan(""), 0.0);                           // no reach: not kept
  errors.Finish();
  int longest = 0;
  // A at reach 1: B's 6, then bin 1 (D's 4, the longer of the two as near).
  std::vector<double> a = errors.Select("A", "", 1.0, longest);
  EXPECT_EQ(a, (std::vector<double>{-1.25, -1.0, -0.75, -0.5, -0.25, -0.0, 5.0, 6.0, 7.0, 8.0}));
  EXPECT_EQ(longest, 1);
  // D at reach 1: A's 5 and B's 6 are enough.
  EXPECT_EQ(errors.Select("D", "", 1.0, longest).size(), 11u);
  EXPECT_EQ(longest, 0);
  // C at reach 0.45: its own bin holds only its own; bin 0 is next.
  EXPECT_EQ(errors.Select("C", "", 0.45, longest).size(), 11u);
  EXPECT_EQ(longest, 0);
  // The gas phase: only E's, which are its own.
  EXPECT_TRUE(errors.Select("E", "gas", 1.0, longest).empty());
  EXPECT_EQ(errors.Select("A", "gas", 1.0, longest).size(), 30u);
}

// Each refit's volume times each error's factor; errors of zero leave the
// refits' median.
TEST(CalibratedRange, EveryRefitWithEveryError) {
  const std::vector<double> draws{100.0, 200.0, 400.0};
  std::vector<double> all;
  for (const double d : draws) {
    for (const double e : {-0.5, 0.0, 0.7}) all.push_back(d * std::exp(e));
  }
  const typecurve::Range byHand = typecurve::RangeOf(all);
  const typecurve::Range r = CalibratedRange(draws, {-0.5, 0.0, 0.7});
  EXPECT_EQ(r.p90, byHand.p90);
  EXPECT_EQ(r.p50, byHand.p50);
  EXPECT_EQ(r.p10, byHand.p10);
  const typecurve::Range none = CalibratedRange(draws, std::vector<double>(500, 0.0));
  EXPECT_EQ(none.p50, 200.0);
  EXPECT_EQ(none.p90, 100.0);
  EXPECT_EQ(none.p10, 400.0);
  // Many errors stand for themselves through evenly spaced levels: a
  // uniform spread of 1000 errors over [-1, 1] gives the 10th and 90th
  // percentiles of the products, with one draw, at about -0.8 and 0.8.
  std::vector<double> uniform;
  for (int i = 0; i < 1000; ++i) uniform.push_back(-1.0 + (i + 0.5) / 500.0);
  const typecurve::Range u = CalibratedRange({1.0}, uniform);
  EXPECT_NEAR(std::log(u.p90), -0.8, 0.01);
  EXPECT_NEAR(std::log(u.p10), 0.8, 0.01);
}

// --- A field whose wells change ------------------------------------------

double Uniform(std::mt19937_64& engine) { return (static_cast<double>(engine() >> 11) + 0.5) * 0x1p-53; }

double Normal(std::mt19937_64& engine) {
  const double u = Uniform(engine), v = Uniform(engine);
  return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

constexpr int kHistoryMonths = 60;
constexpr int kFutureMonths = 18;

// A synthetic well of monthly rates (plain times in months): a hyperbolic
// decline with 5 % noise whose rate steps once, at a month drawn uniformly
// over its 78 months, by a random factor for good (a water breakthrough, a
// workover: e^N(-0.1, 0.4)). `history` gets the first 60 months, `future`
// the volume of the next 18, measured as a hindcast measures it (each
// month's rate for the month).
void ChangingWell(int index, std::mt19937_64& engine, wells::Well& history, double& future) {
  const double q0 = 500.0 + 1000.0 * Uniform(engine);
  const double a = 6.0 + 18.0 * Uniform(engine);
  const double b = 0.2 + 1.0 * Uniform(engine);
  const double step = (kHistoryMonths + kFutureMonths) * Uniform(engine);
  const double change = -0.1 + 0.4 * Normal(engine);
  history = wells::Well{};
  history.id = "S-" + std::to_string(index);
  future = 0.0;
  for (int k = 0; k < kHistoryMonths + kFutureMonths; ++k) {
    const double q = q0 * std::pow(1.0 + b * k / a, -1.0 / b) * (k < step ? 1.0 : std::exp(change)) *
                     std::exp(0.05 * Normal(engine));
    if (k < kHistoryMonths) {
      history.time.push_back(k);
      history.rate.push_back(q);
    } else {
      future += q * wells::DaysPerUnit(wells::TimeUnit::kMonths);
    }
  }
}

std::map<std::string, std::string> RowOf(const WellReporter& reporter, const WellReport& report) {
  const std::vector<std::string> names = testing::Fields(testing::Lines(reporter.Header()).at(0));
  const std::vector<std::string> values = testing::Fields(testing::Lines(report.rows).at(0));
  std::map<std::string, std::string> row;
  for (std::size_t i = 0; i < names.size(); ++i) row[names[i]] = values.at(i);
  return row;
}

// 150 wells, fitted on 60 months and forecast 18 (a reach of 0.3); the
// hindcasts at 0.5 and 0.7 of the 60 months reach 1 and 0.43 (18 months),
// the latter the nearest to the forecasts' reach. Measured with the fixed
// draws of this test (the figures printed): the refits' P90-P10 holds the
// next 18 months' volume in 27 % of the wells, the calibrated one in 83 %.
// A slip that drops the errors' spread (their median alone) leaves the
// calibrated coverage at the refits' 29 %. Which errors a well draws on
// (its own left out, by reach) is held by the tests above: on this field
// neither slip moves the coverage out of 70-90 %.
TEST(CalibratedRanges, HoldTheFutureOfAFieldWhoseWellsChange) {
  ReportSettings o;
  o.prepare.unit = wells::TimeUnit::kMonths;
  o.prepare.start = wells::StartRule::kFirst;  // the truth starts at the first month
  o.forecast.horizon = kFutureMonths;
  o.uncertainty.refits = 100;
  constexpr int kWells = 150;
  std::mt19937_64 engine(20261214);
  std::vector<wells::Well> field(kWells);
  std::vector<double> future(kWells);
  for (int i = 0; i < kWells; ++i) ChangingWell(i, engine, field[i], future[i]);

  HindcastErrors errors;
  const WellSettings settings = SettingsOf(o, nullptr);
  for (const wells::Well& w : field) {
    for (const Hindcast& h : HindcastsOf(w, w.id, settings, o, {0.5, 0.7}, false)) {
      if (h.status == "ok") errors.Add(w.id, "", h.Reach(), h.lnError);
    }
  }
  errors.Finish();

  const WellReporter plain(o), calibrated(o, nullptr, &errors);
  int ranged = 0, plainIn = 0, calibratedIn = 0;
  for (int i = 0; i < kWells; ++i) {
    auto p = RowOf(plain, plain.Report(field[i]));
    auto c = RowOf(calibrated, calibrated.Report(field[i]));
    if (p["remaining_p90"].empty()) {
      std::printf("%s: %s\n", field[i].id.c_str(), p["reason"].c_str());
      continue;
    }
    ASSERT_EQ(c["range_basis"], "hindcast") << c["reason"];
    ++ranged;
    // The point forecast and the refits are the same; only the range moves.
    ASSERT_EQ(p["remaining"], c["remaining"]);
    const auto inside = [&](std::map<std::string, std::string>& row) {
      return std::stod(row["remaining_p90"]) <= future[i] && future[i] <= std::stod(row["remaining_p10"]);
    };
    plainIn += inside(p);
    calibratedIn += inside(c);
    ASSERT_NEAR(std::stod(c["eur_p10"]) - std::stod(c["cum_to_date"]), std::stod(c["remaining_p10"]),
                1e-9 * std::stod(c["eur_p10"]));
  }
  const double plainCoverage = static_cast<double>(plainIn) / ranged;
  const double calibratedCoverage = static_cast<double>(calibratedIn) / ranged;
  std::printf("P90-P10 holds the next %d months: refits %.1f %%, calibrated %.1f %% of %d wells\n", kFutureMonths,
              100.0 * plainCoverage, 100.0 * calibratedCoverage, ranged);
  ASSERT_GE(ranged, kWells * 9 / 10);
  EXPECT_LT(plainCoverage, 0.65);
  EXPECT_GE(calibratedCoverage, 0.70);
  EXPECT_LE(calibratedCoverage, 0.90);
}

}  // namespace
}  // namespace declfit::report
