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
#include <optional>
#include <span>
#include <vector>

#include "declfit/forecast/arps.h"

namespace declfit::typecurve {

// The most periods a type curve has: --periods at most, and the longest
// history (the default) at most; a well whose history spans more is left
// out of a type curve of the default length.
inline constexpr std::size_t kMaxPeriods = 1'000'000;

// One well as a type curve reads it, period after period: its fitted points
// (t ascending, from 0, and q), each rate at `offset` into its period (0.5
// or 0, above), its fitted forecast `curve`, which ends at tEnd (+infinity
// for none), and `scale`, a positive, finite divisor. The spans and the
// curve are the caller's, and outlive the reading.
struct AlignedWell {
  std::span<const double> t;
  std::span<const double> q;
  const forecast::ForecastCurve* curve = nullptr;
  double tEnd = 0.0;
  double scale = 1.0;
  double offset = 0.0;
};

// A well's value in one period.
struct PeriodValue {
  double rate;        // divided by the scale
  bool fromForecast;  // the rate comes from the curve
};

// Reads one well's periods in order, 0, 1, 2, ...: a type curve holds a
// reader per well, never a well's values of every period, so that its memory
// grows with the wells and their points, not with the wells times the
// periods.
class PeriodReader {
 public:
  explicit PeriodReader(const AlignedWell& well) : well_(well) {}

  // The value of the next period, k = the number of calls before: the mean
  // of the points with round(t - offset) = k (summed in point order, divided
  // by their count, then by the scale), else the curve's rate at k + offset
  // over the scale while k + offset < tEnd, else 0.
  PeriodValue Next();

 private:
  const AlignedWell& well_;
  std::size_t period_ = 0;
  std::size_t point_ = 0;  // the first point not yet read
};

// The periods that a well's history covers: round(t.back() - offset) + 1,
// 0 for none; nothing when that is more than kMaxPeriods.
std::optional<std::size_t> ObservedPeriods(std::span<const double> t, double offset);

// The distribution of the wells' rates in one period.
struct PeriodRates {
  std::size_t wells = 0;     // the wells behind the values
  std::size_t forecast = 0;  // of them, the wells carried on by their curve
  double p90 = 0.0, p50 = 0.0, p10 = 0.0;  // P90 the low rate (percentiles.h)
  double mean = 0.0;
};

// The per-period rates of `wells`, for periods 0 to `periods` - 1: every
// well is behind every period (a period without wells has wells 0 and NaN
// rates). The mean sums in well order.
std::vector<PeriodRates> TypeCurve(std::span<const AlignedWell> wells, std::size_t periods);

}  // namespace declfit::typecurve
