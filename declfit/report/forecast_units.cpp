/*
 * Builds a fit's ForecastUnits from its time unit, and turns fitted Arps coefficients plus an
 * optional terminal decline into a forecast curve. A yearly tangent-effective decline is converted
 * to a nominal decline per time unit first.
 */
#include "declfit/report/forecast_units.h"

#include "declfit/forecast/decline_rates.h"

namespace declfit::report {

ForecastUnits UnitsOf(wells::TimeUnit unit) {
  const double days = wells::DaysPerUnit(unit);
  // yearInUnits is the days of a year divided by the days of the unit.
  return {days, wells::DaysPerUnit(wells::TimeUnit::kYears) / days};
}

double NominalTerminalDecline(const TerminalDecline& dmin, const ForecastUnits& units) {
  // A decline that is already nominal per time unit passes through unchanged.
  if (!dmin.effectivePerYear) return dmin.value;
  return forecast::NominalFromTangentEffective(dmin.value, units.yearInUnits);
}

forecast::Result<forecast::ForecastCurve> MakeFittedCurve(const forecast::ArpsDecline& arps,
                                                          const std::optional<TerminalDecline>& dmin,
                                                          const ForecastUnits& units) {
  std::optional<double> nominal;
  if (dmin) nominal = NominalTerminalDecline(*dmin, units);
  return forecast::MakeForecastCurve(arps, nominal);
}

}  // namespace declfit::report
