/*
 * Checks price terms and turns them into one price per month: the deck entry in force or the flat
 * price, the last deck price or the flat price escalated within its cap, then the differentials in
 * order. PriceSequence keeps the deck position and the escalation's growth between calls, so it
 * must be given the months in increasing order; MonthlyPrices drives it over a whole span of
 * months and fails on the first month without a price.
 */
#include "declfit/economics/prices.h"

#include <algorithm>
#include <cmath>

namespace declfit::economics {

bool IsValidEscalation(const Escalation& e) {
  return std::isfinite(e.percentPerYear) && e.percentPerYear > -100.0 &&
         (!e.cap || std::isfinite(*e.cap));
}

double MonthlyEscalationLog(double percentPerYear) {
  return std::log1p(percentPerYear / 100.0) / 12.0;
}

double EscalationFactor(double percentPerYear, double months) {
  return std::exp(months * MonthlyEscalationLog(percentPerYear));
}

double Escalate(double base, const Escalation& escalation, double months) {
  return CapEscalation(base, base * EscalationFactor(escalation.percentPerYear, months),
                       escalation);
}

double CapEscalation(double base, double escalated, const Escalation& escalation) {
  if (!escalation.cap) return escalated;
  const double cap = *escalation.cap;
  // A cap binds only when the escalation moves toward it: base 60, cap 80, +10 % a year gives at
  // most 80, while a base already above 80 escalates uncapped.
  if (escalation.percentPerYear > 0.0 && base <= cap) return std::min(escalated, cap);
  if (escalation.percentPerYear < 0.0 && base >= cap) return std::max(escalated, cap);
  return escalated;
}

double ApplyDifferentials(double price, std::span<const Differential> differentials) {
  for (const Differential& d : differentials) {
    // Order matters: 50 with +10 % then -5 gives 50, and with -5 then +10 % gives 49.5.
    price =
        d.kind == DifferentialKind::kPerUnit ? price + d.value : price * (1.0 + d.value / 100.0);
  }
  return price;
}

std::optional<EconomicsError> CheckPrice(const ProductPrice& price) {
  if (!std::isfinite(price.flat)) return EconomicsError::kInvalidPrice;
  for (const DatedPrice& p : price.deck) {
    if (!std::isfinite(p.price)) return EconomicsError::kInvalidPrice;
  }
  for (std::size_t i = 0; i < price.deck.size(); ++i) {
    if (!price.deck[i].date.ok()) return EconomicsError::kInvalidPriceDeck;
    // The negated less-than also rejects two equal dates.
    if (i > 0 && !(price.deck[i - 1].date < price.deck[i].date)) {
      return EconomicsError::kInvalidPriceDeck;
    }
  }
  if (!IsValidEscalation(price.escalation)) return EconomicsError::kInvalidEscalation;
  for (const Differential& d : price.differentials) {
    if (!std::isfinite(d.value)) return EconomicsError::kInvalidDifferential;
  }
  return std::nullopt;
}

PriceSequence::PriceSequence(const ProductPrice& price)
    : price_(price), growth_(MonthlyEscalationLog(price.escalation.percentPerYear)) {
  if (price.deck.empty() && price.escalation.percentPerYear == 0.0) constant_ = Next(EconomicMonth{});
}

std::optional<double> PriceSequence::Next(const EconomicMonth& month) {
  if (constant_) return constant_;
  const std::vector<DatedPrice>& deck = price_.deck;
  double base = price_.flat;
  if (!deck.empty()) {
    if (month.start < deck.front().date) return std::nullopt;
    while (entry_ + 1 < deck.size() && !(month.start < deck[entry_ + 1].date)) ++entry_;
    base = deck[entry_].price;
    // The deck's own prices are taken as given; only the last one escalates.
    if (entry_ + 1 < deck.size()) return ApplyDifferentials(base, price_.differentials);
  }
  const double escalated = CapEscalation(base, base * growth_.Next(), price_.escalation);
  return ApplyDifferentials(escalated, price_.differentials);
}

Result<std::vector<double>> MonthlyPrices(const ProductPrice& price,
                                          std::span<const EconomicMonth> months) {
  std::vector<double> prices(months.size());
  PriceSequence sequence(price);
  for (std::size_t i = 0; i < months.size(); ++i) {
    const std::optional<double> p = sequence.Next(months[i]);
    // Any month starting before the deck's first date fails the whole sequence rather than leaving
    // a gap.
    if (!p) return EconomicsError::kMissingPriceMonth;
    prices[i] = *p;
  }
  return prices;
}

Result<double> AverageOfTwelvePrices(std::span<const double> firstOfMonthPrices) {
  if (firstOfMonthPrices.size() != 12) return EconomicsError::kNotTwelvePrices;
  double sum = 0.0;
  for (double p : firstOfMonthPrices) {
    if (!std::isfinite(p)) return EconomicsError::kNotTwelvePrices;
    sum += p;
  }
  return sum / 12.0;
}

}  // namespace declfit::economics
