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

// Adaptive Simpson quadrature with bounded work. Each piece [a, b] with
// its estimate `whole` is halved, and accepted when the two halves' sum
// differs from `whole` by at most 15 times its tolerance (halved with each
// level). A piece whose difference is not finite stops at once: no
// refinement makes an infinite or NaN integrand converge. After kMaxDepth
// levels, or once the evaluations reach their bound, pieces are taken as
// they are; the estimated error of each, |difference| (+infinity or NaN for
// one that is not finite; not the |difference| / 15 of a converged piece:
// a coarse piece's difference underestimates its error), is added to
// `unresolved`.
template <typename F>
class Simpson {
 public:
  Simpson(const F& f, std::int64_t maxEvaluations) : f_(f), maxEvaluations_(maxEvaluations) {}

  // The integral over [a, b], aiming at `relativeTolerance` times the
  // piece's first estimate.
  double Integrate(double a, double b, double relativeTolerance) {
    const double fa = Eval(a), fb = Eval(b), fm = Eval(0.5 * (a + b));
    const double whole = (b - a) / 6.0 * (fa + 4.0 * fm + fb);
    return Refine(a, b, fa, fm, fb, whole, relativeTolerance * std::fabs(whole), kMaxDepth);
  }

  // Evaluations so far, and the estimated error of the pieces that did not
  // reach their tolerance.
  std::int64_t evaluations() const { return evaluations_; }
  double unresolved() const { return unresolved_; }

 private:
  static constexpr int kMaxDepth = 40;

  double Eval(double t) {
    ++evaluations_;
    return f_(t);
  }

  double Refine(double a, double b, double fa, double fm, double fb, double whole, double tolerance, int depth) {
    const double m = 0.5 * (a + b);
    const double lm = 0.5 * (a + m), rm = 0.5 * (m + b);
    const double flm = Eval(lm), frm = Eval(rm);
    const double left = (m - a) / 6.0 * (fa + 4.0 * flm + fm);
    const double right = (b - m) / 6.0 * (fm + 4.0 * frm + fb);
    const double delta = left + right - whole;
    if (std::fabs(delta) <= 15.0 * tolerance) return left + right + delta / 15.0;
    if (!std::isfinite(delta) || depth <= 0 || evaluations_ >= maxEvaluations_) {
      unresolved_ += std::fabs(delta);
      return std::isfinite(delta) ? left + right + delta / 15.0 : left + right;
    }
    return Refine(a, m, fa, flm, fm, left, 0.5 * tolerance, depth - 1) +
           Refine(m, b, fm, frm, fb, right, 0.5 * tolerance, depth - 1);
  }

  const F& f_;
  const std::int64_t maxEvaluations_;
  std::int64_t evaluations_ = 0;
  double unresolved_ = 0.0;
};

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

double RatioCapTime(const RatioTrend& trend) {
  if (!(trend.k > 0.0) || !(trend.cap < std::numeric_limits<double>::infinity())) {
    return std::numeric_limits<double>::infinity();
  }
  return (std::log(trend.cap) - trend.c) / trend.k;
}

double RatioAt(const RatioTrend& trend, double t) {
  return t < RatioCapTime(trend) ? std::exp(trend.c + trend.k * t) : trend.cap;
}

double RatioRate(const ForecastCurve& curve, const RatioTrend& trend, double t) {
  return RatioAt(trend, t) * Rate(curve, t);
}

double RatioVolume(const ForecastCurve& curve, const RatioTrend& trend, double t1, double t2,
                   RatioQuadrature* quadrature) {
  if (!(t2 > t1)) return 0.0;
  if (trend.k == 0.0) return std::exp(trend.c) * Volume(curve, t1, t2);
  // From the cap on, the ratio is constant.
  const double tCap = RatioCapTime(trend);
  if (t2 > tCap) {
    const double from = std::max(t1, tCap);
    const double capped = trend.cap * Volume(curve, from, t2);
    return from > t1 ? RatioVolume(curve, trend, t1, from, quadrature) + capped : capped;
  }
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
  // The hyperbolic (or harmonic) part: quadrature, each piece to a relative
  // tolerance of its own first estimate.
  const auto f = [&](double t) { return RatioRate(curve, trend, t); };
  Simpson<decltype(f)> simpson(f, quadrature != nullptr ? quadrature->maxEvaluations : kMaxRatioEvaluations);
  const double l1 = std::log1p(t1 / arps.a), l2 = std::log1p(t2 / arps.a);
  double part = 0.0;
  double a = t1;
  for (int i = 1; i <= kPieces; ++i) {
    const double b = i == kPieces ? t2 : arps.a * std::expm1(l1 + (l2 - l1) * i / kPieces);
    if (!(b > a)) continue;
    part += simpson.Integrate(a, b, kRatioRelativeTolerance);
    a = b;
  }
  if (quadrature != nullptr) {
    quadrature->evaluations += simpson.evaluations();
    quadrature->unresolved += simpson.unresolved();
  }
  return volume + part;
}

}  // namespace declfit::forecast
