// Decline-rate conventions: hand values, round trips, the agreement of the
// secant convention with the curves it describes, names and domains.
#include "declfit/forecast/decline_rates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "declfit/forecast/arps.h"
#include "forecast/reference_curve.h"
#include "support/bits.h"

namespace declfit::forecast {
namespace {

using testing::UlpsFrom;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr DeclineConvention kNominal = DeclineConvention::kNominal;
constexpr DeclineConvention kTangent = DeclineConvention::kTangentEffective;
constexpr DeclineConvention kSecant = DeclineConvention::kSecantEffective;

// Values worked by hand (exact fractions, or e and ln written to 21 digits).
TEST(DeclineRates, HandValues) {
  struct Case {
    std::string name;
    DeclineConvention convention;
    double nominal, b, period;
    long double expected;
  };
  const Case cases[] = {
      {"nominal 1/yr is tangent 1 - 1/e", kTangent, 1.0, 0.0, 1.0, 0.632120558828557678404L},
      {"nominal 0.1/month over a year", kTangent, 0.1, 0.0, 12.0, 0.698805788087797903355L},
      {"nominal over a year", kNominal, 0.1, 0.0, 12.0, 1.2L},
      {"secant b=0 is tangent", kSecant, 1.0, 0.0, 1.0, 0.632120558828557678404L},
      {"secant b=0.5: 1 - 1.5^-2 = 5/9", kSecant, 1.0, 0.5, 1.0, 5.0L / 9.0L},
      {"secant b=1: DT / (1 + DT)", kSecant, 1.0, 1.0, 1.0, 0.5L},
      {"secant b=2: 1 - 4^-1/2", kSecant, 1.5, 2.0, 1.0, 0.5L},
      {"secant b=1.5: 1 - 8^-2/3", kSecant, 14.0 / 3.0, 1.5, 1.0, 0.75L},
      {"secant b=1.5 per month over a year", kSecant, 14.0 / 36.0, 1.5, 12.0, 0.75L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double decline = DeclineOverPeriod(c.convention, c.nominal, c.b, c.period);
    EXPECT_LE(UlpsFrom(c.expected, decline), 2.0) << decline;
    EXPECT_LE(UlpsFrom(c.nominal,
                       NominalFromDeclineOverPeriod(c.convention, decline, c.b, c.period)),
              4.0);
  }
  // From an effective decline back to the nominal one: ln 4 and 14/3.
  EXPECT_LE(UlpsFrom(1.38629436111989061883L, NominalFromTangentEffective(0.75, 1.0)), 1.0);
  EXPECT_LE(UlpsFrom(14.0L / 3.0L, NominalFromSecantEffective(0.75, 1.5, 1.0)), 2.0);
}

// The conventions differ as they should: for one nominal decline the secant
// fraction is below the tangent one (a hyperbolic decline slows down), and
// the nominal declines behind one large effective decline differ about 3x
// between the two at b = 1.5.
TEST(DeclineRates, ConventionsDiffer) {
  for (const double nominal : {0.01, 0.3, 1.0, 10.0}) {
    SCOPED_TRACE(nominal);
    EXPECT_LT(SecantEffectiveFromNominal(nominal, 0.5, 1.0),
              TangentEffectiveFromNominal(nominal, 1.0));
    EXPECT_LT(SecantEffectiveFromNominal(nominal, 1.5, 1.0),
              SecantEffectiveFromNominal(nominal, 0.5, 1.0));
  }
  // De = 0.7: tangent -ln 0.3 = 1.204, secant (0.3^-1.5 - 1) / 1.5 = 3.391.
  const double tangent = NominalFromTangentEffective(0.7, 1.0);
  const double secant = NominalFromSecantEffective(0.7, 1.5, 1.0);
  EXPECT_LE(UlpsFrom(1.20397280432593599262L, tangent), 2.0);
  EXPECT_LE(UlpsFrom(3.39053746300123047005L, secant), 4.0);
  EXPECT_NEAR(2.816, secant / tangent, 1e-3);
}

// The secant-effective decline over T is the fraction of the rate that the
// hyperbolic curve with that initial decline loses over T.
TEST(DeclineRates, SecantIsTheLossOfTheCurve) {
  for (const double b : {0.0, 0.3, 1.0, 1.8}) {
    for (const double a : {0.8, 8.0}) {
      SCOPED_TRACE("b = " + std::to_string(b) + ", a = " + std::to_string(a));
      const ForecastCurve curve = MakeForecastCurve({1.0, a, b}).value();
      for (const double period : {1.0, 12.0}) {
        const double loss = 1.0 - Rate(curve, period);
        EXPECT_NEAR(loss, SecantEffectiveFromNominal(1.0 / a, b, period), 4e-16);
        // And a tangent-effective decline is the loss at a constant decline.
        if (b == 0.0) {
          EXPECT_NEAR(loss, TangentEffectiveFromNominal(1.0 / a, period), 4e-16);
        }
      }
    }
  }
}

TEST(DeclineRates, RoundTrips) {
  for (const DeclineConvention convention : {kNominal, kTangent, kSecant}) {
    for (const double b : {0.0, 1e-40, 1e-12, 0.3, 1.0, 1.5, 2.0}) {
      for (const double nominal : {0.0, 1e-12, 0.01, 0.3, 1.0}) {
        for (const double period : {1.0, 12.0, 365.25}) {
          SCOPED_TRACE(std::string(DeclineConventionName(convention)) + " b = " +
                       std::to_string(b) + " D = " + std::to_string(nominal) +
                       " T = " + std::to_string(period));
          const double decline = DeclineOverPeriod(convention, nominal, b, period);
          const double back = NominalFromDeclineOverPeriod(convention, decline, b, period);
          // Near De = 1 the inverse magnifies the rounding of De by 1 / (1 - De).
          const double lost = convention == kNominal ? 0.0 : decline;
          if (lost == 1.0) continue;
          EXPECT_NEAR(nominal, back, 4e-16 * nominal / (1.0 - lost));
        }
      }
    }
  }
}

// b below kExponentialB is the tangent convention to the bit, b = 0 included;
// just above it the secant forms take over without a step.
TEST(DeclineRates, SecantAtSmallB) {
  for (const double nominal : {1e-6, 0.3, 3.0}) {
    SCOPED_TRACE(nominal);
    const double tangent = TangentEffectiveFromNominal(nominal, 12.0);
    for (const double b : {0.0, 5e-324, 1e-300, 0.5 * kExponentialB}) {
      EXPECT_SAME_BITS(tangent, SecantEffectiveFromNominal(nominal, b, 12.0));
      EXPECT_SAME_BITS(NominalFromTangentEffective(0.4, 12.0),
                       NominalFromSecantEffective(0.4, b, 12.0));
    }
    EXPECT_LE(UlpsFrom(tangent, SecantEffectiveFromNominal(nominal, 2.0 * kExponentialB, 12.0)),
              2.0);
    EXPECT_LE(UlpsFrom(NominalFromTangentEffective(0.4, 12.0),
                       NominalFromSecantEffective(0.4, 2.0 * kExponentialB, 12.0)),
              2.0);
  }
}

TEST(DeclineRates, EndsOfTheDomain) {
  EXPECT_SAME_BITS(0.0, TangentEffectiveFromNominal(0.0, 1.0));
  EXPECT_SAME_BITS(1.0, TangentEffectiveFromNominal(kInf, 1.0));
  EXPECT_SAME_BITS(1.0, SecantEffectiveFromNominal(kInf, 1.5, 1.0));
  EXPECT_SAME_BITS(kInf, NominalFromTangentEffective(1.0, 1.0));
  EXPECT_SAME_BITS(kInf, NominalFromSecantEffective(1.0, 0.5, 1.0));
  EXPECT_SAME_BITS(0.0, NominalFromSecantEffective(0.0, 0.5, 1.0));
}

TEST(DeclineRates, OutsideTheDomainIsNaN) {
  struct Case {
    std::string name;
    DeclineConvention convention;
    double value, b, period;
  };
  const Case cases[] = {
      {"negative nominal", kTangent, -0.1, 0.0, 1.0},
      {"NaN nominal", kSecant, kNaN, 0.5, 1.0},
      {"zero period", kTangent, 0.1, 0.0, 0.0},
      {"negative period", kNominal, 0.1, 0.0, -1.0},
      {"infinite period", kSecant, 0.1, 0.5, kInf},
      {"NaN period", kNominal, 0.1, 0.0, kNaN},
      {"negative b", kSecant, 0.1, -0.5, 1.0},
      {"infinite b", kSecant, 0.1, kInf, 1.0},
      {"NaN b", kSecant, 0.1, kNaN, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(std::isnan(DeclineOverPeriod(c.convention, c.value, c.b, c.period)));
    EXPECT_TRUE(std::isnan(NominalFromDeclineOverPeriod(c.convention, c.value, c.b, c.period)));
  }
  for (const double effective : {-0.1, 1.5, kNaN}) {
    SCOPED_TRACE(effective);
    EXPECT_TRUE(std::isnan(NominalFromTangentEffective(effective, 1.0)));
    EXPECT_TRUE(std::isnan(NominalFromSecantEffective(effective, 0.5, 1.0)));
    EXPECT_TRUE(std::isnan(NominalFromSecantEffective(effective, 0.0, 1.0)));
  }
}

TEST(DeclineRates, ConventionNames) {
  for (const DeclineConvention convention : {kNominal, kTangent, kSecant}) {
    EXPECT_EQ(convention, DeclineConventionFromName(DeclineConventionName(convention)));
  }
  EXPECT_EQ("nominal", DeclineConventionName(kNominal));
  EXPECT_EQ("tangent_effective", DeclineConventionName(kTangent));
  EXPECT_EQ("secant_effective", DeclineConventionName(kSecant));
  EXPECT_FALSE(DeclineConventionFromName("secant"));
  EXPECT_FALSE(DeclineConventionFromName(""));
}

}  // namespace
}  // namespace declfit::forecast
