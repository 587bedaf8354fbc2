// The P90/P50/P10 of a well's present value and net economic reserves from
// the resampled refits of its products (well_ranges.h), with --uncertainty
// and economics both.
//
// Refit j of each product of a row is priced with refit j of the others
// (each product's refits drawn apart, with their own seeds), on the as-of
// date and terms of the row's own economics, so that a draw differs from
// the row only by its curves; a draw where any product's refit failed is
// left out. Each quantity has its own percentiles (typecurve/percentiles.h:
// P90 the low value), from every draw priced, uneconomic ones included (at
// their PV and no reserves: leaving the bad outcomes out would move the
// range up). The minimum counts of the volume ranges (kMinRangeRefits,
// kMinRangeSuccess) hold for the draws priced. A product forecast from its
// ratio to another has no refits of its own: a row with one has no economic
// range. The ranges are the refits' alone: a calibration by hindcasts
// widens the volume ranges only.
#pragma once

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "declfit/cli/row_writer.h"
#include "declfit/economics/summary.h"
#include "declfit/report/well_economics.h"
#include "declfit/report/well_ranges.h"
#include "declfit/typecurve/percentiles.h"

namespace declfit::report {

// The columns appended after the economics' with --uncertainty, in order:
// pv<first rate>_p90, _p50, _p10 (the first rate's column, PvColumn), then
// econ_net_p90, econ_net_p50, econ_net_p10.
std::vector<std::string> EconomicRangeColumns(const economics::Discounting& discounting);

struct EconomicRanges {
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  typecurve::Range pv{kNone, kNone, kNone};  // PV(NCF) at the first rate
  typecurve::Range netOil{kNone, kNone, kNone};
  typecurve::Range netGas{kNone, kNone, kNone};
  // Why there is no range although the row is priced ("no economic range:
  // ..."); empty with a range, or when the row has no economics (its own
  // note says why).
  std::string note;
  bool Given() const;
};

// The economic ranges of one row of the well `wellId` (with dates when
// `hasDates`), priced by `economist` from the forecasts `products`;
// refits[k] holds the refits' forecasts of products[k] in draw order (null
// or empty: none drawn).
EconomicRanges PricedRanges(const WellEconomist& economist, std::string_view wellId, bool hasDates,
                            std::span<const ProductForecast> products,
                            std::span<const std::vector<std::optional<RefitForecast>>* const> refits);

// The cells of a row of `product` ("oil", "gas", "water"): the PV range on
// the well's first row (`wellColumns`), empty on the others; the product's
// net reserves' range (none for water).
void AppendEconomicRangeCells(std::vector<cli::Cell>& cells, const EconomicRanges& ranges,
                              std::string_view product, bool wellColumns);

}  // namespace declfit::report
