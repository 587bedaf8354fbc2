#include "declfit/forecast/arps.h"

#include <cmath>
#include <limits>

namespace declfit::forecast {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMinNormal = std::numeric_limits<double>::min();

enum class Shape { kExponential, kHyperbolic, kHarmonic };

Shape ShapeOf(double b) {
  if (b < kExponentialB) return Shape::kExponential;
  if (b == 1.0) return Shape::kHarmonic;
  return Shape::kHyperbolic;
}

bool IsPositiveFinite(double x) { return std::isfinite(x) && x > 0.0; }

// ln(x / y) for finite 0 < y <= x, accurate to a few ulps of the result:
// near 1 the ratio would lose its last bits to rounding before the log, so
// the exact difference y - x goes to log1p instead.
double LogRatio(double x, double y) {
  const double r = y / x;
  if (r >= 0.5) return -std::log1p((y - x) / x);  // y - x is exact (Sterbenz)
  if (r >= kMinNormal) return -std::log(r);
  return std::log(x) - std::log(y);
}

// -ln(a dmin) for 0 < a dmin < 1, the L* = log1p(b t* / a) of the switch.
// Near a dmin = 1 the fused a dmin - 1 is rounded once, after the exact
// product.
double NegativeLogProduct(double a, double dmin) {
  const double p = a * dmin;
  if (p >= 0.5) return -std::log1p(std::fma(a, dmin, -1.0));
  if (p >= kMinNormal) return -std::log(p);
  return -(std::log(a) + std::log(dmin));
}

// The curve before any switch: Rate, Cumulative and TimeToRate of the Arps
// curve itself, in the operation orders written in arps.h.
double ArpsRate(const ArpsDecline& c, double t) {
  const double x = t / c.a;
  switch (ShapeOf(c.b)) {
    case Shape::kExponential: return c.q0 * std::exp(-x);
    case Shape::kHarmonic: return c.q0 / (x + 1.0);
    case Shape::kHyperbolic: break;
  }
  return c.q0 * std::exp(-(std::log1p(c.b * x) / c.b));
}

double ArpsCumulative(const ArpsDecline& c, double t) {
  const double x = t / c.a;
  const double q0a = c.q0 * c.a;
  switch (ShapeOf(c.b)) {
    case Shape::kExponential: return q0a * -std::expm1(-x);
    case Shape::kHarmonic: return q0a * std::log1p(x);
    case Shape::kHyperbolic: break;
  }
  const double oneMinusB = 1.0 - c.b;
  return (q0a * -std::expm1(-((oneMinusB / c.b) * std::log1p(c.b * x)))) / oneMinusB;
}

// g = ln(q0 / qLimit) > 0.
double ArpsTimeToRate(const ArpsDecline& c, double qLimit, double g) {
  switch (ShapeOf(c.b)) {
    case Shape::kExponential: return c.a * g;
    case Shape::kHarmonic: return c.a * ((c.q0 - qLimit) / qLimit);
    case Shape::kHyperbolic: break;
  }
  return (c.a * std::expm1(c.b * g)) / c.b;
}

}  // namespace

std::optional<double> ForecastCurve::dmin() const {
  if (dmin_ == 0.0) return std::nullopt;
  return dmin_;
}

std::optional<SwitchPoint> ForecastCurve::switchPoint() const {
  if (switch_.t == kInf) return std::nullopt;
  return switch_;
}

Result<ForecastCurve> MakeForecastCurve(ArpsDecline arps, std::optional<double> dmin) {
  if (!IsPositiveFinite(arps.q0)) return ForecastError::kInvalidQ0;
  if (!IsPositiveFinite(arps.a)) return ForecastError::kInvalidA;
  if (!(std::isfinite(arps.b) && arps.b >= 0.0)) return ForecastError::kInvalidB;

  ForecastCurve curve;
  curve.arps_ = arps;
  curve.switch_ = {kInf, 0.0, 0.0};
  if (!dmin) return curve;

  const double d = *dmin;
  if (!IsPositiveFinite(d)) return ForecastError::kInvalidDmin;
  curve.dmin_ = d;
  const double w = std::fma(-arps.a, d, 1.0);  // 1 - a dmin, one rounding
  if (!(w > 0.0)) {
    // The decline starts at or below dmin: D(t) = max(D_arps(t), dmin) is
    // dmin from t = 0.
    curve.switch_ = {0.0, arps.q0, 0.0};
    return curve;
  }
  // The exponential's decline 1 / a stays above dmin: no switch.
  if (ShapeOf(arps.b) == Shape::kExponential) return curve;
  const double tSwitch = w / (arps.b * d);
  if (tSwitch == kInf) return ForecastError::kSwitchBeyondRange;
  curve.switch_.t = tSwitch;
  curve.switch_.q = arps.q0 * std::exp(-(NegativeLogProduct(arps.a, d) / arps.b));
  curve.switch_.np = ArpsCumulative(arps, tSwitch);
  return curve;
}

double Rate(const ForecastCurve& curve, double t) {
  if (const auto s = curve.switchPoint(); s && t >= s->t) {
    return s->q * std::exp(-((t - s->t) * *curve.dmin()));
  }
  return ArpsRate(curve.arps(), t);
}

double NominalDecline(const ForecastCurve& curve, double t) {
  if (const auto s = curve.switchPoint(); s && t >= s->t) return *curve.dmin();
  const ArpsDecline& c = curve.arps();
  if (ShapeOf(c.b) == Shape::kExponential) return 1.0 / c.a;
  return 1.0 / (c.a + c.b * t);
}

double Cumulative(const ForecastCurve& curve, double t) {
  if (const auto s = curve.switchPoint(); s && t >= s->t) {
    const double dmin = *curve.dmin();
    return s->np + (s->q * -std::expm1(-((t - s->t) * dmin))) / dmin;
  }
  return ArpsCumulative(curve.arps(), t);
}

double TimeToRate(const ForecastCurve& curve, double qLimit) {
  if (std::isnan(qLimit)) return qLimit;
  const ArpsDecline& c = curve.arps();
  if (qLimit >= c.q0) return 0.0;
  if (qLimit <= 0.0) return kInf;
  if (const auto s = curve.switchPoint(); s && qLimit < s->q) {
    return s->t + LogRatio(s->q, qLimit) / *curve.dmin();
  }
  return ArpsTimeToRate(c, qLimit, LogRatio(c.q0, qLimit));
}

Result<double> EndTime(const ForecastCurve& curve, const ForecastEnd& end) {
  double tEnd = kInf;
  if (end.qLimit) {
    const double qLimit = *end.qLimit;
    if (!IsPositiveFinite(qLimit)) return ForecastError::kInvalidLimit;
    if (qLimit > curve.arps().q0) return ForecastError::kLimitAboveQ0;
    tEnd = TimeToRate(curve, qLimit);
  }
  if (end.horizon) {
    const double horizon = *end.horizon;
    if (!(std::isfinite(horizon) && horizon >= 0.0)) return ForecastError::kInvalidHorizon;
    tEnd = std::fmin(tEnd, horizon);
  }
  return tEnd;
}

Result<ReserveEstimate> Reserves(const ForecastCurve& curve, const ForecastEnd& end) {
  const Result<double> tEnd = EndTime(curve, end);
  if (!tEnd) return tEnd.error();
  if (!end.qLimit && !end.horizon && curve.arps().b >= 1.0 && !curve.switchPoint()) {
    return ForecastError::kInfiniteEur;
  }
  const double eur = Cumulative(curve, tEnd.value());
  if (!std::isfinite(eur)) return ForecastError::kEurOverflow;
  return ReserveEstimate{tEnd.value(), eur};
}

namespace {

// q exp(-(x + r)) as q exp(-x) (1 - r), for r below an ulp of x: the
// rounding error r of an exponent x, which taken as it is would be about x
// ulps of exp(-x), so that a rate late in a forecast keeps its digits.
double Decayed(double q, double x, double r) { return (q * std::exp(-x)) * (1.0 - r); }

// The rate at t1 of the curve restarted there (Volume): the exponential's
// q0 exp(-t1 / a) with the quotient's rounding error (t1 - x a) / a (the
// fused product is exact); the others as ArpsRate.
double RestartRate(const ArpsDecline& c, double t1) {
  if (ShapeOf(c.b) != Shape::kExponential) return ArpsRate(c, t1);
  const double x = t1 / c.a;
  return Decayed(c.q0, x, std::fma(-x, c.a, t1) / c.a);
}

}  // namespace

double Volume(const ForecastCurve& curve, double t1, double t2) {
  const std::optional<SwitchPoint> s = curve.switchPoint();
  double volume = 0.0;
  if (!s || t1 < s->t) {
    // The Arps part, [t1, min(t2, t*)], as the curve restarted at t1.
    const ArpsDecline& c = curve.arps();
    const double tArps = s ? std::fmin(t2, s->t) : t2;
    const double aAtT1 = ShapeOf(c.b) == Shape::kExponential ? c.a : c.a + c.b * t1;
    volume = ArpsCumulative({RestartRate(c, t1), aAtT1, c.b}, tArps - t1);
    if (!s || t2 <= s->t) return volume;
    t1 = s->t;
  }
  const double dmin = *curve.dmin();
  // The terminal decline's rate at t1, with the rounding errors of the
  // difference (two-sum) and of the product (fused) in its exponent.
  const double dt = t1 - s->t;
  const double back = dt - t1;
  const double dtError = (t1 - (dt - back)) + (-s->t - back);
  const double x = dt * dmin;
  const double q1 = Decayed(s->q, x, std::fma(dt, dmin, -x) + dtError * dmin);
  return volume + (q1 * -std::expm1(-((t2 - t1) * dmin))) / dmin;
}

Result<RemainingEstimate> RemainingReserves(const ForecastCurve& curve, double tStart,
                                            const ForecastEnd& end) {
  if (!(std::isfinite(tStart) && tStart >= 0.0)) return ForecastError::kInvalidStart;
  double tEnd = kInf;
  bool belowLimit = false;
  if (end.qLimit) {
    const double qLimit = *end.qLimit;
    if (!IsPositiveFinite(qLimit)) return ForecastError::kInvalidLimit;
    tEnd = TimeToRate(curve, qLimit);
    belowLimit = !(Rate(curve, tStart) > qLimit);
  }
  if (end.horizon) {
    const double horizon = *end.horizon;
    if (!(std::isfinite(horizon) && horizon >= 0.0)) return ForecastError::kInvalidHorizon;
    tEnd = std::fmin(tEnd, tStart + horizon);
  }
  if (belowLimit || tEnd < tStart) tEnd = tStart;
  if (tEnd == kInf && curve.arps().b >= 1.0 && !curve.switchPoint()) {
    return ForecastError::kInfiniteEur;
  }
  const double volume = Volume(curve, tStart, tEnd);
  if (!std::isfinite(volume)) return ForecastError::kEurOverflow;
  return RemainingEstimate{tEnd, volume, belowLimit};
}

}  // namespace declfit::forecast
