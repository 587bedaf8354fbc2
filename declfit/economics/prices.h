// Prices and costs through time: escalation, price decks, differentials and
// the average of twelve first-of-month prices.
//
// Units: money per unit of a product's volume (or per MMBtu, see
// PriceUnit), in any currency; percentages are percent (10 is 10 %).
//
// Escalation. E % a year, applied monthly: the monthly rate is
// (1 + E/100)^(1/12) - 1, so that after k months a value is
//   base * (1 + E/100)^(k/12),  computed as base * exp(k * (log1p(E/100) / 12))
// (EscalationFactor; no product of k rounded monthly factors). Month 1 is
// unescalated (k = 0), month m has k = m - 1 (for a price deck, see
// MonthlyPrices). A cap stops the escalation where it reaches it: rising (E >
// 0) the value is min(escalated, cap), falling (E < 0) max(escalated, cap);
// a base already beyond the cap in the direction of the escalation stays at
// the base.
//
// Differentials, applied after the escalation, one after the other in the
// order given (the order matters: a % after a $/unit differential scales
// it, before does not):
//   $/unit:  price + value          (a negative value lowers the price)
//   %:       price * (1 + value / 100)  (-5 is 95 % of the price)
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "declfit/economics/calendar_months.h"
#include "declfit/economics/economics_error.h"
#include "declfit/economics/monthly_growth.h"

namespace declfit::economics {

struct Escalation {
  double percentPerYear = 0.0;  // E, above -100
  std::optional<double> cap;    // where the escalated value stops
};

// A finite percentPerYear above -100 and, if any, a finite cap.
bool IsValidEscalation(const Escalation& escalation);

// (1 + percentPerYear / 100)^(months / 12), as
// exp(months * (log1p(percentPerYear / 100) / 12)). Month by month, the
// prices and costs of a cash flow take these factors from one exponential per
// twelve months (monthly_growth.h), within a few ulps of these.
double EscalationFactor(double percentPerYear, double months);

// The escalation per month as a continuous rate, log1p(percentPerYear / 100)
// / 12: EscalationFactor is exp(months * it).
double MonthlyEscalationLog(double percentPerYear);

// base escalated by `months` months, held at the cap (see above).
double Escalate(double base, const Escalation& escalation, double months);

// The cap applied to `escalated`, the value of `base` after some months of
// `escalation` (Escalate is CapEscalation(base, base * factor, escalation)).
double CapEscalation(double base, double escalated, const Escalation& escalation);

enum class DifferentialKind {
  kPerUnit,  // money per unit added to the price
  kPercent,  // percent of the price added to it
};

struct Differential {
  DifferentialKind kind = DifferentialKind::kPerUnit;
  double value = 0.0;
};

// `price` with each differential applied in order.
double ApplyDifferentials(double price, std::span<const Differential> differentials);

// What a price is per: a unit of the product's volume (oil per bbl, gas per
// unit of the gas column, Mcf for example), or per MMBtu of gas, when the
// sold volume is converted with the heat value (MMBtu per unit of volume).
enum class PriceUnit { kPerVolumeUnit, kPerMMBtu };

// A price from the as-of date on.
struct DatedPrice {
  std::chrono::year_month_day date;
  double price = 0.0;
};

// A product's price: `flat` when `deck` is empty; otherwise in each month the
// deck's last price dated on or before the month's first day (the last one
// carried on for ever). Then the escalation, then the differentials.
struct ProductPrice {
  double flat = 0.0;
  std::vector<DatedPrice> deck;  // dates strictly increasing
  Escalation escalation;
  std::vector<Differential> differentials;  // applied in this order
  PriceUnit unit = PriceUnit::kPerVolumeUnit;
};

// Checks a product price: kInvalidPrice, kInvalidPriceDeck,
// kInvalidEscalation, kInvalidDifferential, in that order.
std::optional<EconomicsError> CheckPrice(const ProductPrice& price);

// The price of each month (months.size() entries), for a price CheckPrice
// accepts. The escalation counts the months since the base price began to
// hold: from month 1 for a flat price; for a deck only once its last price
// is carried on, from the first month whose first day is on or after the
// last date (the deck's own prices are taken as given). Errors:
// kMissingPriceMonth when the deck's first date is after month 1's first
// day.
Result<std::vector<double>> MonthlyPrices(const ProductPrice& price,
                                          std::span<const EconomicMonth> months);

// The prices of MonthlyPrices one month at a time, for a caller that keeps
// no list: Next(month) for months 1, 2, ... in order.
class PriceSequence {
 public:
  // `price` must be one CheckPrice accepts; it is referred to, not copied.
  explicit PriceSequence(const ProductPrice& price);
  // The price of the next month, or nullopt when the deck starts after its
  // first day (month 1 only: kMissingPriceMonth).
  std::optional<double> Next(const EconomicMonth& month);

 private:
  const ProductPrice& price_;
  MonthlyGrowth growth_;  // the escalation, from the carried price's first month
  std::size_t entry_ = 0;
  // A flat price without escalation: every month's, computed once.
  std::optional<double> constant_;
};

// The unweighted mean of twelve first-of-month prices, (p1 + ... + p12) / 12
// summed in the order given, the price held flat under the rule that fixes a
// year's reserves at the average of its twelve first-of-month prices (with
// costs unescalated: economics/terms.h WithAveragePrices). Errors:
// kNotTwelvePrices.
Result<double> AverageOfTwelvePrices(std::span<const double> firstOfMonthPrices);

}  // namespace declfit::economics
