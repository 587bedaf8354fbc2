#include "declfit/report/fitted_reserves.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace declfit::report {
namespace {

// The index of the last production date (LastProductionTime).
std::size_t LastProductionIndex(const wells::Well& well) {
  for (std::size_t i = well.time.size(); i-- > 0;) {
    if (well.rate[i] > 0.0) return i;
  }
  return well.time.size() - 1;
}

}  // namespace

double CumulativeToDate(const wells::Well& well, wells::TimeUnit unit) {
  double sum = 0.0;
  if (!well.volume.empty()) {
    for (const double v : well.volume) sum += v;
    // The rows that are no point: volumes with no on-time, or whose rate is
    // beyond the range of a double.
    return sum + well.volumeNotInPoints;
  }
  // Rates: up to the last production date, where the forecast takes over.
  const double days = well.hasDates ? 1.0 : wells::DaysPerUnit(unit);
  const std::size_t last = well.time.empty() ? 0 : LastProductionIndex(well);
  for (std::size_t i = 0; i < last; ++i) {
    sum += well.rate[i] * ((well.time[i + 1] - well.time[i]) * days);
  }
  return sum;
}

double LastProductionTime(const wells::Well& well) { return well.time[LastProductionIndex(well)]; }

double ProductionEndTime(const wells::Well& well) {
  return std::isnan(well.productionEnd) ? LastProductionTime(well) : well.productionEnd;
}

ForecastStart StartOfForecast(const wells::Well& well, const wells::PreparedWell& p,
                              wells::TimeUnit unit) {
  // Where production ends, in the fit's time: days from the fit's time 0
  // over the days of the unit with dates, else already in the unit. The
  // volumes to date hold every period whole, so the forecast starts after
  // the last of them: a month's volume is not counted again from its first
  // day.
  const double startTime = ProductionEndTime(well);
  const double daysPerTime = well.hasDates ? UnitsOf(unit).daysPerUnit : 1.0;
  return {startTime, (startTime - p.firstTime) / daysPerTime, CumulativeToDate(well, unit)};
}

forecast::ForecastEnd ForecastEndOf(const ForecastOptions& fo, const ForecastUnits& units) {
  forecast::ForecastEnd end{fo.limit, fo.horizon};
  if (fo.maxLifeYears) {
    const double life = *fo.maxLifeYears * units.yearInUnits;
    if (!end.horizon || life < *end.horizon) end.horizon = life;
  }
  return end;
}

std::optional<std::string> MaxLifeNote(const forecast::ForecastCurve& curve, double tStart,
                                       const ForecastOptions& fo, const ForecastUnits& units) {
  if (!fo.maxLifeYears) return std::nullopt;
  const double life = *fo.maxLifeYears * units.yearInUnits;
  if (fo.horizon && !(life < *fo.horizon)) return std::nullopt;
  if (fo.limit && !(forecast::TimeToRate(curve, *fo.limit) > tStart + life)) return std::nullopt;
  char years[32];
  std::snprintf(years, sizeof years, "%g", *fo.maxLifeYears);
  return std::string("forecast: it ends at its maximum life of ") + years + " years after its start (--max-life)";
}

double CurveEurEnd(const forecast::ForecastCurve& curve, const forecast::RemainingEstimate& remaining,
                   const ForecastOptions& fo) {
  if (remaining.belowLimitAtStart && fo.limit) return forecast::TimeToRate(curve, *fo.limit);
  return remaining.tEnd;
}

forecast::Result<FittedReserves> ReservesOfFit(const forecast::ArpsDecline& arps,
                                               const wells::PreparedWell& p,
                                               const ForecastStart& start,
                                               const ForecastOptions& fo,
                                               const ForecastUnits& units) {
  auto made = MakeFittedCurve(arps, fo.dmin, units);
  if (!made) return made.error();
  const auto remaining = forecast::RemainingReserves(made.value(), start.tStart, ForecastEndOf(fo, units));
  if (!remaining) return remaining.error();
  FittedReserves r{std::move(made).value(),
                   {start.startTime, start.tStart, remaining.value().tEnd, start.cumToDate},
                   units.Volume(remaining.value().volume),
                   0.0,
                   0.0,
                   0.0,
                   {}};
  // The remaining volume in the printed unit first, then added to the
  // cumulative to date: eur is the sum of the two printed numbers, to the
  // last bit.
  r.eur = r.span.cumToDate + r.remaining;
  r.curveEur = units.Volume(forecast::Cumulative(r.curve, CurveEurEnd(r.curve, remaining.value(), fo)));
  r.curveNpFitted = units.Volume(forecast::Cumulative(r.curve, p.t.back()));
  if (!std::isfinite(r.eur) || !std::isfinite(r.curveEur)) return forecast::ForecastError::kEurOverflow;
  if (remaining.value().belowLimitAtStart) {
    r.notes.emplace_back("forecast: the rate at the last production date is at or below the limit");
  }
  if (arps.b > 1.0 && !r.curve.switchPoint()) {
    r.notes.emplace_back("forecast: b > 1 with no terminal decline (--dmin or --dmin-effective): "
                         "the volume of its tail may be far too large");
  }
  if (std::optional<std::string> note = MaxLifeNote(r.curve, start.tStart, fo, units)) {
    r.notes.push_back(std::move(*note));
  }
  return r;
}

}  // namespace declfit::report
