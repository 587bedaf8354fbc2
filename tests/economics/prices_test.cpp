// Prices through time: escalation against pow, its cap in both directions,
// differentials in their order, decks carried on and escalated once they
// end, their errors, and the average of twelve first-of-month prices.
#include "declfit/economics/prices.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "declfit/economics/monthly_growth.h"
#include "declfit/economics/terms.h"

namespace declfit::economics {
namespace {

using std::chrono::year;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double RelativeError(double expected, double actual) {
  return std::fabs(actual - expected) / std::fabs(expected);
}

TEST(Escalation, IsTheAnnualRateAppliedMonthly) {
  for (double percent : {-50.0, -3.0, 0.0, 2.5, 10.0, 100.0}) {
    for (int months : {0, 1, 6, 12, 13, 599}) {
      SCOPED_TRACE(::testing::Message() << percent << " % after " << months << " months");
      const double expected = std::pow(1.0 + percent / 100.0, months / 12.0);
      EXPECT_LE(RelativeError(expected, EscalationFactor(percent, months)), 1e-12);
      EXPECT_LE(RelativeError(80.0 * expected, Escalate(80.0, {percent, std::nullopt}, months)),
                1e-12);
    }
  }
  // A year of a 10 % escalation is 10 %, twelve monthly steps of 1.1^(1/12).
  EXPECT_LE(RelativeError(1.1, EscalationFactor(10.0, 12)), 1e-15);
}

// The factors month by month, one exponential per twelve months, stay
// within 3 + |k c| ulps of exp(k c) (the condition of exp in its rounded
// argument) however many months: a running product would drift by an ulp a
// month.
TEST(MonthlyGrowth, StaysWithinItsBoundOfEachExponential) {
  for (double c : {std::log1p(0.1) / 12.0, -std::log1p(0.15) / 12.0, 1e-6, -0.3, 0.0}) {
    SCOPED_TRACE(c);
    MonthlyGrowth growth(c);
    for (int k = 0; k < 12000; ++k) {
      const long double exact = std::exp(static_cast<long double>(k) * static_cast<long double>(c));
      const double value = growth.Next();
      if (exact < 1e-300L) break;
      ASSERT_LE(std::fabs(static_cast<long double>(value) - exact) / exact,
                (3.0L + std::fabs(k * c)) * std::numeric_limits<double>::epsilon())
          << "k = " << k;
    }
  }
}

TEST(Escalation, StopsAtItsCap) {
  // Rising: 100 at 10 % a year reaches 105 between months 6 and 7.
  const Escalation rising{10.0, 105.0};
  EXPECT_DOUBLE_EQ(Escalate(100.0, rising, 6), 100.0 * std::pow(1.1, 0.5));
  EXPECT_EQ(Escalate(100.0, rising, 7), 105.0);
  EXPECT_EQ(Escalate(100.0, rising, 120), 105.0);
  // Falling: the cap is a floor.
  const Escalation falling{-10.0, 95.0};
  EXPECT_DOUBLE_EQ(Escalate(100.0, falling, 5), 100.0 * std::pow(0.9, 5.0 / 12.0));
  EXPECT_EQ(Escalate(100.0, falling, 6), 95.0);
  // A base already beyond the cap in the escalation's direction keeps
  // escalating from where it is, never pulled back to the cap.
  EXPECT_DOUBLE_EQ(Escalate(110.0, rising, 12), 121.0);
  EXPECT_DOUBLE_EQ(Escalate(90.0, falling, 12), 81.0);
}

TEST(Differentials, ApplyInTheirOrder) {
  const std::vector<Differential> dollarsFirst{{DifferentialKind::kPerUnit, -5.0},
                                               {DifferentialKind::kPercent, -10.0}};
  const std::vector<Differential> percentFirst{{DifferentialKind::kPercent, -10.0},
                                               {DifferentialKind::kPerUnit, -5.0}};
  EXPECT_EQ(ApplyDifferentials(80.0, dollarsFirst), 67.5);  // (80 - 5) * 0.9
  EXPECT_EQ(ApplyDifferentials(80.0, percentFirst), 67.0);  // 80 * 0.9 - 5
  EXPECT_EQ(ApplyDifferentials(80.0, {}), 80.0);
  // A differential can take a price below zero.
  EXPECT_EQ(ApplyDifferentials(1.5, std::vector<Differential>{{DifferentialKind::kPerUnit, -2.0}}),
            -0.5);
}

std::vector<EconomicMonth> Months(std::chrono::year_month_day asOf, std::size_t count) {
  return EconomicMonths(asOf, count).value();
}

TEST(MonthlyPrices, FlatPriceEscalatesFromMonthOne) {
  ProductPrice price;
  price.flat = 60.0;
  price.escalation = {5.0, std::nullopt};
  price.differentials = {{DifferentialKind::kPerUnit, -2.0}};
  const std::vector<double> prices = MonthlyPrices(price, Months(year{2024} / 1 / 15, 25)).value();
  ASSERT_EQ(prices.size(), 25u);
  for (std::size_t i = 0; i < prices.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_LE(RelativeError(60.0 * std::pow(1.05, i / 12.0) - 2.0, prices[i]), 1e-12);
  }
  EXPECT_EQ(prices[0], 58.0);
}

// Each month takes the deck's last price dated on or before its first day;
// the escalation starts with the first month of the last price.
TEST(MonthlyPrices, DeckIsCarriedOnAndEscalatedAfterItsEnd) {
  ProductPrice price;
  price.flat = 1000.0;  // unused with a deck
  price.deck = {
      {year{2024} / 1 / 1, 70.0}, {year{2024} / 3 / 1, 75.0}, {year{2024} / 6 / 15, 80.0}};
  price.escalation = {10.0, std::nullopt};
  price.differentials = {{DifferentialKind::kPercent, 10.0}};
  // Months start 01-15, 02-01, 03-01, 04-01, 05-01, 06-01, 07-01, 08-01, ...
  const std::vector<double> prices = MonthlyPrices(price, Months(year{2024} / 1 / 15, 20)).value();
  const double before[] = {70.0, 70.0, 75.0, 75.0, 75.0, 75.0};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(prices[i], before[i] * 1.1) << i + 1;
  for (std::size_t i = 6; i < prices.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_LE(RelativeError(80.0 * std::pow(1.1, (i - 6) / 12.0) * 1.1, prices[i]), 1e-12);
  }
  // A deck of one price dated before the as-of date is a flat price.
  price.deck = {{year{2020} / 1 / 1, 80.0}};
  const std::vector<double> one = MonthlyPrices(price, Months(year{2024} / 1 / 15, 13)).value();
  EXPECT_LE(RelativeError(80.0 * 1.1 * 1.1, one[12]), 1e-12);
}

TEST(MonthlyPrices, DeckMustCoverTheFirstMonth) {
  ProductPrice price;
  price.deck = {{year{2024} / 2 / 1, 70.0}};
  const Result<std::vector<double>> prices = MonthlyPrices(price, Months(year{2024} / 1 / 15, 3));
  ASSERT_FALSE(prices.ok());
  EXPECT_EQ(prices.error(), EconomicsError::kMissingPriceMonth);
  // A deck dated on the as-of date itself covers it.
  EXPECT_TRUE(MonthlyPrices(price, Months(year{2024} / 2 / 1, 3)).ok());
}

TEST(CheckPrice, NamesEachFault) {
  struct Case {
    const char* name;
    ProductPrice price;
    std::optional<EconomicsError> error;
  };
  const auto deck = [](std::vector<DatedPrice> d) {
    ProductPrice p;
    p.deck = std::move(d);
    return p;
  };
  const auto withEscalation = [](Escalation e) {
    ProductPrice p;
    p.escalation = e;
    return p;
  };
  ProductPrice negative;
  negative.flat = -3.5;
  ProductPrice nanFlat;
  nanFlat.flat = kNaN;
  ProductPrice badDifferential;
  badDifferential.differentials = {{DifferentialKind::kPercent, kInf}};
  const Case cases[] = {
      {"negative flat price", negative, std::nullopt},
      {"NaN flat price", nanFlat, EconomicsError::kInvalidPrice},
      {"infinite deck price", deck({{year{2024} / 1 / 1, kInf}}), EconomicsError::kInvalidPrice},
      {"deck dates repeated", deck({{year{2024} / 1 / 1, 1.0}, {year{2024} / 1 / 1, 2.0}}),
       EconomicsError::kInvalidPriceDeck},
      {"deck dates decreasing", deck({{year{2024} / 2 / 1, 1.0}, {year{2024} / 1 / 1, 2.0}}),
       EconomicsError::kInvalidPriceDeck},
      {"deck date invalid", deck({{year{2023} / 2 / 29, 1.0}}), EconomicsError::kInvalidPriceDeck},
      {"escalation -100 %", withEscalation({-100.0, std::nullopt}),
       EconomicsError::kInvalidEscalation},
      {"escalation NaN", withEscalation({kNaN, std::nullopt}), EconomicsError::kInvalidEscalation},
      {"cap infinite", withEscalation({3.0, kInf}), EconomicsError::kInvalidEscalation},
      {"differential infinite", badDifferential, EconomicsError::kInvalidDifferential},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckPrice(c.price), c.error);
  }
}

TEST(AverageOfTwelvePrices, IsTheUnweightedMean) {
  const std::array<double, 12> prices{71.5,  74.25, 80.0,  76.0, 72.0, 69.5,
                                      75.75, 78.0,  81.25, 79.0, 73.0, 70.0};
  double sum = 0.0;
  for (double p : prices) sum += p;
  EXPECT_EQ(AverageOfTwelvePrices(prices).value(), sum / 12.0);
  EXPECT_EQ(AverageOfTwelvePrices(std::span(prices).first(11)).error(),
            EconomicsError::kNotTwelvePrices);
  std::array<double, 12> withNaN = prices;
  withNaN[4] = kNaN;
  EXPECT_EQ(AverageOfTwelvePrices(withNaN).error(), EconomicsError::kNotTwelvePrices);
}

// The averaged terms: flat prices at the averages, no deck, no escalation
// of prices or costs; the rest kept.
TEST(WithAveragePrices, HoldsPricesFlatAndCostsUnescalated) {
  EconomicTerms terms;
  terms.oil.price.deck = {{year{2024} / 1 / 1, 70.0}};
  terms.oil.price.escalation = {3.0, 90.0};
  terms.oil.price.differentials = {{DifferentialKind::kPerUnit, -4.0}};
  terms.gas.price.flat = 3.0;
  terms.gas.price.escalation = {2.0, std::nullopt};
  terms.fixedPerMonth = {1500.0, {3.0, std::nullopt}};
  terms.perWaterUnit = {1.25, {4.0, 2.0}};
  terms.workingInterest = 0.75;
  terms.abandonment = 50000.0;
  std::array<double, 12> oil{}, gas{};
  oil.fill(72.0);
  oil[11] = 84.0;  // mean 73
  gas.fill(2.5);
  const EconomicTerms averaged = WithAveragePrices(terms, oil, gas).value();
  EXPECT_EQ(averaged.oil.price.flat, 73.0);
  EXPECT_TRUE(averaged.oil.price.deck.empty());
  EXPECT_EQ(averaged.oil.price.escalation.percentPerYear, 0.0);
  EXPECT_FALSE(averaged.oil.price.escalation.cap);
  EXPECT_EQ(averaged.oil.price.differentials.size(), 1u);
  EXPECT_EQ(averaged.gas.price.flat, 2.5);
  EXPECT_EQ(averaged.gas.price.escalation.percentPerYear, 0.0);
  for (const OperatingCost* cost : {&averaged.fixedPerMonth, &averaged.perOilUnit,
                                    &averaged.perGasUnit, &averaged.perWaterUnit}) {
    EXPECT_EQ(cost->escalation.percentPerYear, 0.0);
  }
  EXPECT_EQ(averaged.fixedPerMonth.amount, 1500.0);
  EXPECT_EQ(averaged.perWaterUnit.amount, 1.25);
  EXPECT_EQ(averaged.workingInterest, 0.75);
  EXPECT_EQ(averaged.abandonment, 50000.0);
  EXPECT_EQ(WithAveragePrices(terms, oil, std::span(gas).first(3)).error(),
            EconomicsError::kNotTwelvePrices);
}

}  // namespace
}  // namespace declfit::economics
