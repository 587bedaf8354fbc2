#include "declfit/programs/typecurve/typecurve_run.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "declfit/report/report_settings.h"

namespace declfit::typecurve_program {
namespace {

// A uniform double in (0, 1) and a standard normal draw, written out so the
// synthetic field is the same on every standard library.
double Uniform(std::mt19937_64& engine) { return (static_cast<double>(engine() >> 11) + 0.5) * 0x1p-53; }
double Normal(std::mt19937_64& engine) {
  const double u = Uniform(engine), v = Uniform(engine);
  return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

double Hyperbolic(double q0, double a, double b, double t) {
  return q0 * std::exp(-std::log1p(b * t / a) / b);
}

wells::Well MakeWell(const std::string& id, int months, double q0, double a, double b, double noise,
                     std::mt19937_64* engine) {
  wells::Well w;
  w.id = id;
  for (int k = 0; k < months; ++k) {
    w.time.push_back(k);
    const double e = engine != nullptr ? std::exp(noise * Normal(*engine)) : 1.0 + 0.02 * ((k * 7) % 5 - 2);
    w.rate.push_back(Hyperbolic(q0, a, b, k) * e);
  }
  return w;
}

TypeCurveOptions Options() {
  TypeCurveOptions o;
  o.wells.model = robust::ModelChoice::kHyperbolic;
  o.wells.prepare.unit = wells::TimeUnit::kMonths;
  o.wells.prepare.start = wells::StartRule::kFirst;
  o.wells.forecast.limit = 1.0;
  return o;
}

std::vector<std::uint64_t> Bits(const std::vector<typecurve::PeriodRates>& periods) {
  std::vector<std::uint64_t> bits;
  for (const auto& p : periods) {
    for (const double v : {p.p90, p.p50, p.p10}) bits.push_back(std::bit_cast<std::uint64_t>(v));
  }
  return bits;
}

// Through the program's whole path (preparation, fit, forecast, alignment):
// copies of one well give the type curve of the well alone, whose P90, P50
// and P10 are the well's rates, measured and then forecast; and the threads
// change nothing.
TEST(BuildTypeCurve, OfIdenticalWellsIsTheWell) {
  TypeCurveOptions o = Options();
  o.periods = 48;
  const wells::Well base = MakeWell("W", 30, 800.0, 9.0, 0.8, 0.0, nullptr);
  const TypeCurve one = BuildTypeCurve(o, {base}, {}, 1);
  ASSERT_EQ(one.wells, 1u);
  ASSERT_EQ(one.periods.size(), 48u);
  for (std::size_t k = 0; k < 30; ++k) {
    EXPECT_EQ(one.periods[k].p50, base.rate[k]) << k;
    EXPECT_EQ(one.periods[k].forecast, 0u);
  }
  EXPECT_EQ(one.periods[40].forecast, 1u);
  std::vector<wells::Well> copies;
  for (const char* id : {"W0", "W1", "W2", "W3", "W4", "W5"}) {
    copies.push_back(base);
    copies.back().id = id;
  }
  const TypeCurve six = BuildTypeCurve(o, std::vector<wells::Well>(copies), {}, 3);
  EXPECT_EQ(six.wells, 6u);
  EXPECT_EQ(Bits(one.periods), Bits(six.periods));
  EXPECT_EQ(six.periods[40].forecast, 6u);
  // The fitted P50 curve is the well's own fit.
  EXPECT_EQ(six.p50.fit.q0, one.p50.fit.q0);
  EXPECT_EQ(six.wellEur.p90, six.wellEur.p10);
}

// A type curve is a new well's forecast: its EUR, from period 0, ends at the
// maximum life when the limit lies beyond it (50 years, 600 months), and its
// reason says so; without a life, at the limit.
TEST(BuildTypeCurve, ItsEurEndsAtTheMaximumLifeAndSaysSo) {
  const wells::Well base = MakeWell("W", 30, 800.0, 9.0, 0.8, 0.0, nullptr);
  struct Case {
    const char* name;
    std::optional<double> maxLifeYears;
    bool note;
  } cases[] = {{"the default life", report::kDefaultMaxLifeYears, true}, {"no life", std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeCurveOptions o = Options();
    o.periods = 48;
    o.wells.forecast.limit = 1e-3;
    o.wells.forecast.maxLifeYears = c.maxLifeYears;
    const TypeCurve tc = BuildTypeCurve(o, {base}, {}, 1);
    const robust::FitResult& f = tc.p50.fit;
    ASSERT_EQ(f.status, robust::FitStatus::kOk) << f.reason;
    // The hyperbolic cumulative from 0 to t, in rate x days (30.4375 a month).
    const auto cumulative = [&](double t) {
      return f.q0 * f.a / (1.0 - f.b) * (1.0 - std::pow(1.0 + f.b * t / f.a, 1.0 - 1.0 / f.b)) * 30.4375;
    };
    const double tLimit = f.a / f.b * (std::pow(f.q0 / 1e-3, f.b) - 1.0);
    ASSERT_GT(tLimit, 600.0);
    const double expected = cumulative(c.maxLifeYears ? 600.0 : tLimit);
    EXPECT_NEAR(expected, tc.p50.eur, 1e-9 * expected);
    EXPECT_EQ(c.note, f.reason.find("forecast: it ends at its maximum life of 50 years") != std::string::npos)
        << f.reason;
  }
}

// A well whose times run to billions of periods (a column of seconds read
// as months) would make the type curve as long: it is left out with its
// reason, and the type curve is that of the other wells. With --periods the
// curve has that many periods, and such a well is behind them.
TEST(BuildTypeCurve, AWellOfTooManyPeriodsIsLeftOut) {
  TypeCurveOptions o = Options();
  const wells::Well normal = MakeWell("A", 30, 800.0, 9.0, 0.8, 0.0, nullptr);
  wells::Well seconds = MakeWell("B", 10, 900.0, 9.0, 0.8, 0.0, nullptr);
  for (double& t : seconds.time) t *= 4e8;
  const TypeCurve tc = BuildTypeCurve(o, {normal, seconds}, {}, 2);
  EXPECT_EQ(tc.wells, 1u);
  EXPECT_EQ(tc.periods.size(), 30u);
  ASSERT_EQ(tc.leftOut.size(), 1u);
  EXPECT_EQ(tc.leftOut[0],
            "B: its history spans 3.6e+09 months from its first fitted point, more than the 1000000 periods "
            "of a type curve (--periods N takes the first N of every well)");
  o.periods = 48;
  const TypeCurve first = BuildTypeCurve(o, {normal, seconds}, {}, 2);
  EXPECT_EQ(first.wells, 2u);
  EXPECT_TRUE(first.leftOut.empty());
  EXPECT_EQ(first.periods.size(), 48u);
}

// Normalised by a column, wells that are one well scaled by their own
// lateral length give the type curve of that well per unit length.
TEST(BuildTypeCurve, NormalisedWellsScaledByTheirColumnAreOneWell) {
  TypeCurveOptions o = Options();
  o.normalize = "lateral";
  std::unordered_map<std::string, std::string> lateral;
  std::vector<wells::Well> field;
  for (int i = 1; i <= 4; ++i) {
    std::string id = "W";
    id += std::to_string(i);
    field.push_back(MakeWell(id, 36, 1000.0 * i, 9.0, 0.8, 0.0, nullptr));
    lateral[field.back().id] = std::to_string(1000 * i);
  }
  field.push_back(MakeWell("no-value", 36, 1000.0, 9.0, 0.8, 0.0, nullptr));
  const TypeCurve tc = BuildTypeCurve(o, std::move(field), lateral, 2);
  EXPECT_EQ(tc.wells, 4u);
  ASSERT_EQ(tc.leftOut.size(), 1u);
  EXPECT_EQ(tc.leftOut[0], "no-value: no value to normalise by");
  const wells::Well unit = MakeWell("u", 36, 1.0, 9.0, 0.8, 0.0, nullptr);
  for (std::size_t k = 0; k < 36; ++k) {
    EXPECT_NEAR(tc.periods[k].p90, unit.rate[k], 1e-12 * unit.rate[k]) << k;
    EXPECT_NEAR(tc.periods[k].p10, unit.rate[k], 1e-12 * unit.rate[k]) << k;
  }
}

// A divisor so small that the rates per unit of it leave the
// range of a double leaves the well out with that reason, rather than
// putting infinite rates into the periods.
TEST(BuildTypeCurve, LeavesOutAWellWhoseDivisorTakesItsRatesOutOfRange) {
  TypeCurveOptions o = Options();
  o.normalize = "lateral";
  std::vector<wells::Well> field;
  const std::unordered_map<std::string, std::string> lateral{
      {"A", "1000"}, {"B", "1e-306"}, {"C", "4.9e-324"}};
  for (const char* id : {"A", "B", "C"}) field.push_back(MakeWell(id, 36, 1000.0, 9.0, 0.8, 0.0, nullptr));
  const TypeCurve tc = BuildTypeCurve(o, std::move(field), lateral, 1);
  EXPECT_EQ(tc.wells, 1u);
  EXPECT_EQ(tc.leftOut, (std::vector<std::string>{
                            "B: divided by its value to normalise by, 1e-306, its rates or EUR are beyond the "
                            "range of a double",
                            "C: divided by its value to normalise by, 5e-324, its rates or EUR are beyond the "
                            "range of a double"}));
  for (const typecurve::PeriodRates& p : tc.periods) {
    EXPECT_TRUE(std::isfinite(p.p10) && std::isfinite(p.mean));
  }
}

// Wells drawn from one known distribution: q0 log-normal (median 1000, log
// standard deviation 0.3), a = 10, b = 0.8, 5 % log-normal noise on each
// month, histories of 24 to 72 months. The rate at every period rises with
// q0, so the generating median curve is the curve of q0 = 1000. The type
// curve's P50 must lie within 5 % of it at every period, the late ones
// (where most wells are carried on by their fits) included; its mean within
// 5 % of the generating mean, q(t) x exp(0.3^2 / 2). The sample median of
// 1000 wells has a standard deviation of about 1.25 x 0.3 / sqrt(1000) =
// 1.2 %, so 5 % is about four of them (with 400 wells and 0.5 it was 3 %,
// and periods failed by chance). The largest deviation is printed.
TEST(BuildTypeCurve, OfWellsFromOneDistributionRecoversItsMedianCurve) {
  TypeCurveOptions o = Options();
  o.periods = 72;
  std::mt19937_64 engine(31337);
  std::vector<wells::Well> field;
  for (int i = 0; i < 1000; ++i) {
    const double q0 = 1000.0 * std::exp(0.3 * Normal(engine));
    const int months = 24 + static_cast<int>(Uniform(engine) * 49.0);
    std::string id = "W";
    id += std::to_string(i);
    field.push_back(MakeWell(id, months, q0, 10.0, 0.8, 0.05, &engine));
  }
  const TypeCurve tc = BuildTypeCurve(o, std::move(field), {}, 2);
  ASSERT_EQ(tc.wells, 1000u);
  double worst = 0.0;
  for (std::size_t k = 0; k < 72; ++k) {
    SCOPED_TRACE(k);
    const double median = Hyperbolic(1000.0, 10.0, 0.8, static_cast<double>(k));
    const double deviation = std::fabs(tc.periods[k].p50 / median - 1.0);
    worst = std::max(worst, deviation);
    EXPECT_LE(deviation, 0.05) << tc.periods[k].p50 << " vs " << median;
    EXPECT_NEAR(tc.periods[k].mean / (median * std::exp(0.045)), 1.0, 0.05);
    EXPECT_EQ(tc.periods[k].wells, 1000u);
  }
  std::printf("largest deviation of the P50 from the median curve: %.2f %%\n", 100.0 * worst);
  EXPECT_GT(tc.periods[60].forecast, 500u);  // most wells are carried on there
  ASSERT_EQ(tc.p50.fit.status, robust::FitStatus::kOk) << tc.p50.fit.reason;
  EXPECT_NEAR(tc.p50.fit.q0 / 1000.0, 1.0, 0.05);
}

}  // namespace
}  // namespace declfit::typecurve_program
