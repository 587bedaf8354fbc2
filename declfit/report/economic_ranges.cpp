#include "declfit/report/economic_ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace declfit::report {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr typecurve::Range kNoRange{kNaN, kNaN, kNaN};

}  // namespace

std::vector<std::string> EconomicRangeColumns(const economics::Discounting& discounting) {
  const std::string pv = PvColumn(discounting.ratesPercent.front());
  return {pv + "_p90", pv + "_p50", pv + "_p10", "econ_net_p90", "econ_net_p50", "econ_net_p10"};
}

bool EconomicRanges::Given() const { return !std::isnan(pv.p50); }

EconomicRanges PricedRanges(const WellEconomist& economist, std::string_view wellId, bool hasDates,
                            std::span<const ProductForecast> products,
                            std::span<const std::vector<std::optional<RefitForecast>>* const> refits) {
  EconomicRanges r;
  for (std::size_t k = 0; k < products.size(); ++k) {
    if (products[k].ratio) {
      r.note = "no economic range: the " + std::string(products[k].product) +
               " forecast is from its ratio to another phase, which has no refits of its own";
      return r;
    }
    if (k >= refits.size() || refits[k] == nullptr || refits[k]->empty()) {
      r.note = "no economic range: no refits of the " + std::string(products[k].product) + " forecast";
      return r;
    }
  }
  if (products.empty()) return r;
  std::string note;
  const std::optional<WellEconomist::Basis> basis = economist.BasisOf(wellId, hasDates, products, note);
  if (!basis) return r;  // the row's own economics say why

  // Every product asked for the same number of refits; a draw beyond the
  // refits of one of them counts as failed.
  std::size_t asked = 0;
  for (std::size_t k = 0; k < products.size(); ++k) asked = std::max(asked, refits[k]->size());
  std::vector<ProductForecast> draw(products.begin(), products.end());
  std::vector<double> pv, netOil, netGas;
  pv.reserve(asked);
  netOil.reserve(asked);
  netGas.reserve(asked);
  for (std::size_t j = 0; j < asked; ++j) {
    bool all = true;
    for (std::size_t k = 0; k < products.size() && all; ++k) {
      const std::vector<std::optional<RefitForecast>>& drawn = *refits[k];
      all = j < drawn.size() && drawn[j].has_value();
      if (all) {
        draw[k].curve = drawn[j]->curve;
        draw[k].span = drawn[j]->span;
      }
    }
    if (!all) continue;
    const std::optional<DrawWorth> worth = economist.PriceDraw(*basis, draw);
    if (!worth) continue;
    pv.push_back(worth->pv);
    netOil.push_back(worth->netOil);
    netGas.push_back(worth->netGas);
  }
  if (!EnoughForRange(pv.size(), asked)) {
    r.note = "no economic range: " + std::to_string(pv.size()) + " of " + std::to_string(asked) +
             " draws priced (a range needs " + std::to_string(kMinRangeRefits) + " draws or more and " +
             std::to_string(static_cast<int>(kMinRangeSuccess * 100.0)) +
             " % of them priced: a draw is priced when the refit of every product succeeded)";
    return r;
  }
  r.pv = typecurve::RangeOf(pv);
  r.netOil = typecurve::RangeOf(netOil);
  r.netGas = typecurve::RangeOf(netGas);
  return r;
}

void AppendEconomicRangeCells(std::vector<cli::Cell>& cells, const EconomicRanges& ranges,
                              std::string_view product, bool wellColumns) {
  using C = cli::Cell;
  const typecurve::Range& pv = wellColumns ? ranges.pv : kNoRange;
  const typecurve::Range& net = product == "oil" ? ranges.netOil : product == "gas" ? ranges.netGas : kNoRange;
  for (const double v : {pv.p90, pv.p50, pv.p10, net.p90, net.p50, net.p10}) cells.push_back(C::Number(v));
}

}  // namespace declfit::report
