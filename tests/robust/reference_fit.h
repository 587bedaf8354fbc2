// An independent least-squares fit of the decline curves, slow and plain:
// for each b, a search over a (a log-spaced scan, then golden sections) with
// the best q0 in closed form, q0 entering linearly (ln q0, in log space);
// over b, a grid and then golden sections on the profile. It shares no code
// with the fit under test.
#pragma once

#include <cmath>
#include <span>

namespace declfit::robust::testing {

// ln of the shape (1 + b t / a)^(-1/b), through log1p so that it stays exact
// as b goes to 0, where (1 + b x) would round away the digits of b x; taken
// as a log, it does not underflow on steep curves.
inline double LogShape(double t, double a, double b) {
  const double x = t / a;
  return b == 0.0 ? -x : -std::log1p(b * x) / b;
}

inline double Shape(double t, double a, double b) { return std::exp(LogShape(t, a, b)); }

// One point of the profile: the best q0 at (a, b) and its sum of squares.
struct ReferencePoint {
  double sse = INFINITY;
  double q0 = NAN, a = NAN, b = NAN;
};

// The sum of squares at (a, b) with the best q0: of q - q^, or with `log` of
// ln q - ln q^. A curve that underflows at every point has q0 = 0 and the
// sum of the squared rates.
inline ReferencePoint Profile(std::span<const double> t, std::span<const double> q, double a, double b,
                              bool log = false) {
  ReferencePoint p;
  p.a = a;
  p.b = b;
  double sse = 0;
  if (log) {
    double mean = 0;
    for (std::size_t i = 0; i < t.size(); ++i) mean += std::log(q[i]) - LogShape(t[i], a, b);
    mean /= static_cast<double>(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double r = std::log(q[i]) - LogShape(t[i], a, b) - mean;
      sse += r * r;
    }
    p.q0 = std::exp(mean);
  } else {
    double sff = 0, syf = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double f = Shape(t[i], a, b);
      sff += f * f;
      syf += q[i] * f;
    }
    p.q0 = sff > 0 ? syf / sff : 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double r = q[i] - p.q0 * Shape(t[i], a, b);
      sse += r * r;
    }
  }
  p.sse = std::isfinite(sse) ? sse : INFINITY;
  return p;
}

inline double ProfileSse(std::span<const double> t, std::span<const double> q, double a, double b) {
  return Profile(t, q, a, b).sse;
}

// The minimum of g on [lo, hi] by golden sections, assuming one minimum.
template <typename G>
double GoldenMinimum(G g, double lo, double hi, double* at) {
  const double r = (std::sqrt(5.0) - 1.0) / 2.0;
  double x1 = hi - r * (hi - lo), x2 = lo + r * (hi - lo);
  double f1 = g(x1), f2 = g(x2);
  for (int i = 0; i < 80; ++i) {
    if (f1 < f2) {
      hi = x2, x2 = x1, f2 = f1, x1 = hi - r * (hi - lo), f1 = g(x1);
    } else {
      lo = x1, x1 = x2, f1 = f2, x2 = lo + r * (hi - lo), f2 = g(x2);
    }
  }
  *at = (lo + hi) / 2.0;
  return g(*at);
}

// The scan over a: ln a from span * 1e-5 to span * 1e5 in steps of 0.25.
struct AScan {
  static constexpr double kStep = 0.25;
  static constexpr double kDecades = 5.0;
};

// The best point over a, for one b; `interior` says whether the scan's
// minimum was inside its range (a finite optimum), not at an end of it.
struct ReferenceFitResult : ReferencePoint {
  bool interior = false;
};

inline ReferenceFitResult BestPointOverA(std::span<const double> t, std::span<const double> q, double b,
                                         bool log = false) {
  const double span = t.back() > 0 ? t.back() : 1.0;
  const double lo = std::log(span) - AScan::kDecades * std::log(10.0);
  const double hi = std::log(span) + AScan::kDecades * std::log(10.0);
  ReferencePoint best;
  double bestLog = lo;
  for (double la = lo; la <= hi; la += AScan::kStep) {
    const ReferencePoint p = Profile(t, q, std::exp(la), b, log);
    if (p.sse < best.sse) best = p, bestLog = la;
  }
  ReferenceFitResult result;
  static_cast<ReferencePoint&>(result) = best;
  result.interior = bestLog > lo + AScan::kStep && bestLog < hi - 2 * AScan::kStep;
  double at;
  const auto g = [&](double la) { return Profile(t, q, std::exp(la), b, log).sse; };
  GoldenMinimum(g, bestLog - AScan::kStep, bestLog + AScan::kStep, &at);
  const ReferencePoint polished = Profile(t, q, std::exp(at), b, log);
  if (polished.sse < result.sse) static_cast<ReferencePoint&>(result) = polished;
  return result;
}

// The smallest sum of squares over a, for one b.
inline double BestOverA(std::span<const double> t, std::span<const double> q, double b) {
  return BestPointOverA(t, q, b).sse;
}

// The least-squares curve with bLow <= b <= bHigh (bLow == bHigh: b held):
// a grid of 41 values of b, then golden sections on the profile around the
// best of them.
inline ReferenceFitResult ReferenceFit(std::span<const double> t, std::span<const double> q, double bLow,
                                       double bHigh, bool log = false) {
  if (bLow == bHigh) return BestPointOverA(t, q, bLow, log);
  constexpr int kGrid = 40;
  const double step = (bHigh - bLow) / kGrid;
  ReferenceFitResult best;
  for (int j = 0; j <= kGrid; ++j) {
    const ReferenceFitResult p = BestPointOverA(t, q, bLow + step * j, log);
    if (p.sse < best.sse) best = p;
  }
  double at;
  const auto g = [&](double b) { return BestPointOverA(t, q, b, log).sse; };
  GoldenMinimum(g, std::fmax(bLow, best.b - step), std::fmin(bHigh, best.b + step), &at);
  const ReferenceFitResult polished = BestPointOverA(t, q, at, log);
  if (polished.sse < best.sse) best = polished;
  return best;
}

// The smallest sum of squares of the hyperbolic curve with 0 <= b <= bMax.
inline double ReferenceSse(std::span<const double> t, std::span<const double> q, double bMax) {
  return ReferenceFit(t, q, 0.0, bMax).sse;
}

}  // namespace declfit::robust::testing
