// From fitted coefficients to a forecast curve, and the units in which the
// field tools print forecasts: the one place both declfit-batch and
// declfit-forecast take them from.
//
// A fit's time is in a time unit U (years, months or days) and its rates are
// per day, as the wells' rates are. The curve's volume Np = integral of q dt
// (forecast/arps.h) is then in (rate unit / day x U); the tools print volumes
// in (rate unit x days): Np times the days of U. A terminal decline given as
// a tangent-effective fraction per year becomes the nominal decline per U
// whose tangent-effective decline over one year (in U) is that fraction.
#pragma once

#include <limits>
#include <optional>

#include "declfit/forecast/arps.h"
#include "declfit/report/report_settings.h"
#include "declfit/wells/prepare.h"

namespace declfit::report {

struct ForecastUnits {
  // Days in the time unit: printed volume = curve volume x daysPerUnit.
  double daysPerUnit = 1.0;
  // A year in the time unit; NaN when the time unit is not a calendar unit.
  double yearInUnits = std::numeric_limits<double>::quiet_NaN();

  // A curve volume in the printed unit.
  double Volume(double curveVolume) const { return curveVolume * daysPerUnit; }
};

// The units of a fit in `unit`.
ForecastUnits UnitsOf(wells::TimeUnit unit);

// The units of a curve whose time unit is not known (declfit-forecast
// without --time-unit): rates and volumes per that unit, Np printed as it
// is; a terminal decline per year cannot be converted.
inline constexpr ForecastUnits kCurveUnits{};

// The terminal decline as a nominal decline per time unit: the value itself,
// or NominalFromTangentEffective(value, yearInUnits) (NaN without a calendar
// unit).
double NominalTerminalDecline(const TerminalDecline& dmin, const ForecastUnits& units);

// The curve of fitted coefficients with an optional terminal decline; the
// errors of forecast::MakeForecastCurve.
forecast::Result<forecast::ForecastCurve> MakeFittedCurve(const forecast::ArpsDecline& arps,
                                                          const std::optional<TerminalDecline>& dmin,
                                                          const ForecastUnits& units);

}  // namespace declfit::report
