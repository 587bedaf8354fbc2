// Closed-form Arps curves: rate, nominal decline, cumulative volume, the time
// to a limit rate and the reserves, with an optional terminal (minimum)
// decline.
//
// The curve of coefficients q0, a, b has the nominal decline
// D(t) = 1 / (a + b t) and the rate
//   q(t) = q0 (1 + b t / a)^(-1/b)   (hyperbolic, b > 0),
//   q(t) = q0 exp(-t / a)            (exponential, b = 0),
//   q(t) = q0 / (1 + t / a)          (harmonic, b = 1).
// With a terminal decline dmin (the modified hyperbolic curve) the decline
// never falls below dmin: D(t) = max(1 / (a + b t), dmin). The rate follows
// the Arps curve until its decline falls to dmin at t* = (1 / dmin - a) / b
// and declines exponentially at dmin after it: q(t) = q* exp(-dmin (t - t*)),
// q* = q0 (a dmin)^(1/b). A curve whose initial decline 1 / a is already at
// or below dmin declines at dmin from the start (t* = 0, q* = q0).
//
// Units: the library has none of its own. a, 1 / dmin, t and the times it
// returns are in one time unit; q0 and the rates in any rate unit; the
// cumulative volume Np(t) = integral of q from 0 to t is in (rate unit x time
// unit): with q in bbl/day and t in months, multiply Np by the days of a month.
//
// Accuracy: every formula is written with log1p and expm1 so that it keeps
// its relative accuracy for small t, near b = 0 and near b = 1, where the
// textbook forms cancel (the plain Np = q0 a (1 - (1 + b t / a)^(1 - 1/b)) /
// (1 - b) loses about four digits at b = 1 - 1e-12). The relative error of a
// rate is a few units in the last place times (1 + |ln(q / q0)|), which is the
// condition of q in t, a and b; the same holds for Np and the times.
#pragma once

#include <optional>

#include "declfit/forecast/forecast_error.h"

namespace declfit::forecast {

// The fitted coefficients: q0 the rate at t = 0, a the time constant (the
// inverse of the initial nominal decline), b the hyperbolic exponent.
struct ArpsDecline {
  double q0;
  double a;
  double b;
};

// A b in (0, kExponentialB) is evaluated with the exponential (b = 0)
// formulas: for such b the two curves differ by less than the rounding of a
// double at every rate, volume and time a double can hold, while the
// hyperbolic forms would divide by a b that may be subnormal. The nominal
// decline of such a curve is 1 / a. The decline-rate conversions
// (forecast/decline_rates.h) use the same bound.
inline constexpr double kExponentialB = 1e-30;

// Where a modified hyperbolic curve switches to its terminal decline.
struct SwitchPoint {
  double t;   // t* = (1 - a dmin) / (b dmin)
  double q;   // q* = q0 (a dmin)^(1/b)
  double np;  // Np* = Np(t*), the volume produced before the switch
};

// A validated curve, built by MakeForecastCurve; the functions below assume
// its invariants (q0, a positive and finite; b finite, not negative; dmin, if
// any, positive and finite; a switch point, if any, at a finite t* >= 0).
class ForecastCurve {
 public:
  const ArpsDecline& arps() const { return arps_; }
  // The terminal decline, when the curve has one.
  std::optional<double> dmin() const;
  // The switch to dmin, or nothing: without dmin, and for the exponential
  // (b = 0) whose constant decline 1 / a stays above dmin. At t* = 0 when
  // the decline starts at or below dmin.
  std::optional<SwitchPoint> switchPoint() const;

 private:
  friend Result<ForecastCurve> MakeForecastCurve(ArpsDecline, std::optional<double>);
  ForecastCurve() = default;

  ArpsDecline arps_{};
  double dmin_ = 0.0;     // 0: no terminal decline
  SwitchPoint switch_{};  // switch_.t is +infinity when there is no switch
};

// Validates the coefficients and the optional terminal decline and computes
// the switch point. Errors, checked in this order: kInvalidQ0, kInvalidA,
// kInvalidB, kInvalidDmin, kSwitchBeyondRange (forecast_error.h has the
// conditions and messages).
//
// a dmin >= 1 (the exact product), for every b: the decline starts at or
// below dmin, so the curve is the exponential at dmin from t = 0 (the switch
// at t* = 0, q* = q0, Np* = 0). With b = 0 and a dmin < 1 the decline stays
// 1 / a > dmin for ever: the plain exponential (switchPoint() is empty). A
// hyperbolic curve whose t* is beyond the range of a double (a dmin so small
// against b) is kSwitchBeyondRange, never a curve without its dmin.
//
// Operation order of the switch point: w = 1 - a dmin as one fused
// multiply-add (the product exact, one rounding: no cancellation when a dmin
// is near 1); t* = w / (b dmin); q* = q0 exp(-L* / b) with
// L* = -ln(a dmin) = log1p(b t* / a), taken as -log1p(-w) when a dmin >= 0.5
// and as -log(a dmin) below; Np* = Np(t*) of the curve before the switch.
Result<ForecastCurve> MakeForecastCurve(ArpsDecline arps, std::optional<double> dmin = std::nullopt);

// The rate q(t), for t >= 0 (a negative t evaluates the same formula
// backwards; NaN where the curve does not exist).
// Operation order, with x = t / a:
//   exponential  q0 * exp(-x)
//   harmonic     q0 / (x + 1)
//   hyperbolic   q0 * exp(-(log1p(b * x) / b))
//   terminal     q* * exp(-((t - t*) * dmin))   for t >= t*
// The exponential and harmonic orders are those of the fitted curves of the
// core (models/decline.h), so a forecast reproduces a fitted exponential or
// harmonic curve to the last bit.
double Rate(const ForecastCurve& curve, double t);

// The nominal decline D(t) = -q'(t) / q(t), in 1 / time unit:
// 1 / a (exponential), 1 / (a + b * t) (hyperbolic, harmonic), dmin for t >= t*.
double NominalDecline(const ForecastCurve& curve, double t);

// The cumulative volume Np(t), the integral of the rate from 0 to t, in
// (rate unit x time unit). t = +infinity gives the total volume: q0 a / (1 - b)
// for b < 1 without dmin, Np* + q* / dmin with a switch, +infinity for b >= 1
// without one. Operation order, with x = t / a:
//   exponential  (q0 * a) * -expm1(-x)
//   harmonic     (q0 * a) * log1p(x)
//   hyperbolic   ((q0 * a) * -expm1(-(((1 - b) / b) * log1p(b * x)))) / (1 - b)
//   terminal     Np* + (q* * -expm1(-((t - t*) * dmin))) / dmin   for t >= t*
// 1 - b is exact for b in [0.5, 2], so the hyperbolic form keeps its relative
// accuracy as b -> 1, where both factors vanish together.
double Cumulative(const ForecastCurve& curve, double t);

// The first time t >= 0 at which q(t) <= qLimit: 0 for qLimit >= q0, +infinity
// for qLimit <= 0 and for a time beyond the range of a double, NaN for a NaN
// qLimit. With g = ln(q0 / qLimit) (see below):
//   exponential  a * g
//   harmonic     a * ((q0 - qLimit) / qLimit)
//   hyperbolic   (a * expm1(b * g)) / b
//   terminal     t* + ln(q* / qLimit) / dmin   for qLimit < q*
// g = ln(q0 / qLimit) is -log1p((qLimit - q0) / q0) for qLimit >= q0 / 2
// (qLimit - q0 is then exact), -log(qLimit / q0) below, and log(q0) -
// log(qLimit) when qLimit / q0 is below the normal range; ln(q* / qLimit)
// likewise.
double TimeToRate(const ForecastCurve& curve, double qLimit);

// When a forecast ends: at the limit rate, at the horizon, or at the earlier
// of the two when both are given. Both in the curve's units.
struct ForecastEnd {
  std::optional<double> qLimit;   // positive, finite, not above q0
  std::optional<double> horizon;  // finite, not negative
};

// The end of a forecast and the volume produced until then.
struct ReserveEstimate {
  double tEnd;  // min(TimeToRate(qLimit), horizon); +infinity when neither ends it
  double eur;   // Cumulative(curve, tEnd), finite
};

// The end time of `end`: min(TimeToRate(curve, qLimit), horizon), +infinity
// without either. Errors: kInvalidLimit, kLimitAboveQ0, kInvalidHorizon.
Result<double> EndTime(const ForecastCurve& curve, const ForecastEnd& end);

// The estimated ultimate recovery to the end of `end`: Np at EndTime (the
// total volume when the forecast has no end). Errors: those of EndTime;
// kInfiniteEur for b >= 1 without a switch, a limit or a horizon;
// kEurOverflow when the volume is beyond the range of a double (a limit of a
// b >= 1 curve whose time overflows included).
Result<ReserveEstimate> Reserves(const ForecastCurve& curve, const ForecastEnd& end);

// The volume produced from t1 to t2 (0 <= t1 <= t2), the integral of the rate
// over [t1, t2], computed directly rather than as Np(t2) - Np(t1): late in a
// forecast the two cumulatives agree in most of their digits and their
// difference would keep none of the volume's (Np(t2) - Np(t1) is accurate
// to a few ulps of Np(t2), this to a few ulps of itself). The Arps part is
// the cumulative of the curve restarted at t1: rate q(t1), time constant
// a + b t1 (a for the exponential), evaluated at t2 - t1; the terminal part
// q(t1') * -expm1(-(t2 - t1') * dmin) / dmin from t1' = max(t1, t*); an
// interval across t* is the sum of its two parts. The rates q(t1) of the
// exponential and q(t1') of the terminal decline are taken with the rounding
// errors of their exponents (t1 / a; (t1' - t*) dmin), so that they, and the
// volume, keep their digits however far the rate has fallen (exp(-x) of a
// rounded x would be off by about x ulps); the hyperbolic's is ArpsRate's.
// Volume(curve, 0, t) is Cumulative(curve, t) to the last bit.
double Volume(const ForecastCurve& curve, double t1, double t2);

// A forecast that starts at tStart (the last production date) rather than
// at t = 0, in the curve's units.
struct RemainingEstimate {
  double tEnd;    // min(TimeToRate(qLimit), tStart + horizon), never below tStart
  double volume;  // Volume(curve, tStart, tEnd), finite
  // The rate at tStart is already at or below the limit: tEnd = tStart and
  // the volume is 0.
  bool belowLimitAtStart;
};

// The remaining reserves from tStart: the volume from tStart to the limit
// time or to tStart + horizon, whichever comes first (the horizon counts from
// tStart). A limit above the rate at tStart (above q0 included) is no error
// here: the forecast ends where it starts. Errors: kInvalidStart (tStart
// negative or not finite), kInvalidLimit, kInvalidHorizon, kInfiniteEur (b >= 1
// without a switch, a limit or a horizon), kEurOverflow.
Result<RemainingEstimate> RemainingReserves(const ForecastCurve& curve, double tStart,
                                            const ForecastEnd& end);

}  // namespace declfit::forecast
