// What a cash flow is worth, against closed forms computed here on their
// own: an exponential well over calendar months (volumes, limit and PV),
// geometric volumes under each compounding and timing (limit month and PV
// as geometric series), the rate of return, payout, discounted payout and
// profitability index of a new well, half interests, and the discounted
// columns of the table.
#include "declfit/economics/summary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "declfit/economics/calendar_months.h"
#include "declfit/forecast/arps.h"
#include "support/bits.h"

namespace declfit::economics {
namespace {

using std::chrono::year;
using std::chrono::year_month_day;

double RelativeError(double expected, double actual) {
  return std::fabs(actual - expected) / std::fabs(expected);
}

CashFlow Compute(year_month_day asOf, const WellVolumes& volumes, const EconomicTerms& terms,
                 const LimitSettings& limit = {}) {
  Result<CashFlow> flow = ComputeCashFlow(asOf, volumes, terms, limit);
  if (!flow) {
    ADD_FAILURE() << ErrorMessage(flow.error());
    return {};
  }
  return std::move(flow).value();
}

EconomicSummary Summary(const CashFlow& flow, const Discounting& discounting = {}) {
  Result<EconomicSummary> s = Summarize(flow, discounting);
  if (!s) {
    ADD_FAILURE() << ErrorMessage(s.error());
    return {};
  }
  return std::move(s).value();
}

int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

// q(t) = 100 exp(-t / 100) bbl/day from 2024-01-15, oil at 50 with NRI 0.8
// and a fixed cost of 3000 a month. Month m's volume is 100 * 100 *
// (exp(-t1 / 100) - exp(-t2 / 100)) over its days, its NOI 40 V - 3000 *
// length (month 1: 17/31 of the cost); the volumes fall by a quarter a
// month, more than the months' lengths vary, so the NOI falls and the limit
// is its last positive month. PV10 = sum NOI_m 1.1^(-t_m / 12), t_m =
// 17/31 + m - 1.
TEST(Summary, ExponentialWellOverCalendarMonths) {
  const year_month_day asOf = year{2024} / 1 / 15;
  const forecast::ForecastCurve curve = forecast::MakeForecastCurve({100.0, 100.0, 0.0}).value();
  const std::vector<EconomicMonth> months = EconomicMonths(asOf, 600).value();
  WellVolumes volumes;
  volumes.oil = MonthlyVolumesFromIntervals(
      months, [&](double t1, double t2) { return forecast::Volume(curve, t1, t2); });
  EconomicTerms terms;
  terms.netRevenueInterest = 0.8;
  terms.oil.price.flat = 50.0;
  terms.fixedPerMonth.amount = 3000.0;
  const EconomicSummary s = Summary(Compute(asOf, volumes, terms), {{10.0, 0.0}, {}, {}});

  std::size_t limit = 0;
  double pv10 = 0.0, ncf = 0.0, gross = 0.0;
  double t1 = 0.0;
  for (int m = 1; m <= 600; ++m) {
    const int y = 2024 + (m - 1) / 12, month = 1 + (m - 1) % 12;
    const double days = m == 1 ? 17.0 : DaysIn(y, month);
    const double t2 = t1 + days;
    const double v = 1e4 * (std::exp(-t1 / 100.0) - std::exp(-t2 / 100.0));
    const double length = m == 1 ? 17.0 / 31.0 : 1.0;
    const double noi = 40.0 * v - 3000.0 * length;
    if (noi <= 0.0) break;
    limit = m;
    gross += v;
    ncf += noi;
    pv10 += noi * std::pow(1.1, -(17.0 / 31.0 + (m - 1)) / 12.0);
    t1 = t2;
  }
  ASSERT_GT(limit, 6u);
  EXPECT_EQ(s.limitMonth, limit);
  EXPECT_EQ(s.limitDate, EndOfMonths(asOf, limit));
  EXPECT_LE(RelativeError(gross, s.grossOil), 1e-12);
  EXPECT_LE(RelativeError(0.8 * gross, s.netOil), 1e-12);
  EXPECT_LE(RelativeError(ncf, s.ncf), 1e-12);
  ASSERT_EQ(s.pv.size(), 2u);
  EXPECT_LE(RelativeError(pv10, s.pv[0]), 1e-12);
  EXPECT_LE(RelativeError(ncf, s.pv[1]), 1e-12);  // PV0 is the NCF
}

// A hyperbolic well with b = 0.5 (q0 = 500 bbl/day, a = 100 days):
// Np(t) = 2 a q0 t / (2 a + t), so month m's volume is the rational
// 4 a^2 q0 d / ((2 a + t1) (2 a + t2)) of its days [t1, t2), and the gross
// economic reserves are Np at the limit's day. The NOI 50 V - 30000 rises
// and falls with the months' lengths late in life, so the limit (greatest
// cumulative NOI) is found here by its definition.
TEST(Summary, HyperbolicHalfWellHasRationalVolumesAndReserves) {
  const double q0 = 500.0, a = 100.0;
  const year_month_day asOf = year{2023} / 1 / 1;
  const forecast::ForecastCurve curve = forecast::MakeForecastCurve({q0, a, 0.5}).value();
  const std::vector<EconomicMonth> months = EconomicMonths(asOf, 600).value();
  WellVolumes volumes;
  volumes.oil = MonthlyVolumesFromIntervals(
      months, [&](double t1, double t2) { return forecast::Volume(curve, t1, t2); });
  EconomicTerms terms;
  terms.oil.price.flat = 50.0;
  terms.fixedPerMonth.amount = 30000.0;
  const EconomicSummary s = Summary(Compute(asOf, volumes, terms));

  std::size_t limit = 0;
  double cumulative = 0.0, best = 0.0, tLimit = 0.0, t1 = 0.0;
  for (int m = 1; m <= 600; ++m) {
    const double t2 = t1 + DaysIn(2023 + (m - 1) / 12, 1 + (m - 1) % 12);
    cumulative +=
        50.0 * (4.0 * a * a * q0 * (t2 - t1) / ((2.0 * a + t1) * (2.0 * a + t2))) - 30000.0;
    if (cumulative > best) {
      best = cumulative;
      limit = m;
      tLimit = t2;
    }
    t1 = t2;
  }
  ASSERT_GT(limit, 12u);
  EXPECT_EQ(s.limitMonth, limit);
  const double reserves = 2.0 * a * q0 * tLimit / (2.0 * a + tLimit);
  EXPECT_LE(RelativeError(reserves, s.grossOil), 1e-12);
  EXPECT_LE(RelativeError(50.0 * reserves, s.revenue), 1e-12);
  EXPECT_LE(RelativeError(best, s.noi), 1e-12);
}

// Volumes V1 g^(m-1) from a first of month, price P, fixed cost F: NOI_m =
// P V1 g^(m-1) - F is positive for m < 1 + ln(F / (P V1)) / ln g, so the
// limit is L = floor of that; with v the monthly discount factor and
// t_m = m (end) or m - 1/2 (mid),
//   PV = P V1 v^(t_1) (1 - (g v)^L) / (1 - g v) - F v^(t_1) (1 - v^L) / (1 - v).
TEST(Summary, GeometricVolumesHaveClosedFormLimitAndPresentValue) {
  const double v1 = 10000.0, g = 0.95, price = 40.0, fixed = 20000.0;
  WellVolumes volumes;
  for (int m = 0; m < 600; ++m) volumes.oil.push_back(v1 * std::pow(g, m));
  EconomicTerms terms;
  terms.oil.price.flat = price;
  terms.fixedPerMonth.amount = fixed;
  const CashFlow flow = Compute(year{2023} / 7 / 1, volumes, terms);
  const std::size_t limit =
      static_cast<std::size_t>(std::floor(1.0 + std::log(fixed / (price * v1)) / std::log(g)));
  ASSERT_EQ(limit, 59u);
  ASSERT_EQ(flow.LimitMonth(), limit);

  struct Case {
    const char* name;
    Compounding compounding;
    double (*monthlyFactor)(double r);
  };
  const Case cases[] = {
      {"effective annual", Compounding::kEffectiveAnnual,
       [](double r) { return std::pow(1.0 + r, -1.0 / 12.0); }},
      {"nominal monthly", Compounding::kNominalMonthly,
       [](double r) { return 1.0 / (1.0 + r / 12.0); }},
      {"continuous", Compounding::kContinuous, [](double r) { return std::exp(-r / 12.0); }},
  };
  const double L = static_cast<double>(limit);
  for (const Case& c : cases) {
    for (DiscountTiming timing : {DiscountTiming::kEndOfMonth, DiscountTiming::kMidMonth}) {
      SCOPED_TRACE(::testing::Message()
                   << c.name
                   << (timing == DiscountTiming::kMidMonth ? " mid-month" : " end-month"));
      const EconomicSummary s = Summary(flow, {{10.0, 15.0, 25.0}, c.compounding, timing});
      ASSERT_EQ(s.pv.size(), 3u);
      const double rates[] = {0.10, 0.15, 0.25};
      for (int k = 0; k < 3; ++k) {
        const double v = c.monthlyFactor(rates[k]);
        const double first = timing == DiscountTiming::kEndOfMonth ? v : std::sqrt(v);
        const double pv = price * v1 * first * (1.0 - std::pow(g * v, L)) / (1.0 - g * v) -
                          fixed * first * (1.0 - std::pow(v, L)) / (1.0 - v);
        EXPECT_LE(RelativeError(pv, s.pv[k]), 1e-9) << rates[k];
      }
    }
  }
  // The three compoundings and the two timings give six different PVs.
  std::vector<double> pvs;
  for (const Case& c : cases) {
    for (DiscountTiming timing : {DiscountTiming::kEndOfMonth, DiscountTiming::kMidMonth}) {
      pvs.push_back(Summary(flow, {{10.0}, c.compounding, timing}).pv[0]);
    }
  }
  for (std::size_t i = 0; i < pvs.size(); ++i) {
    for (std::size_t j = i + 1; j < pvs.size(); ++j)
      EXPECT_GT(std::fabs(pvs[i] - pvs[j]), 1e-6 * pvs[i]);
  }
}

// A new well: capital K on the as-of date, then NOI A a month for 36 months
// (the volumes stop, the fixed cost does not). With K = A (1 - 1.02^-36) /
// 0.02 the rate of return is 2 % a month, 1.02^12 - 1 a year; mid-month K
// is that times 1.02^(1/2). The cumulative NCF -K + m A reaches 0 at K / A
// months. Discounted at 10 % a year, the cumulative -K + A sum v^(t_k) is
// found here month by month and interpolated the same way.
TEST(Summary, NewWellRateOfReturnPayoutAndProfitabilityIndex) {
  const double a = 50000.0;
  const double annuity = (1.0 - std::pow(1.02, -36.0)) / 0.02;
  for (DiscountTiming timing : {DiscountTiming::kEndOfMonth, DiscountTiming::kMidMonth}) {
    const bool mid = timing == DiscountTiming::kMidMonth;
    SCOPED_TRACE(mid ? "mid-month" : "end-month");
    const double k = a * annuity * (mid ? std::sqrt(1.02) : 1.0);
    EconomicTerms terms;
    terms.oil.price.flat = 60.0;
    terms.fixedPerMonth.amount = 10000.0;  // 1000 bbl at 60 less 10000: A = 50000
    terms.capital = {{year{2026} / 1 / 1, k}};
    WellVolumes volumes{std::vector<double>(36, 1000.0), {}, {}};
    volumes.oil.resize(60, 0.0);
    const CashFlow flow = Compute(year{2026} / 1 / 1, volumes, terms);
    ASSERT_EQ(flow.LimitMonth(), 36u);
    EXPECT_EQ(flow.capitalAtAsOf, k);
    const EconomicSummary s = Summary(flow, {{10.0}, Compounding::kEffectiveAnnual, timing});

    ASSERT_TRUE(s.irr.percentPerYear) << ReasonMessage(s.irr.reason);
    EXPECT_LE(RelativeError(100.0 * (std::pow(1.02, 12.0) - 1.0), *s.irr.percentPerYear), 1e-9);

    ASSERT_TRUE(s.payout);
    EXPECT_EQ(s.payout->month, static_cast<std::size_t>(std::ceil(k / a)));
    EXPECT_LE(RelativeError(k / a, s.payout->months), 1e-12);

    double cumulative = -k, pvNoi = 0.0;
    std::optional<double> discountedPayout;
    std::size_t discountedMonth = 0;
    for (int m = 1; m <= 36; ++m) {
      const double factor = std::pow(1.1, -(mid ? m - 0.5 : m) / 12.0);
      const double next = cumulative + a * factor;
      if (!discountedPayout && next >= 0.0) {
        discountedPayout = (m - 1) + -cumulative / (next - cumulative);
        discountedMonth = m;
      }
      cumulative = next;
      pvNoi += a * factor;
    }
    ASSERT_TRUE(s.discountedPayout);
    ASSERT_TRUE(discountedPayout);
    EXPECT_EQ(s.discountedPayout->month, discountedMonth);
    EXPECT_LE(RelativeError(*discountedPayout, s.discountedPayout->months), 1e-9);
    EXPECT_LE(RelativeError(cumulative, s.pv[0]), 1e-9);
    ASSERT_TRUE(s.profitabilityIndex);
    EXPECT_LE(RelativeError(pvNoi / k, *s.profitabilityIndex), 1e-9);
    EXPECT_LE(RelativeError(36.0 * a, s.noi), 1e-12);
    EXPECT_EQ(s.capital, k);
    EXPECT_LE(RelativeError(36.0 * a - k, s.ncf), 1e-12);
  }
}

// Capital dated inside month 1 but after the as-of date is discounted with
// month 1; on the as-of date it is not.
TEST(Summary, OnlyCapitalOnTheAsOfDateIsUndiscounted) {
  EconomicTerms terms;
  terms.oil.price.flat = 10.0;
  const WellVolumes volumes{std::vector<double>(12, 1000.0), {}, {}};
  terms.capital = {{year{2024} / 1 / 1, 5000.0}};
  const EconomicSummary onDate = Summary(Compute(year{2024} / 1 / 1, volumes, terms));
  terms.capital = {{year{2024} / 1 / 10, 5000.0}};
  const EconomicSummary later = Summary(Compute(year{2024} / 1 / 1, volumes, terms));
  EXPECT_LE(RelativeError(5000.0 * (1.0 - std::pow(1.1, -1.0 / 12.0)), later.pv[0] - onDate.pv[0]),
            1e-9);
  // A month-1 capital after the as-of date pays out within month 1 from a
  // cumulative of 0: at 0.
  ASSERT_TRUE(later.payout);
  EXPECT_EQ(later.payout->month, 1u);
  EXPECT_EQ(later.payout->months, 0.0);
  ASSERT_TRUE(onDate.payout);
  EXPECT_LE(RelativeError(0.5, onDate.payout->months), 1e-15);
}

TEST(Summary, PayoutAndIndexWhenThereIsNothingToPayOut) {
  EconomicTerms terms;
  terms.oil.price.flat = 10.0;
  const WellVolumes volumes{std::vector<double>(12, 1000.0), {}, {}};
  const EconomicSummary s = Summary(Compute(year{2024} / 1 / 1, volumes, terms));
  ASSERT_TRUE(s.payout);
  EXPECT_EQ(s.payout->month, 1u);
  EXPECT_EQ(s.payout->months, 0.0);
  EXPECT_FALSE(s.profitabilityIndex);
  EXPECT_FALSE(s.irr.percentPerYear);
  EXPECT_EQ(s.irr.reason, NoRateOfReturn::kNoSignChange);
  // A first month with nothing in it (shut in, no cost) has paid out too.
  const EconomicSummary shutIn =
      Summary(Compute(year{2024} / 1 / 1, {{0.0, 1000.0, 1000.0}, {}, {}}, terms));
  ASSERT_TRUE(shutIn.payout);
  EXPECT_EQ(shutIn.payout->month, 1u);
  EXPECT_SAME_BITS(0.0, shutIn.payout->months);
  // Capital the income never repays: no payout.
  terms.capital = {{year{2024} / 1 / 1, 1e6}};
  const EconomicSummary never = Summary(Compute(year{2024} / 1 / 1, volumes, terms));
  EXPECT_FALSE(never.payout);
  EXPECT_FALSE(never.discountedPayout);
  // No rate: no PV, no discounted payout, no index.
  const EconomicSummary noRate = Summary(Compute(year{2024} / 1 / 1, volumes, terms), {{}, {}, {}});
  EXPECT_TRUE(noRate.pv.empty());
  EXPECT_FALSE(noRate.discountedPayout);
  EXPECT_FALSE(noRate.profitabilityIndex);
}

// Half of both interests: money half to the bit; the limit, the rate of
// return, both payouts and the index the same bits.
TEST(Summary, HalfTheInterestsKeepLimitRateOfReturnAndPayout) {
  EconomicTerms full;
  full.workingInterest = 0.875;
  full.netRevenueInterest = 0.703125;
  full.oil.price.flat = 72.0;
  full.oil.severancePercent = 4.6;
  full.gas.price.flat = 2.8;
  full.adValoremPercent = 2.0;
  full.fixedPerMonth = {9000.0, {3.0, std::nullopt}};
  full.perOilUnit.amount = 3.0;
  full.capital = {{year{2025} / 2 / 14, 6.5e6}, {year{2025} / 8 / 1, 4e5}};
  full.abandonment = 25000.0;
  EconomicTerms half = full;
  half.workingInterest /= 2.0;
  half.netRevenueInterest /= 2.0;
  WellVolumes volumes;
  for (int m = 0; m < 120; ++m) {
    volumes.oil.push_back(25000.0 / std::pow(1.0 + 0.08 * m, 2.0));
    volumes.gas.push_back(60000.0 / std::pow(1.0 + 0.06 * m, 2.0));
  }
  const LimitSettings limit{LimitRule::kMaxCumulative, 5};
  const Discounting discounting{
      {10.0, 20.0}, Compounding::kEffectiveAnnual, DiscountTiming::kMidMonth};
  const EconomicSummary a =
      Summary(Compute(year{2025} / 2 / 14, volumes, full, limit), discounting);
  const EconomicSummary b =
      Summary(Compute(year{2025} / 2 / 14, volumes, half, limit), discounting);
  EXPECT_EQ(a.limitMonth, b.limitMonth);
  EXPECT_EQ(a.limitDate, b.limitDate);
  EXPECT_SAME_BITS(a.grossOil, b.grossOil);
  for (double EconomicSummary::*column :
       {&EconomicSummary::netOil, &EconomicSummary::netGas, &EconomicSummary::revenue,
        &EconomicSummary::severance, &EconomicSummary::adValorem, &EconomicSummary::opex,
        &EconomicSummary::noi, &EconomicSummary::capital, &EconomicSummary::abandonment,
        &EconomicSummary::ncf}) {
    EXPECT_SAME_BITS(a.*column / 2.0, b.*column);
  }
  ASSERT_EQ(a.pv.size(), 2u);
  EXPECT_SAME_BITS(a.pv[0] / 2.0, b.pv[0]);
  EXPECT_SAME_BITS(a.pv[1] / 2.0, b.pv[1]);
  ASSERT_TRUE(a.irr.percentPerYear) << ReasonMessage(a.irr.reason);
  ASSERT_TRUE(b.irr.percentPerYear);
  EXPECT_SAME_BITS(*a.irr.percentPerYear, *b.irr.percentPerYear);
  ASSERT_TRUE(a.payout && b.payout && a.discountedPayout && b.discountedPayout);
  EXPECT_EQ(a.payout->month, b.payout->month);
  EXPECT_SAME_BITS(a.payout->months, b.payout->months);
  EXPECT_SAME_BITS(a.discountedPayout->months, b.discountedPayout->months);
  ASSERT_TRUE(a.profitabilityIndex && b.profitabilityIndex);
  EXPECT_SAME_BITS(*a.profitabilityIndex, *b.profitabilityIndex);
}

// The table's discounted columns: the factor of each month, month 1's
// capital on the as-of date undiscounted, the cumulative ending at the PV.
TEST(DiscountCashFlow, ColumnsOfTheTable) {
  EconomicTerms terms;
  terms.oil.price.flat = 10.0;
  terms.capital = {{year{2024} / 5 / 20, 3000.0}, {year{2024} / 5 / 25, 1000.0}};
  const CashFlow flow =
      Compute(year{2024} / 5 / 20, {std::vector<double>(6, 500.0), {}, {}}, terms);
  const std::vector<DiscountedMonth> d =
      DiscountCashFlow(flow, 12.0, Compounding::kNominalMonthly, DiscountTiming::kEndOfMonth)
          .value();
  ASSERT_EQ(d.size(), 6u);
  const double first = 12.0 / 31.0;  // May 20 to 31
  EXPECT_LE(RelativeError(std::pow(1.01, -first), d[0].factor), 1e-13);
  EXPECT_LE(RelativeError(std::pow(1.01, -first) * (5000.0 - 1000.0) - 3000.0, d[0].ncf), 1e-13);
  for (std::size_t i = 1; i < d.size(); ++i) {
    EXPECT_LE(RelativeError(std::pow(1.01, -(first + i)), d[i].factor), 1e-13);
    EXPECT_LE(RelativeError(5000.0 * d[i].factor, d[i].ncf), 1e-13);
    EXPECT_EQ(d[i].cumulative, d[i - 1].cumulative + d[i].ncf);
  }
  const EconomicSummary s =
      Summary(flow, {{12.0}, Compounding::kNominalMonthly, DiscountTiming::kEndOfMonth});
  EXPECT_EQ(s.pv[0], d.back().cumulative);
  EXPECT_EQ(
      DiscountCashFlow(flow, -100.0, Compounding::kEffectiveAnnual, DiscountTiming::kEndOfMonth)
          .error(),
      EconomicsError::kInvalidDiscountRate);
  EXPECT_EQ(Summarize(flow, {{10.0, std::nan("")}, {}, {}}).error(),
            EconomicsError::kInvalidDiscountRate);
}

}  // namespace
}  // namespace declfit::economics
