// An independent least-squares fit of the hyperbolic decline, slow and plain:
// a dense grid in b, and for each b a search over a (a log-spaced scan, then
// golden sections) with the best q0 in closed form, q0 entering linearly.
// It shares no code with the fit under test.
#pragma once

#include <cmath>
#include <span>

namespace declfit::robust::testing {

// The shape (1 + b t / a)^(-1/b), through log1p so that it stays exact as b
// goes to 0, where (1 + b x) would round away the digits of b x.
inline double Shape(double t, double a, double b) {
  const double x = t / a;
  return b == 0.0 ? std::exp(-x) : std::exp(-std::log1p(b * x) / b);
}

// The sum of squares at (a, b) with the best q0.
inline double ProfileSse(std::span<const double> t, std::span<const double> q, double a, double b) {
  double sff = 0, syf = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double f = Shape(t[i], a, b);
    sff += f * f;
    syf += q[i] * f;
  }
  const double q0 = syf / sff;
  double sse = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double r = q[i] - q0 * Shape(t[i], a, b);
    sse += r * r;
  }
  return sse;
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

// The smallest sum of squares over a, for one b.
inline double BestOverA(std::span<const double> t, std::span<const double> q, double b) {
  const double span = t.back() > 0 ? t.back() : 1.0;
  const double step = 0.1;
  double best = INFINITY, bestLog = 0.0;
  for (double la = std::log(span * 1e-3); la < std::log(span * 1e3); la += step) {
    const double s = ProfileSse(t, q, std::exp(la), b);
    if (s < best) best = s, bestLog = la;
  }
  double at;
  const auto g = [&](double la) { return ProfileSse(t, q, std::exp(la), b); };
  return std::fmin(best, GoldenMinimum(g, bestLog - step, bestLog + step, &at));
}

// The smallest sum of squares of the hyperbolic curve with 0 <= b <= bMax.
inline double ReferenceSse(std::span<const double> t, std::span<const double> q, double bMax) {
  const double step = bMax / 100.0;
  double best = INFINITY, bestB = 0.0;
  for (int j = 0; j <= 100; ++j) {
    const double s = BestOverA(t, q, step * j);
    if (s < best) best = s, bestB = step * j;
  }
  double at;
  const auto g = [&](double b) { return BestOverA(t, q, b); };
  return std::fmin(best, GoldenMinimum(g, std::fmax(0.0, bestB - step), std::fmin(bMax, bestB + step), &at));
}

}  // namespace declfit::robust::testing
