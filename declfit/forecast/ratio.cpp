#include "declfit/forecast/ratio.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace declfit::forecast {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The volume of R q over [t1, t2] on a part where q is exponential with
// decline d: q(t) = q(t1) exp(-d (t - t1)).
double ExponentialPart(double rAtT1, double qAtT1, double growth, double t1, double t2) {
  const double g = growth;
  const double length = t2 - t1;
  const double factor = g == 0.0 ? length : std::expm1(g * length) / g;
  return rAtT1 * qAtT1 * factor;
}

// Adaptive Simpson on f over [a, b], whole-interval estimate `whole`.
template <typename F>
double Simpson(const F& f, double a, double b, double fa, double fm, double fb, double whole, double tolerance,
               int depth) {
  const double m = 0.5 * (a + b);
  const double lm = 0.5 * (a + m), rm = 0.5 * (m + b);
  const double flm = f(lm), frm = f(rm);
  const double left = (m - a) / 6.0 * (fa + 4.0 * flm + fm);
  const double right = (b - m) / 6.0 * (fm + 4.0 * frm + fb);
  const double delta = left + right - whole;
  if (depth <= 0 || std::fabs(delta) <= 15.0 * tolerance) return left + right + delta / 15.0;
  return Simpson(f, a, m, fa, flm, fm, left, 0.5 * tolerance, depth - 1) +
         Simpson(f, m, b, fm, frm, fb, right, 0.5 * tolerance, depth - 1);
}

constexpr double kRelativeTolerance = 1e-12;
constexpr int kMaxDepth = 40;
// Pieces the hyperbolic part is first cut into, evenly in log(1 + t): the
// rate falls fastest early, and the pieces are shorter there.
constexpr int kPieces = 16;

}  // namespace

RatioTrend FitRatioTrend(std::span<const double> t, std::span<const double> ratio, RatioModel model,
                         double maxGrowth) {
  RatioTrend r;
  r.model = model;
  const std::size_t n = std::min(t.size(), ratio.size());
  const int k1 = model == RatioModel::kConstant ? 1 : 2;
  double sumT = 0.0, sumY = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sumT += t[i];
    sumY += std::log(ratio[i]);
  }
  const double dn = static_cast<double>(n);
  if (n == 0) return r;
  const double meanT = sumT / dn, meanY = sumY / dn;
  double stt = 0.0, sty = 0.0, syy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dt = t[i] - meanT, dy = std::log(ratio[i]) - meanY;
    stt += dt * dt;
    sty += dt * dy;
    syy += dy * dy;
  }
  if (model == RatioModel::kLogLinear) {
    if (!(stt > 0.0)) return r;
    r.k = sty / stt;
    if (std::fabs(r.k) > maxGrowth) {
      r.k = std::copysign(maxGrowth, r.k);
      r.kAtBound = true;
    }
  }
  r.c = meanY - r.k * meanT;  // the least-squares c for this k
  for (std::size_t i = 0; i < n; ++i) {
    const double e = std::log(ratio[i]) - (r.c + r.k * t[i]);
    r.sse += e * e;
  }
  r.n = static_cast<int>(n);
  r.rmse = std::sqrt(r.sse / dn);
  r.r2 = model == RatioModel::kLogLinear && syy > 0.0 ? 1.0 - r.sse / syy : kNaN;
  r.aicc = dn > k1 + 1 ? dn * std::log(r.sse / dn) + 2.0 * k1 + 2.0 * k1 * (k1 + 1) / (dn - k1 - 1) : kNaN;
  r.seC = r.seK = kNaN;
  if (dn > k1) {
    const double s2 = r.sse / (dn - k1);
    if (model == RatioModel::kConstant || r.kAtBound) {
      // c alone is free: its standard error is that of the mean of the
      // residuals about the held line.
      r.seC = std::sqrt(s2 / dn);
    } else {
      r.seK = std::sqrt(s2 / stt);
      r.seC = std::sqrt(s2 * (1.0 / dn + meanT * meanT / stt));
    }
  }
  return r;
}

double RatioAt(const RatioTrend& trend, double t) { return std::exp(trend.c + trend.k * t); }

double RatioRate(const ForecastCurve& curve, const RatioTrend& trend, double t) {
  return RatioAt(trend, t) * Rate(curve, t);
}

double RatioVolume(const ForecastCurve& curve, const RatioTrend& trend, double t1, double t2) {
  if (!(t2 > t1)) return 0.0;
  if (trend.k == 0.0) return std::exp(trend.c) * Volume(curve, t1, t2);
  const ArpsDecline& arps = curve.arps();
  const double tSwitch = curve.switchPoint() ? curve.switchPoint()->t : std::numeric_limits<double>::infinity();
  double volume = 0.0;
  // The terminal part, exponential at dmin.
  if (t2 > tSwitch) {
    const double from = std::max(t1, tSwitch);
    volume += ExponentialPart(RatioAt(trend, from), Rate(curve, from), trend.k - *curve.dmin(), from, t2);
    t2 = from;
  }
  if (!(t2 > t1)) return volume;
  if (arps.b < kExponentialB) {
    return volume + ExponentialPart(RatioAt(trend, t1), Rate(curve, t1), trend.k - 1.0 / arps.a, t1, t2);
  }
  // The hyperbolic (or harmonic) part: quadrature.
  const auto f = [&](double t) { return RatioRate(curve, trend, t); };
  const double l1 = std::log1p(t1 / arps.a), l2 = std::log1p(t2 / arps.a);
  double part = 0.0;
  double a = t1;
  for (int i = 1; i <= kPieces; ++i) {
    const double b = i == kPieces ? t2 : arps.a * std::expm1(l1 + (l2 - l1) * i / kPieces);
    if (!(b > a)) continue;
    const double fa = f(a), fb = f(b), fm = f(0.5 * (a + b));
    const double whole = (b - a) / 6.0 * (fa + 4.0 * fm + fb);
    part += Simpson(f, a, b, fa, fm, fb, whole, kRelativeTolerance * std::fabs(whole), kMaxDepth);
    a = b;
  }
  return volume + part;
}

}  // namespace declfit::forecast
