#include "declfit/economics/prices.h"

#include <algorithm>
#include <cmath>

namespace declfit::economics {

bool IsValidEscalation(const Escalation& e) {
  return std::isfinite(e.percentPerYear) && e.percentPerYear > -100.0 &&
         (!e.cap || std::isfinite(*e.cap));
}

double EscalationFactor(double percentPerYear, double months) {
  if (percentPerYear == 0.0 || months == 0.0) return 1.0;
  return std::exp((months * std::log1p(percentPerYear / 100.0)) / 12.0);
}

double Escalate(double base, const Escalation& escalation, double months) {
  const double escalated = base * EscalationFactor(escalation.percentPerYear, months);
  if (!escalation.cap) return escalated;
  const double cap = *escalation.cap;
  if (escalation.percentPerYear > 0.0 && base <= cap) return std::min(escalated, cap);
  if (escalation.percentPerYear < 0.0 && base >= cap) return std::max(escalated, cap);
  return escalated;
}

double ApplyDifferentials(double price, std::span<const Differential> differentials) {
  for (const Differential& d : differentials) {
    price = d.kind == DifferentialKind::kPerUnit ? price + d.value : price * (1.0 + d.value / 100.0);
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

Result<std::vector<double>> MonthlyPrices(const ProductPrice& price,
                                          std::span<const EconomicMonth> months) {
  std::vector<double> prices(months.size());
  if (price.deck.empty()) {
    for (std::size_t i = 0; i < months.size(); ++i) {
      prices[i] = ApplyDifferentials(Escalate(price.flat, price.escalation, static_cast<double>(i)),
                                     price.differentials);
    }
    return prices;
  }
  if (!months.empty() && months.front().start < price.deck.front().date) {
    return EconomicsError::kMissingPriceMonth;
  }
  const std::size_t last = price.deck.size() - 1;
  std::size_t entry = 0;          // the deck's price in effect
  std::size_t carriedFrom = 0;    // the first month of the last price
  for (std::size_t i = 0; i < months.size(); ++i) {
    while (entry < last && !(months[i].start < price.deck[entry + 1].date)) ++entry;
    if (entry < last) carriedFrom = i + 1;
    const double base = price.deck[entry].price;
    const double escalated =
        entry < last ? base : Escalate(base, price.escalation, static_cast<double>(i - carriedFrom));
    prices[i] = ApplyDifferentials(escalated, price.differentials);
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
