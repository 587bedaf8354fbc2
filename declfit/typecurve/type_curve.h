// Type curves: the wells of a field aligned at the start of their fits,
// optionally normalised, and the distribution of their rates per period.
//
// Alignment. A well's fitted points have t from the start of its fit (the
// peak, or where --start says) in the time unit; period k holds the points
// with round(t - offset) = k, so with monthly data and the time unit months,
// period 0 is the month of the fit start, period 1 the next, and so on. The
// offset is where in its period a point's rate belongs: 0.5 for the mean
// rates of volumes over their periods (each placed at its period's middle,
// wells/prepare.h), 0 for rates at their dates. A period's rate is the mean
// of its points' rates, and belongs at k + offset.
//
// Wells whose history ended. A type curve over wells of different ages would
// follow the long-lived wells alone in its late periods. So a well is
// carried on past its last observed period by its own fitted forecast (its
// curve's rate at t = k + offset, terminal decline included), until the end of that
// forecast (the limit rate or the horizon); after it, the well counts as
// abandoned with rate 0. A period of its history with no point (a shut-in
// month) is filled from the curve too. Every well is thus behind every
// period; `forecast` counts the wells whose value there comes from their
// curve rather than from a measured rate.
//
// Normalisation: every rate of a well is divided by the well's scale (e.g.
// its lateral length, giving a rate per unit length); 1 for none.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "declfit/forecast/arps.h"

namespace declfit::typecurve {

// One well on the periods of a type curve.
struct AlignedWell {
  std::vector<double> rate;       // per period, from 0, divided by the scale
  std::vector<bool> fromForecast;  // the period's rate comes from the curve
};

// Aligns one well on `periods` periods. t (ascending, from 0) and q are its
// fitted points, each rate at `offset` into its period; `curve` its fitted
// forecast, which ends at tEnd (+infinity for none); `scale` a positive,
// finite divisor.
AlignedWell AlignWell(std::span<const double> t, std::span<const double> q,
                      const forecast::ForecastCurve& curve, double tEnd, std::size_t periods,
                      double scale, double offset);

// The periods that a well's history covers: round(t.back() - offset) + 1, 0
// for none.
std::size_t ObservedPeriods(std::span<const double> t, double offset);

// The distribution of the wells' rates in one period.
struct PeriodRates {
  std::size_t wells = 0;     // the wells behind the values
  std::size_t forecast = 0;  // of them, the wells carried on by their curve
  double p90 = 0.0, p50 = 0.0, p10 = 0.0;  // P90 the low rate (percentiles.h)
  double mean = 0.0;
};

// The per-period rates of `wells`, for periods 0 to `periods` - 1; a period
// no well reaches has wells 0 and NaN rates. The mean sums in well order.
std::vector<PeriodRates> TypeCurve(std::span<const AlignedWell> wells, std::size_t periods);

}  // namespace declfit::typecurve
