#include "declfit/batch/fitted_reserves.h"

#include <utility>

namespace declfit::batch {

forecast::Result<FittedReserves> ReservesOfFit(const forecast::ArpsDecline& arps,
                                               const wells::PreparedWell& p,
                                               const ForecastOptions& fo,
                                               const ForecastUnits& units) {
  auto made = MakeFittedCurve(arps, fo.dmin, units);
  if (!made) return made.error();
  const auto reserves = forecast::Reserves(made.value(), {fo.limit, fo.horizon});
  if (!reserves) return reserves.error();
  const double eur = units.Volume(reserves.value().eur);
  const double npFitted = units.Volume(forecast::Cumulative(made.value(), p.t.back()));
  return FittedReserves{std::move(made).value(), reserves.value().tEnd, eur, npFitted, eur - npFitted};
}

}  // namespace declfit::batch
