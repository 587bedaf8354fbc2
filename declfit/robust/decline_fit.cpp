#include "declfit/robust/decline_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <Eigen/Dense>
#include <ceres/ceres.h>

#include "declfit/robust/decline_shape_kernel.h"

namespace declfit::robust {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Bounds of the scaled coefficients (q0 / q_peak, a / t_span). q0 and a must
// stay positive; a fit that runs to one of these bounds has found no decline
// the data define, and fails.
constexpr double kMinScaledQ0 = 1e-12;
constexpr double kMinScaledA = 1e-9;
constexpr double kMaxScaledA = 1e9;

// Relative tolerances of the solver, on the scaled problem.
constexpr double kFunctionTolerance = 1e-14;
constexpr double kGradientTolerance = 1e-16;
constexpr double kParameterTolerance = 1e-12;

// b values tried as starts of the hyperbolic fit, as fractions of bMax.
constexpr int kStartGridSize = 8;

// The values of a tried as starts over a, in spans: 10^(k / 5) for k from
// -20 to 10, 1e-4 to 100 spans, a factor of 1.58 apart.
constexpr int kAGridLow = -20;
constexpr int kAGridHigh = 10;
constexpr double kAGridStepsPerDecade = 5.0;

// The k-th value of a in the grid, in spans.
double GridA(int k) { return std::pow(10.0, k / kAGridStepsPerDecade); }

// A solution collapses onto the first point when its curve, at every later
// time, is below this fraction of the largest rate there: it keeps the first
// point and is zero after it, whatever the later points say.
constexpr double kCollapseFraction = 1e-3;

// AICc values closer than this fraction of their size (or than this, below
// 1) are a tie.
constexpr double kAiccTie = 1e-9;

// A start of a fit of two coefficients in another basin is solved from when
// its sum of squares is below this multiple of the best objective so far.
constexpr double kOtherBasin = 1.5;
constexpr int kMaxBasins = 3;

// A solution whose objective is within this fraction of another's is no
// worse than it: the solver's tolerance on the scaled objective.
constexpr double kSameObjective = 1e-9;

// Iterations in a row with b on a bound that end a warm start's free solve.
constexpr int kBoundIterations = 3;

// The solver's end is taken as a stationary point when no free coefficient,
// moved by its own size, would change the objective by more than this
// fraction of it, to first order: it stopped on its iteration count or a
// flag, not away from the optimum.
constexpr double kStationaryGradient = 1e-7;

// The covariance fails where J^T J is closer to singular than this (the
// ratio of its smallest eigenvalue to its largest).
constexpr double kMinReciprocalCondition = 1e-14;

// The points of a fit, scaled: T = t / tSpan in [0, 1], Y = q / qPeak in (0, 1],
// and ln Y (the lowest double's log for rates that are not positive).
struct ScaledWell {
  std::vector<double> T;
  std::vector<double> Y;
  std::vector<double> logY;
  double tSpan = 1.0;
  double qPeak = 1.0;
};

ScaledWell Scale(std::span<const double> t, std::span<const double> q) {
  ScaledWell w;
  w.tSpan = 0.0;
  for (const double v : t) w.tSpan = std::max(w.tSpan, v);
  if (!(w.tSpan > 0.0)) w.tSpan = 1.0;
  w.qPeak = 0.0;
  for (const double v : q) w.qPeak = std::max(w.qPeak, std::fabs(v));
  if (!(w.qPeak > 0.0)) w.qPeak = 1.0;
  w.T.reserve(t.size());
  w.Y.reserve(q.size());
  w.logY.reserve(q.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    w.T.push_back(t[i] / w.tSpan);
    w.Y.push_back(q[i] / w.qPeak);
    w.logY.push_back(std::log(w.Y.back() > 0.0 ? w.Y.back() : std::numeric_limits<double>::min()));
  }
  return w;
}

// Residuals of the points [begin, end), with parameter blocks q0, a and, for
// the hyperbolic curve, b, each of size one: r_i = q0 f(T_i) - Y_i, or in log
// space ln q0 + ln f(T_i) - ln Y_i.
//
// The solver judges each trial step by its cost alone, and asks for the
// Jacobian only at a step it accepts, at the same coefficients: the shapes
// of the last cost are kept for it. (Ceres evaluates one problem on one
// thread here, so the kept values need no lock.)
class DeclineResiduals final : public ceres::CostFunction {
 public:
  DeclineResiduals(Model model, Residuals space, const ScaledWell& well, std::size_t begin, std::size_t end)
      : model_(model), space_(space), well_(well), begin_(begin), end_(end), kept_(end - begin) {
    set_num_residuals(static_cast<int>(end - begin));
    const int blocks = model == Model::kHyperbolic ? 3 : 2;
    for (int i = 0; i < blocks; ++i) mutable_parameter_block_sizes()->push_back(1);
  }

  bool Evaluate(double const* const* parameters, double* residuals,
                double** jacobians) const override {
    const double q0 = parameters[0][0];
    const double a = parameters[1][0];
    const double b = model_ == Model::kHyperbolic ? parameters[2][0] : 0.0;
    const bool reuse = jacobians != nullptr && keptValid_ && a == keptA_ && b == keptB_;
    // One loop per residual space: the branch stays out of the loops over
    // the points, the solver's hot path.
    if (space_ == Residuals::kLog) {
      const double logQ0 = std::log(q0);
      for (std::size_t i = begin_; i < end_; ++i) {
        const std::size_t r = i - begin_;
        if (!reuse) kept_[r] = CurveBase(model_, well_.T[i], a, b);
        residuals[r] = logQ0 + CurveLogShapeFrom(model_, a, b, kept_[r]).f - well_.logY[i];
      }
    } else {
      for (std::size_t i = begin_; i < end_; ++i) {
        const std::size_t r = i - begin_;
        if (!reuse) kept_[r] = CurveBase(model_, well_.T[i], a, b);
        residuals[r] = q0 * kept_[r].f - well_.Y[i];
      }
    }
    keptValid_ = true;
    keptA_ = a;
    keptB_ = b;
    if (jacobians == nullptr) return true;
    if (space_ == Residuals::kLog) {
      for (std::size_t i = begin_; i < end_; ++i) {
        const std::size_t r = i - begin_;
        const ShapeValue s = CurveLogShapeFrom(model_, a, b, kept_[r]);
        if (jacobians[0] != nullptr) jacobians[0][r] = 1.0 / q0;
        if (jacobians[1] != nullptr) jacobians[1][r] = s.dfda;
        if (model_ == Model::kHyperbolic && jacobians[2] != nullptr) jacobians[2][r] = s.dfdb;
      }
      return true;
    }
    for (std::size_t i = begin_; i < end_; ++i) {
      const std::size_t r = i - begin_;
      const ShapeValue s = CurveShapeFrom(model_, a, b, kept_[r]);
      if (jacobians[0] != nullptr) jacobians[0][r] = s.f;
      if (jacobians[1] != nullptr) jacobians[1][r] = q0 * s.dfda;
      if (model_ == Model::kHyperbolic && jacobians[2] != nullptr) jacobians[2][r] = q0 * s.dfdb;
    }
    return true;
  }

 private:
  Model model_;
  Residuals space_;
  const ScaledWell& well_;
  std::size_t begin_;
  std::size_t end_;
  // The shapes at (keptA_, keptB_), of the last evaluation.
  mutable std::vector<ShapeBase> kept_;
  mutable bool keptValid_ = false;
  mutable double keptA_ = 0.0;
  mutable double keptB_ = 0.0;
};

// A start: scaled q0, a and b, and the sum of squares there (only to rank
// starts).
struct Start {
  double q0 = 1.0;
  double a = 1.0;
  double b = 0.0;
  double sse = kInfinity;
};

// The points the start values are drawn from: all of them, or evenly spaced
// ones when there are many, which choose the start as well at a fraction of
// the cost; the fit itself uses every point.
constexpr std::size_t kMaxStartPoints = 40;

ScaledWell StartPoints(const ScaledWell& w) {
  const std::size_t n = w.T.size();
  if (n <= kMaxStartPoints) return w;
  ScaledWell some;
  some.tSpan = w.tSpan;
  some.qPeak = w.qPeak;
  for (std::size_t k = 0; k < kMaxStartPoints; ++k) {
    const std::size_t i = k * (n - 1) / (kMaxStartPoints - 1);  // first and last included
    some.T.push_back(w.T[i]);
    some.Y.push_back(w.Y[i]);
    some.logY.push_back(w.logY[i]);
  }
  return some;
}

// Least-squares line y = c + d x.
struct Line {
  double c = 0.0;
  double d = 0.0;
  bool ok = false;
};

// The line through (T_i, y_i), y_i the rates transformed.
Line FitLine(const ScaledWell& w, const std::vector<double>& y) {
  const double n = static_cast<double>(w.T.size());
  double sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < w.T.size(); ++i) {
    sx += w.T[i];
    sy += y[i];
  }
  const double mx = sx / n, my = sy / n;
  double sxx = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < w.T.size(); ++i) {
    const double dx = w.T[i] - mx;
    sxx += dx * dx;
    sxy += dx * (y[i] - my);
  }
  Line line;
  if (!(sxx > 0.0)) return line;
  line.d = sxy / sxx;
  line.c = my - line.d * mx;
  line.ok = std::isfinite(line.c) && std::isfinite(line.d);
  return line;
}

// Completes a start of given a and b with the q0 that minimises its sum of
// squares (q0 enters linearly, and ln q0 in log space) and that sum.
Start Complete(Model model, Residuals space, const ScaledWell& w, double a, double b) {
  Start s;
  s.a = std::clamp(a, kMinScaledA, kMaxScaledA);
  s.b = b;
  if (space == Residuals::kLog) {
    // ln q0 is the mean of ln Y - ln f; the sum of squares is about it.
    std::vector<double> d(w.T.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < w.T.size(); ++i) {
      d[i] = w.logY[i] - CurveLogShapeFrom(model, s.a, b, CurveBase(model, w.T[i], s.a, b)).f;
      sum += d[i];
    }
    const double mean = sum / static_cast<double>(d.size());
    double sse = 0.0;
    for (const double v : d) sse += (v - mean) * (v - mean);
    s.q0 = std::max(std::exp(mean), kMinScaledQ0);
    s.sse = std::isfinite(sse) ? sse : kInfinity;
    return s;
  }
  double sff = 0.0, syf = 0.0, syy = 0.0;
  for (std::size_t i = 0; i < w.T.size(); ++i) {
    const double f = CurveValue(model, w.T[i], s.a, b);
    sff += f * f;
    syf += w.Y[i] * f;
    syy += w.Y[i] * w.Y[i];
  }
  s.q0 = sff > 0.0 && syf > 0.0 ? std::max(syf / sff, kMinScaledQ0) : 1.0;
  // The sum of squares at that q0; it only ranks the starts, so the
  // cancellation of this form does not matter.
  const double sse = syy - 2.0 * s.q0 * syf + s.q0 * s.q0 * sff;
  s.sse = std::isfinite(sse) ? sse : kInfinity;
  return s;
}

// The lines of the transformed rates against t, from which start values are
// read: ln q for the exponential curve, 1 / q for the harmonic one, and
// q^-b = q0^-b (1 + b t / a) for the hyperbolic one at each b.
struct StartLines {
  const ScaledWell& w;
  std::vector<double> y = std::vector<double>(w.Y.size());

  Line Of(double power) {  // the line of q^power, or of ln q for power 0
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = power == 0.0 ? w.logY[i] : std::exp(power * w.logY[i]);
    return FitLine(w, y);
  }
};

// The best start over the grid of a, for one b: a profile of the sum of
// squares, q0 in closed form at each a.
Start BestOverA(Model model, Residuals space, const ScaledWell& w, double b) {
  Start best;
  for (int k = kAGridLow; k <= kAGridHigh; ++k) {
    const Start s = Complete(model, space, w, GridA(k), b);
    if (s.sse < best.sse) best = s;
  }
  return best;
}

// A start over a, for one b, polished on every point: the grid of a within
// three of its steps either side of the start, then golden sections on ln a
// within a step of the best of them, q0 in closed form at each a. The
// starts are drawn from a subset of the points; a suspect fit of two
// coefficients, where the solver can crawl along the valley of q0 and a (a
// large residual slows Gauss-Newton steps to a linear rate), starts at the
// minimum of the profile itself.
Start PolishOverA(Model model, Residuals space, const ScaledWell& w, const Start& start) {
  const double step = std::log(10.0) / kAGridStepsPerDecade;  // the grid's step in ln a
  const auto at = [&](double logA) { return Complete(model, space, w, std::exp(logA), start.b); };
  double centre = std::log(start.a);
  Start best = at(centre);
  for (int k = -3; k <= 3; ++k) {
    const Start s = at(std::log(start.a) + k * step);
    if (s.sse < best.sse) {
      best = s;
      centre = std::log(start.a) + k * step;
    }
  }
  const double r = (std::sqrt(5.0) - 1.0) / 2.0;
  double lo = centre - step, hi = centre + step;
  double l1 = hi - r * (hi - lo), l2 = lo + r * (hi - lo);
  Start x1 = at(l1), x2 = at(l2);
  for (int i = 0; i < 60; ++i) {
    if (x1.sse < x2.sse) {
      hi = l2;
      l2 = l1;
      x2 = x1;
      l1 = hi - r * (hi - lo);
      x1 = at(l1);
    } else {
      lo = l1;
      l1 = l2;
      x1 = x2;
      l2 = lo + r * (hi - lo);
      x2 = at(l2);
    }
  }
  const Start& polished = x1.sse < x2.sse ? x1 : x2;
  return polished.sse < best.sse ? polished : best;
}

// Start values from the data. For the exponential curve, the line of ln q
// against t; for the harmonic one, the line of 1 / q against t; for the
// hyperbolic one, the line of q^-b for each b of a grid over (0, bMax], and
// the best of those and of the two others is kept. Rates that are not
// positive take no part in the lines.
Start FindStart(Model model, Residuals space, const ScaledWell& w, double bMax) {
  StartLines lines{w};
  const Line exponential = lines.Of(0.0);
  // Rates that do not fall give a flat start, a = 10 spans.
  const double aExponential = exponential.ok && exponential.d < 0.0 ? -1.0 / exponential.d : 10.0;
  if (model == Model::kExponential) return Complete(model, space, w, aExponential, 0.0);

  const Line harmonic = lines.Of(-1.0);
  const double aHarmonic =
      harmonic.ok && harmonic.c > 0.0 && harmonic.d > 0.0 ? harmonic.c / harmonic.d : aExponential;
  if (model == Model::kHarmonic) return Complete(model, space, w, aHarmonic, 1.0);

  Start best = Complete(model, space, w, aExponential, 0.0);
  const auto consider = [&](double a, double b) {
    if (b > bMax) return;
    const Start s = Complete(model, space, w, a, b);
    if (s.sse < best.sse) best = s;
  };
  consider(aHarmonic, 1.0);
  for (int j = 1; j <= kStartGridSize; ++j) {
    const double b = bMax * j / kStartGridSize;
    const Line grid = lines.Of(-b);
    if (grid.ok && grid.c > 0.0 && grid.d > 0.0) consider(b * grid.c / grid.d, b);
  }
  return best;
}

// The further starts of a suspect fit, best first: for the hyperbolic curve
// the best a for each b of the grid over [0, bMax] (with b = 1 when inside),
// a profile in which q0 and a are nearly separable; for the others each
// local minimum of the profile over a.
std::vector<Start> ProfileStarts(Model model, Residuals space, const ScaledWell& w, double bMax) {
  std::vector<Start> starts;
  if (model != Model::kHyperbolic) {
    // Each local minimum of the profile over a.
    std::vector<Start> grid;
    const double b = model == Model::kHarmonic ? 1.0 : 0.0;
    for (int k = kAGridLow; k <= kAGridHigh; ++k) grid.push_back(Complete(model, space, w, GridA(k), b));
    for (std::size_t i = 0; i < grid.size(); ++i) {
      const bool fromLeft = i == 0 || grid[i].sse <= grid[i - 1].sse;
      const bool fromRight = i + 1 == grid.size() || grid[i].sse < grid[i + 1].sse;
      if (fromLeft && fromRight) starts.push_back(grid[i]);
    }
  } else {
    for (int j = 0; j <= kStartGridSize; ++j) starts.push_back(BestOverA(model, space, w, bMax * j / kStartGridSize));
    if (bMax > 1.0) starts.push_back(BestOverA(model, space, w, 1.0));
  }
  std::stable_sort(starts.begin(), starts.end(), [](const Start& x, const Start& y) { return x.sse < y.sse; });
  return starts;
}

// The points of the transient profile (TransientProfile): every point of a
// short well; of a longer one, the first kDenseProfilePoints one by one,
// then points spaced evenly in the log of their index and evenly over it,
// each weighed by the number of points it stands for (those nearer to it
// than to its neighbours in the subset, by index). The weighted sum of
// squares follows the whole well's, and a steep transient of the first days
// of a daily well is seen point by point, where evenly spaced points would
// keep only its first.
constexpr std::size_t kDenseProfilePoints = 6;
constexpr std::size_t kLogProfilePoints = 8;
constexpr std::size_t kEvenProfilePoints = 10;

struct WeightedPoints {
  std::vector<double> T, Y, logY, weight;
};

WeightedPoints ProfilePoints(const ScaledWell& w) {
  const std::size_t n = w.T.size();
  std::vector<std::size_t> index;
  if (n <= kDenseProfilePoints + kLogProfilePoints + kEvenProfilePoints) {
    for (std::size_t i = 0; i < n; ++i) index.push_back(i);
  } else {
    for (std::size_t i = 0; i < kDenseProfilePoints; ++i) index.push_back(i);
    const double first = std::log(static_cast<double>(kDenseProfilePoints));
    const double last = std::log(static_cast<double>(n - 1));
    for (std::size_t k = 1; k <= kLogProfilePoints; ++k) {
      const double at = first + (last - first) * static_cast<double>(k) / static_cast<double>(kLogProfilePoints);
      index.push_back(static_cast<std::size_t>(std::lround(std::exp(at))));
    }
    for (std::size_t k = 0; k < kEvenProfilePoints; ++k) index.push_back(k * (n - 1) / (kEvenProfilePoints - 1));
    std::sort(index.begin(), index.end());
    index.erase(std::unique(index.begin(), index.end()), index.end());
    if (index.back() >= n) index.back() = n - 1;  // rounding of the last log step
  }
  WeightedPoints p;
  for (std::size_t j = 0; j < index.size(); ++j) {
    // The points from the middle of the gap before to the middle of the gap after.
    const double from = j == 0 ? -0.5 : 0.5 * static_cast<double>(index[j - 1] + index[j]);
    const double to = j + 1 == index.size() ? static_cast<double>(n) - 0.5 : 0.5 * static_cast<double>(index[j] + index[j + 1]);
    p.T.push_back(w.T[index[j]]);
    p.Y.push_back(w.Y[index[j]]);
    p.logY.push_back(w.logY[index[j]]);
    p.weight.push_back(to - from);
  }
  return p;
}

// ln f of the hyperbolic curve at x = T / a, in single precision: the
// profile only ranks basins, whose sums of squares differ far beyond the
// float's digits, and the float log and exp cost a fraction of the double
// ones (log of 1 + b x, not log1p: the digits it loses where b x is tiny
// move f by about 1e-7). Every start it proposes is judged on every point
// in double.
inline double ProfileLogShape(double x, double b) {
  const float xf = static_cast<float>(x);
  const float bf = static_cast<float>(b);
  return bf == 0.0f ? -xf : -std::log(1.0f + bf * xf) / bf;
}

// The weighted sum of squares of the hyperbolic curve at (a, b) on the
// profile's points, with its best q0 (in closed form, as Complete).
Start WeightedComplete(Residuals space, const WeightedPoints& p, double a, double b) {
  Start s;
  s.a = a;
  s.b = b;
  if (space == Residuals::kLog) {
    double sw = 0.0, swd = 0.0, swdd = 0.0;
    for (std::size_t i = 0; i < p.T.size(); ++i) {
      const double d = p.logY[i] - ProfileLogShape(p.T[i] / a, b);
      sw += p.weight[i];
      swd += p.weight[i] * d;
      swdd += p.weight[i] * d * d;
    }
    const double mean = swd / sw;
    const double sse = swdd - mean * swd;
    s.q0 = std::max(std::exp(mean), kMinScaledQ0);
    s.sse = std::isfinite(sse) ? sse : kInfinity;
    return s;
  }
  double sff = 0.0, syf = 0.0, syy = 0.0;
  for (std::size_t i = 0; i < p.T.size(); ++i) {
    const double f = std::exp(static_cast<float>(ProfileLogShape(p.T[i] / a, b)));
    sff += p.weight[i] * f * f;
    syf += p.weight[i] * p.Y[i] * f;
    syy += p.weight[i] * p.Y[i] * p.Y[i];
  }
  s.q0 = sff > 0.0 && syf > 0.0 ? std::max(syf / sff, kMinScaledQ0) : 1.0;
  const double sse = syy - 2.0 * s.q0 * syf + s.q0 * s.q0 * sff;
  s.sse = std::isfinite(sse) ? sse : kInfinity;
  return s;
}

// The transient profile of the hyperbolic curve: for each b of a coarse
// grid over [0, bMax], the best a over a coarse grid of ln a (a factor of
// sqrt(10) apart, 1e-4 to 100 spans), moved to the vertex of the parabola through
// the best and its neighbours, q0 in closed form. Cheap enough to check
// every hyperbolic fit: a point of it below the fit's own weighted sum of
// squares lies in a basin the fit's starts did not reach.
constexpr int kProfileBSteps = 4;
constexpr int kTransientCandidates = 3;
constexpr int kProfileALow = -8;
constexpr int kProfileAHigh = 4;
constexpr double kProfileAStepsPerDecade = 2.0;

std::vector<Start> TransientProfile(Residuals space, const WeightedPoints& p, double bMax) {
  const double step = std::log(10.0) / kProfileAStepsPerDecade;
  std::vector<Start> profile;
  std::array<double, kProfileAHigh - kProfileALow + 1> sse{};
  for (int j = 0; j <= kProfileBSteps; ++j) {
    const double b = bMax * j / kProfileBSteps;
    Start best;
    std::size_t at = 0;
    for (int k = kProfileALow; k <= kProfileAHigh; ++k) {
      const std::size_t i = static_cast<std::size_t>(k - kProfileALow);
      const Start s = WeightedComplete(space, p, std::exp(k * step), b);
      sse[i] = s.sse;
      if (s.sse < best.sse) best = s, at = i;
    }
    if (at > 0 && at + 1 < sse.size() && std::isfinite(sse[at - 1]) && std::isfinite(sse[at + 1])) {
      const double curvature = sse[at - 1] - 2.0 * sse[at] + sse[at + 1];
      if (curvature > 0.0) {
        const double shift = 0.5 * (sse[at - 1] - sse[at + 1]) / curvature;  // in steps, within one
        const Start s = WeightedComplete(space, p, best.a * std::exp(shift * step), b);
        if (s.sse < best.sse) best = s;
      }
    }
    if (std::isfinite(best.sse)) profile.push_back(best);
  }
  std::stable_sort(profile.begin(), profile.end(), [](const Start& x, const Start& y) { return x.sse < y.sse; });
  return profile;
}

std::unique_ptr<ceres::LossFunction> MakeLoss(Loss loss, double scale) {
  switch (loss) {
    case Loss::kSoftL1:
      return std::make_unique<ceres::SoftLOneLoss>(scale);
    case Loss::kHuber:
      return std::make_unique<ceres::HuberLoss>(scale);
    case Loss::kCauchy:
      return std::make_unique<ceres::CauchyLoss>(scale);
    case Loss::kLinear:
      break;
  }
  return nullptr;
}

FitResult Failed(Model model, std::string reason) {
  FitResult r;
  r.model = model;
  r.status = FitStatus::kFailed;
  r.reason = std::move(reason);
  r.q0 = r.a = r.b = kNaN;
  r.sse = r.rmse = r.r2 = r.aicc = kNaN;
  r.seQ0 = r.seA = r.seB = kNaN;
  r.fittedCoefficients = model == Model::kHyperbolic ? 3 : 2;
  return r;
}

// How the solver ended, in fixed words: its own message names parameter
// blocks by their addresses and prints values, which differ from run to run
// and would make a row's reason depend on them.
std::string_view SolverEnding(ceres::TerminationType type) {
  switch (type) {
    case ceres::CONVERGENCE:
      return "the solver converged";
    case ceres::NO_CONVERGENCE:
      return "the solver reached its iteration limit";
    case ceres::USER_FAILURE:
      return "the curve could not be evaluated";
    default:
      break;
  }
  return "the solver failed on values that are not finite or not valid";
}

// One solution of the scaled problem and what is known of it.
struct Solution {
  double q0 = kNaN, a = kNaN, b = kNaN;
  double objective = kInfinity;  // the loss summed, as the solver minimises it
  BoundHit bBound = BoundHit::kNone;
  bool converged = false;  // the solver converged, or stopped on a stationary point
  std::string_view ending;  // how the solver ended when it did not converge (SolverEnding)
  bool usable = false;     // converged, finite, inside the bounds, no collapse
  std::string flaw;        // why it is not usable
};

// The problem of one model on one scaled well, solved from as many starts as
// asked; the parameter blocks live here, so the problem is built once.
class WellProblem {
 public:
  WellProblem(Model model, const ScaledWell& w, const FitOptions& options)
      : model_(model), w_(w), options_(options), problem_(ProblemOptions()) {
    const std::size_t n = w.T.size();
    blocks_ = {&q0_, &a_};
    if (model == Model::kHyperbolic) blocks_.push_back(&b_);
    loss_ = MakeLoss(options.loss, options.lossScale);
    // One residual block for all points under the linear loss, one block per
    // point under a robust loss, which acts on each block's squared norm.
    if (loss_ == nullptr) {
      costs_.push_back(std::make_unique<DeclineResiduals>(model, options.residuals, w, 0, n));
    } else {
      costs_.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        costs_.push_back(std::make_unique<DeclineResiduals>(model, options.residuals, w, i, i + 1));
      }
    }
    for (const auto& cost : costs_) problem_.AddResidualBlock(cost.get(), loss_.get(), blocks_);
    problem_.SetParameterLowerBound(&q0_, 0, kMinScaledQ0);
    // A held coefficient is constant, and has no bounds: its value is given.
    if (HoldsA()) {
      problem_.SetParameterBlockConstant(&a_);
    } else {
      problem_.SetParameterLowerBound(&a_, 0, kMinScaledA);
      problem_.SetParameterUpperBound(&a_, 0, kMaxScaledA);
    }
    if (HoldsB()) {
      problem_.SetParameterBlockConstant(&b_);
    } else if (model == Model::kHyperbolic) {
      problem_.SetParameterLowerBound(&b_, 0, 0.0);
      problem_.SetParameterUpperBound(&b_, 0, options.bMax);
    }
    // Three columns, scaled by the solver to unit norm: the normal equations
    // are well enough conditioned, and cheaper than a QR of the tall Jacobian.
    solverOptions_.linear_solver_type = ceres::DENSE_NORMAL_CHOLESKY;
    solverOptions_.logging_type = ceres::SILENT;
    solverOptions_.max_num_iterations = options.maxIterations;
    solverOptions_.function_tolerance = kFunctionTolerance;
    solverOptions_.gradient_tolerance = kGradientTolerance;
    solverOptions_.parameter_tolerance = kParameterTolerance;
    solverOptions_.num_threads = 1;
    // No line search along the projected step: a step that leaves the box is
    // clamped to it, and the trust region does the rest. (The search costs
    // an extra evaluation of the gradient at every iteration.)
    solverOptions_.max_num_line_search_step_size_iterations = 0;
  }

  int iterations() const { return iterations_; }
  int starts() const { return starts_; }

  // Whether a or b is held (FitOptions::heldA, heldB; b on the hyperbolic
  // curve only).
  bool HoldsA() const { return options_.heldA.has_value(); }
  bool HoldsB() const { return model_ == Model::kHyperbolic && options_.heldB.has_value(); }

  // Solves from `start`. A step projected onto a bound of b can end the
  // search before q0 and a have settled; with b held on that bound they are
  // solved again. A solve that stops on its iteration count is continued
  // once from where it stopped, and then judged by its gradient.
  //
  // A warm start (a refit from a nearby solution) does not wait for the
  // solver to crawl along a bound of b: b on a bound for kBoundIterations
  // iterations in a row ends the free solve there, q0 and a are solved with
  // b held, and b is freed again only if the objective then falls towards
  // the inside of its bounds (the bound was no optimum).
  Solution Solve(const Start& start, bool warm = false) {
    ++starts_;
    q0_ = std::max(start.q0, kMinScaledQ0);
    // Held values unclamped: the value fitted with is the one given.
    a_ = HoldsA() ? *options_.heldA / w_.tSpan : std::clamp(start.a, kMinScaledA, kMaxScaledA);
    b_ = model_ == Model::kHarmonic ? 1.0 : HoldsB() ? *options_.heldB : std::clamp(start.b, 0.0, options_.bMax);
    if (model_ == Model::kHyperbolic && !HoldsB() && problem_.IsParameterBlockConstant(&b_)) {
      problem_.SetParameterBlockVariable(&b_);
    }
    ceres::Solver::Summary summary;
    bool converged = RunFree(summary, warm);
    Solution s;
    if (model_ == Model::kHyperbolic && !HoldsB() && (converged || Stationary())) {
      s.bBound = BoundOf(b_);
      if (s.bBound != BoundHit::kNone) {
        problem_.SetParameterBlockConstant(&b_);
        Run(summary);
        converged = summary.termination_type == ceres::CONVERGENCE;
        if (warm && converged && LeavesBound(s.bBound)) {
          problem_.SetParameterBlockVariable(&b_);
          converged = RunFree(summary, false);
          s.bBound = BoundHit::kNone;
          if (converged || Stationary()) s.bBound = BoundOf(b_);
          if (s.bBound != BoundHit::kNone) {
            problem_.SetParameterBlockConstant(&b_);
            Run(summary);
            converged = summary.termination_type == ceres::CONVERGENCE;
          }
        }
      }
    }
    s.converged = converged || (summary.termination_type != ceres::FAILURE && Stationary());
    s.ending = SolverEnding(summary.termination_type);
    s.q0 = q0_;
    s.a = a_;
    s.b = b_;
    s.objective = Objective(q0_, a_, b_);
    Judge(s);
    return s;
  }

  // Sets the blocks to a solution for the covariance, with b held when it
  // is on a bound.
  void SetTo(const Solution& s) {
    q0_ = s.q0;
    a_ = s.a;
    b_ = s.b;
    if (model_ != Model::kHyperbolic || HoldsB()) return;
    if (s.bBound != BoundHit::kNone) {
      problem_.SetParameterBlockConstant(&b_);
    } else if (problem_.IsParameterBlockConstant(&b_)) {
      problem_.SetParameterBlockVariable(&b_);
    }
  }

  // The diagonal of (J^T J)^-1 at the blocks' values, for the free blocks
  // (the others left as they are), as the solver's DENSE_SVD covariance
  // computes it: from the singular values of J, failing where one of them
  // is below sqrt(1e-14) of the largest. Under the linear loss J is that of
  // the one residual block, taken here directly: the general covariance
  // builds a program and a sparse Jacobian for three columns, a sixth of a
  // whole fit. A robust loss corrects J by its curvature, which the general
  // covariance applies.
  bool Variances(std::array<double, 3>& variance) {
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      if (!problem_.IsParameterBlockConstant(blocks_[i])) free.push_back(i);
    }
    if (free.empty()) return false;
    if (loss_ != nullptr) return CeresVariances(variance);
    const std::size_t n = w_.T.size();
    std::vector<double> residuals(n);
    std::array<std::vector<double>, 3> columns;
    std::array<double*, 3> jacobians{nullptr, nullptr, nullptr};
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      columns[i].resize(n);
      jacobians[i] = columns[i].data();
    }
    if (!costs_[0]->Evaluate(blocks_.data(), residuals.data(), jacobians.data())) return false;
    Eigen::MatrixXd j(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(free.size()));
    for (std::size_t c = 0; c < free.size(); ++c) {
      for (std::size_t i = 0; i < n; ++i) j(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(c)) = columns[free[c]][i];
    }
    if (!j.allFinite()) return false;
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(j, Eigen::ComputeThinV);
    const Eigen::VectorXd& sigma = svd.singularValues();
    const double largest = sigma(0);
    if (!(largest > 0.0)) return false;
    for (Eigen::Index k = 0; k < sigma.size(); ++k) {
      if (sigma(k) / largest < std::sqrt(kMinReciprocalCondition)) return false;
    }
    const Eigen::MatrixXd& v = svd.matrixV();
    for (std::size_t c = 0; c < free.size(); ++c) {
      double sum = 0.0;
      for (Eigen::Index k = 0; k < sigma.size(); ++k) {
        const double x = v(static_cast<Eigen::Index>(c), k) / sigma(k);
        sum += x * x;
      }
      variance[free[c]] = sum;
    }
    return true;
  }

  bool CeresVariances(std::array<double, 3>& variance) {
    ceres::Covariance::Options covarianceOptions;
    covarianceOptions.algorithm_type = ceres::DENSE_SVD;
    covarianceOptions.min_reciprocal_condition_number = kMinReciprocalCondition;
    covarianceOptions.num_threads = 1;
    ceres::Covariance covariance(covarianceOptions);
    std::vector<std::pair<const double*, const double*>> pairs;
    for (const double* block : blocks_) {
      if (!problem_.IsParameterBlockConstant(const_cast<double*>(block))) pairs.emplace_back(block, block);
    }
    if (!covariance.Compute(pairs, &problem_)) return false;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      if (!problem_.IsParameterBlockConstant(blocks_[i])) covariance.GetCovarianceBlock(blocks_[i], blocks_[i], &variance[i]);
    }
    return true;
  }

  ceres::Problem& problem() { return problem_; }
  std::span<double* const> blocks() const { return blocks_; }

  // The loss summed over the residuals at (q0, a, b), as the solver counts
  // its cost (without its factor 1/2).
  double Objective(double q0, double a, double b) const {
    double sum = 0.0;
    for (const double r : ResidualsAt(q0, a, b)) {
      double rho[3] = {r * r, 1.0, 0.0};
      if (loss_ != nullptr) loss_->Evaluate(r * r, rho);
      sum += rho[0];
    }
    return std::isfinite(sum) ? sum : kInfinity;
  }

  std::vector<double> ResidualsAt(double q0, double a, double b) const {
    std::vector<double> r(w_.T.size());
    const bool log = options_.residuals == Residuals::kLog;
    for (std::size_t i = 0; i < r.size(); ++i) {
      const ShapeBase base = CurveBase(model_, w_.T[i], a, b);
      r[i] = log ? std::log(q0) + CurveLogShapeFrom(model_, a, b, base).f - w_.logY[i] : q0 * base.f - w_.Y[i];
    }
    return r;
  }

 private:
  static ceres::Problem::Options ProblemOptions() {
    ceres::Problem::Options o;
    o.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    o.loss_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    return o;
  }

  void Run(ceres::Solver::Summary& summary) {
    ceres::Solve(solverOptions_, &problem_, &summary);
    iterations_ += static_cast<int>(summary.iterations.size());
  }

  // Ends a solve once b has stayed on a bound for kBoundIterations
  // iterations; it reads b from the blocks, which the solver then updates
  // at every iteration.
  class BoundStop final : public ceres::IterationCallback {
   public:
    BoundStop(const double& b, double bMax) : b_(b), bMax_(bMax) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary&) override {
      onBound_ = b_ <= 0.0 || b_ >= bMax_ ? onBound_ + 1 : 0;
      return onBound_ >= kBoundIterations ? ceres::SOLVER_TERMINATE_SUCCESSFULLY : ceres::SOLVER_CONTINUE;
    }

   private:
    const double& b_;
    double bMax_;
    int onBound_ = 0;
  };

  // The free solve: run, continued once when it stops on its iteration
  // count; whether it converged (or, with `stopOnBound`, stopped with b on a
  // bound).
  bool RunFree(ceres::Solver::Summary& summary, bool stopOnBound) {
    if (!stopOnBound || model_ != Model::kHyperbolic || HoldsB()) {
      Run(summary);
      if (summary.termination_type == ceres::NO_CONVERGENCE) Run(summary);
      return summary.termination_type == ceres::CONVERGENCE;
    }
    BoundStop stop(b_, options_.bMax);
    ceres::Solver::Options options = solverOptions_;
    options.callbacks.push_back(&stop);
    options.update_state_every_iteration = true;
    const auto run = [&] {
      ceres::Solve(options, &problem_, &summary);
      iterations_ += static_cast<int>(summary.iterations.size());
    };
    run();
    if (summary.termination_type == ceres::NO_CONVERGENCE) run();
    return summary.termination_type == ceres::CONVERGENCE || summary.termination_type == ceres::USER_SUCCESS;
  }

  BoundHit BoundOf(double b) const {
    if (b <= 0.0) return BoundHit::kLower;
    if (b >= options_.bMax) return BoundHit::kUpper;
    return BoundHit::kNone;
  }

  // Whether the objective, at the blocks with b held on `bound`, falls as b
  // moves inside its bounds, beyond the tolerance of Stationary.
  bool LeavesBound(BoundHit bound) {
    problem_.SetParameterBlockVariable(&b_);
    double cost = 0.0;
    std::vector<double> gradient;
    const bool evaluated =
        problem_.Evaluate(ceres::Problem::EvaluateOptions(), &cost, nullptr, &gradient, nullptr);
    problem_.SetParameterBlockConstant(&b_);
    // b is the last block, free here, whether or not the gradient has an
    // entry for a held a.
    if (!evaluated || gradient.empty() || !std::isfinite(cost)) return false;
    const double g = gradient.back();
    const bool inwards = bound == BoundHit::kLower ? g < 0.0 : g > 0.0;
    return inwards && std::fabs(g) * std::max(std::fabs(b_), 1e-3) > kStationaryGradient * cost;
  }

  // Whether the blocks are at a stationary point of the objective inside the
  // box: every free coefficient's gradient, times the coefficient, small
  // beside the objective, unless the coefficient sits on a bound and the
  // gradient pushes it outwards.
  bool Stationary() {
    double cost = 0.0;
    std::vector<double> gradient;
    if (!problem_.Evaluate(ceres::Problem::EvaluateOptions(), &cost, nullptr, &gradient, nullptr)) return false;
    if (!std::isfinite(cost)) return false;
    // The gradient has an entry for every block, or for the free ones only.
    std::vector<double*> free;
    for (double* block : blocks_) {
      if (!problem_.IsParameterBlockConstant(block)) free.push_back(block);
    }
    const bool everyBlock = gradient.size() == blocks_.size();
    if (!everyBlock && gradient.size() != free.size()) return false;
    for (std::size_t j = 0; j < gradient.size(); ++j) {
      double* const block = everyBlock ? blocks_[j] : free[j];
      if (problem_.IsParameterBlockConstant(block)) continue;
      const double x = *block;
      const double g = gradient[j];
      const double lower = problem_.GetParameterLowerBound(block, 0);
      const double upper = problem_.GetParameterUpperBound(block, 0);
      if ((x <= lower && g > 0.0) || (x >= upper && g < 0.0)) continue;
      if (!(std::fabs(g) * std::max(std::fabs(x), 1e-3) <= kStationaryGradient * cost)) return false;
    }
    return true;
  }

  // Whether a solution is one to report: converged, finite, inside the
  // bounds of q0 and a, and not a collapse onto the first point.
  void Judge(Solution& s) const {
    s.usable = false;
    if (!s.converged) {
      s.flaw = "no convergence: " + std::string(s.ending);
    } else if (!std::isfinite(s.objective) || !std::isfinite(s.q0) || !std::isfinite(s.a) || !std::isfinite(s.b)) {
      s.flaw = "the fit ended on values that are not finite";
    } else if (!HoldsA() && a_ >= kMaxScaledA) {
      s.flaw = "no decline after the peak: a ran to infinity";
    } else if (Collapsed(s)) {
      s.flaw = "the curve collapses onto the first point: the later points define no decline of this curve";
    } else if (s.q0 <= kMinScaledQ0 || (!HoldsA() && s.a <= kMinScaledA)) {
      s.flaw = "q0 or a ran to zero: the points define no decline of this curve";
    } else {
      s.usable = true;
    }
  }

  bool Collapsed(const Solution& s) const {
    const double t0 = w_.T[0];
    double curve = 0.0, rate = 0.0;
    bool later = false;
    for (std::size_t i = 0; i < w_.T.size(); ++i) {
      if (w_.T[i] <= t0) continue;
      later = true;
      curve = std::max(curve, s.q0 * CurveValue(model_, w_.T[i], s.a, s.b));
      rate = std::max(rate, w_.Y[i]);
    }
    return later && curve < kCollapseFraction * rate;
  }

  Model model_;
  const ScaledWell& w_;
  const FitOptions& options_;
  double q0_ = 1.0, a_ = 1.0, b_ = 0.0;
  std::vector<double*> blocks_;
  std::unique_ptr<ceres::LossFunction> loss_;
  std::vector<std::unique_ptr<DeclineResiduals>> costs_;
  ceres::Problem problem_;
  ceres::Solver::Options solverOptions_;
  int iterations_ = 0;
  int starts_ = 0;
};

// Whether `x` is a better solution than `y`: usable where y is not, or both
// usable with a lower objective.
bool Better(const Solution& x, const Solution& y) {
  if (x.usable != y.usable) return x.usable;
  return x.objective < y.objective;
}

// The fitted models of a well that bound another fit: each is a special case
// of the hyperbolic curve, whose fit must not end worse than them.
struct SpecialCases {
  const Solution* exponential = nullptr;
  const Solution* harmonic = nullptr;
};

// How many distinct values `t` holds, counted up to `limit`.
std::size_t DistinctTimes(std::span<const double> t, std::size_t limit) {
  std::vector<double> seen;
  for (const double v : t) {
    if (std::find(seen.begin(), seen.end(), v) == seen.end()) {
      seen.push_back(v);
      if (seen.size() >= limit) break;
    }
  }
  return seen.size();
}

// The reason the points cannot define a decline of a curve of k
// coefficients before any fit, or nothing.
std::optional<std::string> NoDecline(std::span<const double> t, std::span<const double> q, int k,
                                     const FitOptions& options, const ScaledWell& w) {
  const std::size_t kCount = static_cast<std::size_t>(k);
  if (t.size() < kCount) return "fewer points than coefficients";
  const std::size_t distinct = DistinctTimes(t, kCount);
  if (distinct == 1) return "the fitted points share one time: they define no decline";
  if (distinct < kCount) return "fewer distinct times than coefficients";
  if (options.residuals == Residuals::kLog) {
    for (const double v : q) {
      if (!(v > 0.0)) return "log residuals need positive rates";
    }
  }
  // The rates fall, on the whole, when ln q falls along t.
  const Line trend = FitLine(w, w.logY);
  if (trend.ok && !(trend.d < 0.0)) return "no decline after the peak: the rates do not fall";
  return std::nullopt;
}

// The coefficients, their statistics and standard errors of a usable
// solution, scaled back. sse, r2 and AICc come from the scaled sum of
// squares: q_peak^2 scales sse alone, and enters AICc as 2 n ln q_peak, so
// that neither leaves the range of doubles where the sse in the unit of q
// squared would.
// Without `errors` the standard errors are left NaN: a refit is used for its
// curve alone, and their covariance costs about as much as its solve.
FitResult Report(Model model, const Solution& s, WellProblem& problem, const ScaledWell& w,
                 const FitOptions& options, bool errors = true) {
  FitResult r;
  r.model = model;
  r.status = FitStatus::kOk;
  r.bBound = s.bBound;
  r.iterations = problem.iterations();
  r.starts = problem.starts();
  r.q0 = s.q0 * w.qPeak;
  r.a = problem.HoldsA() ? *options.heldA : s.a * w.tSpan;
  r.b = model == Model::kHyperbolic ? s.b : (model == Model::kHarmonic ? 1.0 : 0.0);
  const int k = (model == Model::kHyperbolic ? 3 : 2) - (s.bBound != BoundHit::kNone ? 1 : 0) -
                (problem.HoldsA() ? 1 : 0) - (problem.HoldsB() ? 1 : 0);
  r.fittedCoefficients = k;
  if (s.bBound == BoundHit::kLower) r.reason = "b on its lower bound 0";
  if (s.bBound == BoundHit::kUpper) r.reason = "b on its upper bound";

  double scaledSse = 0.0;
  for (const double v : problem.ResidualsAt(s.q0, s.a, s.b)) scaledSse += v * v;
  const bool log = options.residuals == Residuals::kLog;
  const std::vector<double>& y = log ? w.logY : w.Y;
  const double n = static_cast<double>(y.size());
  double mean = 0.0;
  for (const double v : y) mean += v;
  mean /= n;
  double sst = 0.0;
  for (const double v : y) sst += (v - mean) * (v - mean);
  const double unit = log ? 1.0 : w.qPeak;  // the unit of the residuals
  r.r2 = sst > 0.0 ? 1.0 - scaledSse / sst : kNaN;
  r.rmse = std::sqrt(scaledSse / n) * unit;
  r.sse = scaledSse * unit * unit;
  if (!std::isfinite(r.sse) || (scaledSse > 0.0 && r.sse < std::numeric_limits<double>::min())) {
    r.sse = kNaN;  // beyond the doubles: said, not rounded to 0 or infinity
    r.reason += r.reason.empty() ? "" : "; ";
    r.reason += "sse beyond the range of doubles";
  }
  r.aicc = n > k + 1 ? n * (std::log(scaledSse / n) + 2.0 * std::log(unit)) + 2.0 * k +
                           2.0 * k * (k + 1) / (n - k - 1)
                     : kNaN;

  // The standard errors of the free coefficients (q0, a and b unless held,
  // given or on a bound) from their covariance, scaled by s^2 = sse / (n - k),
  // and back to the units of q and t. Left NaN where the covariance does not
  // exist.
  r.seQ0 = r.seA = r.seB = kNaN;
  const std::size_t free = static_cast<std::size_t>(k);
  if (!errors || y.size() <= free) return r;
  problem.SetTo(s);
  std::array<double, 3> variance{kNaN, kNaN, kNaN};
  if (!problem.Variances(variance)) return r;
  const double s2 = scaledSse / static_cast<double>(y.size() - free);
  r.seQ0 = std::sqrt(variance[0] * s2) * w.qPeak;
  r.seA = std::sqrt(variance[1] * s2) * w.tSpan;
  r.seB = std::sqrt(variance[2] * s2);
  return r;
}

// A failed result with the solver's last coefficients.
FitResult ReportFailure(Model model, const Solution& s, const WellProblem& problem, const ScaledWell& w) {
  FitResult r = Failed(model, s.flaw);
  r.iterations = problem.iterations();
  r.starts = problem.starts();
  r.q0 = s.q0 * w.qPeak;
  r.a = s.a * w.tSpan;
  r.b = s.b;
  return r;
}

// The fit of one model, with the well's special cases when known, and its
// best scaled solution for the fits that it bounds.
struct ModelFit {
  FitResult result;
  Solution solution;
};

// A warm start, when given, is solved from first: its solution is taken
// unless it is not usable, and only then does the fit start over from the
// data (see FitModelFrom).
struct WarmStart {
  Start start;
  bool errors = true;  // the standard errors of the result (Report)
};

ModelFit FitScaled(Model model, std::span<const double> t, std::span<const double> q, const ScaledWell& w,
                   const FitOptions& options, SpecialCases special, const WarmStart* warm = nullptr);

// The well's exponential and harmonic solutions, fitted for a hyperbolic fit
// that was given none.
struct OwnSpecialCases {
  ModelFit exponential, harmonic;
  SpecialCases Fit(std::span<const double> t, std::span<const double> q, const ScaledWell& w,
                   const FitOptions& options) {
    exponential = FitScaled(Model::kExponential, t, q, w, options, {});
    SpecialCases s{&exponential.solution, nullptr};
    if (options.bMax >= 1.0) {
      harmonic = FitScaled(Model::kHarmonic, t, q, w, options, {});
      s.harmonic = &harmonic.solution;
    }
    return s;
  }
};

void RestartSuspect(Model model, std::span<const double> t, std::span<const double> q, const ScaledWell& w,
                    const FitOptions& options, const ScaledWell& some, WellProblem& problem, SpecialCases special,
                    OwnSpecialCases& own, std::vector<Start>& profile, Solution& best);
void CheckTransientProfile(const ScaledWell& w, const FitOptions& options, WellProblem& problem, Solution& best);

ModelFit FitScaled(Model model, std::span<const double> t, std::span<const double> q, const ScaledWell& w,
                   const FitOptions& options, SpecialCases special, const WarmStart* warm) {
  const bool holdA = options.heldA.has_value();
  const bool holdB = model == Model::kHyperbolic && options.heldB.has_value();
  const int k = (model == Model::kHyperbolic ? 3 : 2) - (holdA ? 1 : 0) - (holdB ? 1 : 0);
  if (model == Model::kHarmonic && options.bMax < 1.0) {
    return {Failed(model, "the harmonic curve has b = 1, above the bound of b"), {}};
  }
  // Two distinct times at least, even with only q0 free: one time is no decline.
  if (const std::optional<std::string> reason = NoDecline(t, q, std::max(k, 2), options, w)) {
    return {Failed(model, *reason), {}};
  }
  if (warm != nullptr) {
    // One solve from the given start (held coefficients at their values);
    // a solution that is usable there, b on a bound included, is the
    // nearest optimum to a solution already searched for, and is kept. The
    // search from the data runs only when it is not usable.
    WellProblem problem(model, w, options);
    const Solution s = problem.Solve(warm->start, true);
    if (s.usable) return {Report(model, s, problem, w, options, warm->errors), s};
    ModelFit fit = FitScaled(model, t, q, w, options, special);
    fit.result.iterations += problem.iterations();
    if (!warm->errors) fit.result.seQ0 = fit.result.seA = fit.result.seB = kNaN;
    return fit;
  }
  const ScaledWell some = StartPoints(w);
  const Start first = FindStart(model, options.residuals, some, options.bMax);
  WellProblem problem(model, w, options);
  Solution best;
  std::vector<Start> profile;
  if (holdA || holdB) {
    // With a coefficient held, the others are solved once from the start
    // completed at the held values: the special cases and the profile over
    // a, which judge and restart free fits, do not hold them.
    const Solution s = problem.Solve(Complete(model, options.residuals, w, holdA ? *options.heldA / w.tSpan : first.a,
                                              holdB ? *options.heldB : first.b));
    return {s.usable ? Report(model, s, problem, w, options) : ReportFailure(model, s, problem, w), s};
  }
  if (model == Model::kHyperbolic) {
    best = problem.Solve(first);
  } else {
    // A curve of two coefficients has a profile over a alone, cheap enough
    // to scan for every well. Its minima and the line's start, ranked on
    // every point, are starts in turn: the best, then another basin (a
    // grid step away from every solution so far) while its start is
    // already near the best objective.
    profile = ProfileStarts(model, options.residuals, some, options.bMax);
    std::vector<Start> candidates = profile;
    candidates.push_back(first);
    for (Start& c : candidates) c = Complete(model, options.residuals, w, c.a, c.b);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Start& x, const Start& y) { return x.sse < y.sse; });
    std::vector<double> tried;  // ln a of the starts solved and of their ends
    const double step = std::log(10.0) / kAGridStepsPerDecade;
    int solved = 0;
    for (const Start& c : candidates) {
      const double logA = std::log(c.a);
      const bool near =
          std::any_of(tried.begin(), tried.end(), [&](double v) { return std::fabs(v - logA) < step; });
      if (solved > 0 && (near || solved >= kMaxBasins || !(c.sse < kOtherBasin * best.objective))) continue;
      const Solution s = problem.Solve(c);
      tried.push_back(logA);
      if (std::isfinite(s.a) && s.a > 0.0) tried.push_back(std::log(s.a));
      if (solved++ == 0 || Better(s, best)) best = s;
    }
  }

  // A solution is suspect when it is not usable, when b ended on a bound,
  // or when it is worse than the well's exponential or harmonic solution,
  // when given. (An interior hyperbolic solution fitted alone is trusted:
  // fitting both special cases for every well would double its cost.)
  const auto worseThan = [&](const Solution* bound) {
    return bound != nullptr && bound->usable &&
           best.objective > bound->objective * (1.0 + kSameObjective);
  };
  const bool suspect = !best.usable || best.bBound != BoundHit::kNone || worseThan(special.exponential) ||
                       worseThan(special.harmonic);
  OwnSpecialCases own;
  if (suspect) RestartSuspect(model, t, q, w, options, some, problem, special, own, profile, best);
  if (model == Model::kHyperbolic) CheckTransientProfile(w, options, problem, best);
  ModelFit fit{best.usable ? Report(model, best, problem, w, options)
                            : ReportFailure(model, best, problem, w),
               best};
  fit.result.iterations += own.exponential.result.iterations + own.harmonic.result.iterations;
  fit.result.starts += own.exponential.result.starts + own.harmonic.result.starts;
  return fit;
}

// The further starts of a suspect solution: the special cases' solutions
// (fitted here for a hyperbolic fit given none), then the profile's two best
// starts, then its others while the best solution is unusable or worse than
// a special case.
void RestartSuspect(Model model, std::span<const double> t, std::span<const double> q, const ScaledWell& w,
                    const FitOptions& options, const ScaledWell& some, WellProblem& problem, SpecialCases special,
                    OwnSpecialCases& own, std::vector<Start>& profile, Solution& best) {
  const auto worseThan = [&](const Solution* bound) {
    return bound != nullptr && bound->usable &&
           best.objective > bound->objective * (1.0 + kSameObjective);
  };
  std::vector<Start> starts;
  if (model == Model::kHyperbolic) {
    if (special.exponential == nullptr && special.harmonic == nullptr) special = own.Fit(t, q, w, options);
    for (const Solution* s : {special.exponential, special.harmonic}) {
      if (s != nullptr && s->usable) starts.push_back({s->q0, s->a, s == special.harmonic ? 1.0 : 0.0});
    }
  }
  const std::size_t specialStarts = starts.size();
  if (profile.empty()) profile = ProfileStarts(model, options.residuals, some, options.bMax);
  for (const Start& s : profile) starts.push_back(s);
  // The special cases' solutions, then the profile's two best starts, then
  // its others while the best solution is unusable or worse than a special
  // case.
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const bool enough = i >= specialStarts + 2 && best.usable && !worseThan(special.exponential) &&
                        !worseThan(special.harmonic);
    if (enough) break;
    const bool twoCoefficients = model != Model::kHyperbolic;
    const Solution s =
        problem.Solve(twoCoefficients ? PolishOverA(model, options.residuals, w, starts[i]) : starts[i]);
    if (Better(s, best)) best = s;
  }
}

// Every hyperbolic fit, whatever its solution looks like, against the
// transient profile: the profile's points below the solution's own weighted
// sum of squares on the same points (kTransientCandidates of them, best
// first) are completed on every point, and a start is solved from each
// whose objective is already below the best solution's. Such a start lies
// in a lower basin than the one the solver stopped in, and its solve never
// ends worse than the best; a start no lower is not solved, so a fit that
// the profile cannot better costs the profile alone. A first solution in
// the basin of a slow tail, converged and interior, is otherwise trusted
// while a steep early transient holds a lower minimum.
void CheckTransientProfile(const ScaledWell& w, const FitOptions& options, WellProblem& problem, Solution& best) {
  const WeightedPoints points = ProfilePoints(w);
  const double own = best.usable ? WeightedComplete(options.residuals, points, best.a, best.b).sse : kInfinity;
  int considered = 0;
  for (const Start& p : TransientProfile(options.residuals, points, options.bMax)) {
    if (considered++ >= kTransientCandidates || !(p.sse < own)) break;  // ranked by sse
    const Start start = Complete(Model::kHyperbolic, options.residuals, w, p.a, p.b);
    if (best.usable && !(problem.Objective(start.q0, start.a, start.b) < best.objective)) continue;
    const Solution s = problem.Solve(start);
    if (Better(s, best)) best = s;
  }
}

}  // namespace

std::string_view ModelName(Model model) {
  switch (model) {
    case Model::kExponential:
      return "exponential";
    case Model::kHarmonic:
      return "harmonic";
    case Model::kHyperbolic:
      break;
  }
  return "hyperbolic";
}

namespace {

struct LossEntry {
  Loss loss;
  std::string_view name;
};
constexpr LossEntry kLosses[] = {
    {Loss::kLinear, "linear"}, {Loss::kSoftL1, "soft_l1"}, {Loss::kHuber, "huber"}, {Loss::kCauchy, "cauchy"}};

struct ResidualsEntry {
  Residuals residuals;
  std::string_view name;
};
constexpr ResidualsEntry kResiduals[] = {{Residuals::kRate, "rate"}, {Residuals::kLog, "log"}};

}  // namespace

std::string_view LossName(Loss loss) {
  for (const LossEntry& e : kLosses) {
    if (e.loss == loss) return e.name;
  }
  return kLosses[0].name;
}

std::optional<Loss> LossFromName(std::string_view name) {
  for (const LossEntry& e : kLosses) {
    if (e.name == name) return e.loss;
  }
  return std::nullopt;
}

std::string_view ResidualsName(Residuals residuals) {
  for (const ResidualsEntry& e : kResiduals) {
    if (e.residuals == residuals) return e.name;
  }
  return kResiduals[0].name;
}

std::optional<Residuals> ResidualsFromName(std::string_view name) {
  for (const ResidualsEntry& e : kResiduals) {
    if (e.name == name) return e.residuals;
  }
  return std::nullopt;
}

FitResult FitModel(Model model, std::span<const double> t, std::span<const double> q,
                   const FitOptions& options) {
  const ScaledWell w = Scale(t, q);
  return FitScaled(model, t, q, w, options, {}).result;
}

FitResult FitModelFrom(Model model, const FitResult& from, std::span<const double> t,
                       std::span<const double> q, const FitOptions& options) {
  const ScaledWell w = Scale(t, q);
  // The start in this well's scale; Solve clamps a and b into their bounds
  // and puts held coefficients at their values.
  WarmStart warm{{from.q0 / w.qPeak, from.a / w.tSpan, from.b, kInfinity}, false};
  return FitScaled(model, t, q, w, options, {}, &warm).result;
}

std::vector<FitResult> FitWell(ModelChoice choice, std::span<const double> t,
                               std::span<const double> q, const FitOptions& options) {
  switch (choice) {
    case ModelChoice::kExponential:
      return {FitModel(Model::kExponential, t, q, options)};
    case ModelChoice::kHyperbolic:
      return {FitModel(Model::kHyperbolic, t, q, options)};
    case ModelChoice::kHarmonic:
      return {FitModel(Model::kHarmonic, t, q, options)};
    case ModelChoice::kAll:
    case ModelChoice::kBest:
      break;
  }
  // The hyperbolic fit is given the well's exponential and harmonic
  // solutions, which bound it.
  const ScaledWell w = Scale(t, q);
  const ModelFit exponential = FitScaled(Model::kExponential, t, q, w, options, {});
  const ModelFit harmonic = FitScaled(Model::kHarmonic, t, q, w, options, {});
  const SpecialCases special{&exponential.solution, options.bMax >= 1.0 ? &harmonic.solution : nullptr};
  const ModelFit hyperbolic = FitScaled(Model::kHyperbolic, t, q, w, options, special);
  std::vector<FitResult> rows{exponential.result, hyperbolic.result, harmonic.result};
  if (choice == ModelChoice::kAll) return rows;
  const FitResult* best = nullptr;
  // Exponential, harmonic, hyperbolic: a tie goes to the fewer coefficients,
  // and then to the special case, where a hyperbolic b held on 0 or on a
  // bound of 1 is the same curve, its AICc the same but for rounding. A
  // harmonic curve above the bound of b failed, and is no candidate.
  for (const FitResult* r : {&rows[0], &rows[2], &rows[1]}) {
    if (r->status != FitStatus::kOk) continue;
    // AICc may be NaN (too few points): such a fit is kept only if no other
    // has a value.
    const bool better = best == nullptr || (std::isnan(best->aicc) && !std::isnan(r->aicc)) ||
                        r->aicc < best->aicc - kAiccTie * std::max(1.0, std::fabs(best->aicc));
    if (better) best = r;
  }
  if (best != nullptr) return {*best};
  // No model fitted: one reason when the points gave every model the same
  // one (they define no decline), else each model's.
  FitResult failed = rows[1];
  const bool harmonicCounts = options.bMax >= 1.0;
  if (rows[0].reason == rows[1].reason && (!harmonicCounts || rows[2].reason == rows[1].reason)) return {failed};
  failed.reason = "no model fitted: exponential: " + rows[0].reason + "; hyperbolic: " + rows[1].reason;
  if (harmonicCounts) failed.reason += "; harmonic: " + rows[2].reason;
  return {failed};
}

}  // namespace declfit::robust
