// Independent references for the forecast tests, in long double (64-bit
// significand, 11 bits more than a double): the textbook curve formulas, the
// series of the b -> 0 and b -> 1 limits, and adaptive Simpson quadrature of
// the rate. None of them shares code or operation order with forecast/.
#pragma once

#include <cmath>
#include <functional>

namespace declfit::forecast::testing {

// The distance of `actual` from the reference `expected` in units of the last
// place of the double nearest `expected`.
inline double UlpsFrom(long double expected, double actual) {
  const double nearest = static_cast<double>(expected);
  if (nearest == 0.0) return actual == 0.0 ? 0.0 : HUGE_VAL;
  const long double ulp = std::ldexp(1.0L, std::ilogb(nearest) - 52);
  return static_cast<double>(std::fabs(static_cast<long double>(actual) - expected) / ulp);
}

// A curve with its parameters in long double; dmin = 0: no terminal decline.
struct ReferenceCurve {
  long double q0, a, b, dmin = 0.0L;

  // The switch time (1 / dmin - a) / b, the switch rate q0 (a dmin)^(1/b).
  long double SwitchTime() const { return (1.0L / dmin - a) / b; }
  long double SwitchRate() const { return q0 * std::pow(a * dmin, 1.0L / b); }
  bool Switches(long double t) const { return dmin > 0.0L && b > 0.0L && t > SwitchTime(); }

  // The textbook rate: q0 (1 + b t / a)^(-1/b), q0 exp(-t / a) for b = 0, and
  // q* exp(-dmin (t - t*)) after a switch. Accurate for b away from 0.
  long double Rate(long double t) const {
    if (Switches(t)) return SwitchRate() * std::exp(-dmin * (t - SwitchTime()));
    if (b == 0.0L) return q0 * std::exp(-t / a);
    return q0 * std::pow(1.0L + b * t / a, -1.0L / b);
  }
};

// Adaptive Simpson with the Richardson correction: integral of f on [lo, hi]
// to a relative tolerance of about 1e-17.
inline long double Simpson(const std::function<long double(long double)>& f, long double lo,
                           long double hi) {
  struct Step {
    const std::function<long double(long double)>& f;
    long double Run(long double lo, long double hi, long double flo, long double fmid,
                    long double fhi, long double whole, long double tolerance, int depth) const {
      const long double mid = (lo + hi) / 2, left = (lo + mid) / 2, right = (mid + hi) / 2;
      const long double fleft = f(left), fright = f(right);
      const long double halfWidth = (hi - lo) / 12;
      const long double leftPart = halfWidth * (flo + 4 * fleft + fmid);
      const long double rightPart = halfWidth * (fmid + 4 * fright + fhi);
      const long double delta = leftPart + rightPart - whole;
      if (depth <= 0 || std::fabs(delta) <= 15 * tolerance) {
        return leftPart + rightPart + delta / 15;
      }
      return Run(lo, mid, flo, fleft, fmid, leftPart, tolerance / 2, depth - 1) +
             Run(mid, hi, fmid, fright, fhi, rightPart, tolerance / 2, depth - 1);
    }
  };
  const long double flo = f(lo), fhi = f(hi), fmid = f((lo + hi) / 2);
  const long double whole = (hi - lo) / 6 * (flo + 4 * fmid + fhi);
  const long double tolerance = 1e-17L * std::fabs(whole) + 1e-30L;
  return Step{f}.Run(lo, hi, flo, fmid, fhi, whole, tolerance, 40);
}

// Np(t) of `curve` by quadrature, split at the switch where q'' jumps.
inline long double QuadratureCumulative(const ReferenceCurve& curve, long double t) {
  const auto rate = [&curve](long double s) { return curve.Rate(s); };
  if (!curve.Switches(t)) return Simpson(rate, 0.0L, t);
  const long double tSwitch = curve.SwitchTime();
  return Simpson(rate, 0.0L, tSwitch) + Simpson(rate, tSwitch, t);
}

// Near b = 0: ln(q / q0) = -log1p(u) / b = -x (1 - u/2 + u^2/3 - ...), u = b x,
// x = t / a. Returns the series factor s, so that ln(q / q0) = -x s.
inline long double Log1pOverU(long double u) {
  long double sum = 0.0L, power = 1.0L;
  for (int k = 1; k <= 12; ++k) {
    sum += power / k;
    power *= -u;
  }
  return sum;
}

// Near b = 0: the rate, the volume and the time to qLimit from the series.
struct SmallBReference {
  long double q0, a, b;
  long double Rate(long double t) const {
    const long double x = t / a;
    return q0 * std::exp(-x * Log1pOverU(b * x));
  }
  long double Cumulative(long double t) const {
    const long double x = t / a;
    return q0 * a * -std::expm1(-(1.0L - b) * x * Log1pOverU(b * x)) / (1.0L - b);
  }
  // a expm1(b g) / b = a g (1 + bg/2 + (bg)^2/6 + ...), g = ln(q0 / qLimit).
  long double TimeToRate(long double qLimit) const {
    const long double g = std::log(q0 / qLimit), y = b * g;
    long double sum = 0.0L, term = 1.0L;
    for (int k = 1; k <= 12; ++k) {
      sum += term;
      term *= y / (k + 1);
    }
    return a * g * sum;
  }
};

// Near b = 1, with e = 1 - b and L = log1p(b t / a): q = q0 exp(-L / b) has
// no cancellation; Np = q0 a (1 - exp(-y)) / e, y = e L / b, from its series
// q0 a (L / b) (1 - y/2 + y^2/6 - ...).
struct NearHarmonicReference {
  long double q0, a, b;
  long double Rate(long double t) const { return q0 * std::exp(-std::log1p(b * t / a) / b); }
  long double Cumulative(long double t) const {
    const long double logTerm = std::log1p(b * t / a) / b;
    const long double y = (1.0L - b) * logTerm;
    long double sum = 0.0L, term = 1.0L;
    for (int k = 1; k <= 12; ++k) {
      sum += term;
      term *= -y / (k + 1);
    }
    return q0 * a * logTerm * sum;
  }
  long double TimeToRate(long double qLimit) const {
    return a * std::expm1(b * std::log(q0 / qLimit)) / b;
  }
};

}  // namespace declfit::forecast::testing
