#include "declfit/robust/decline_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <ceres/ceres.h>

#include "declfit/robust/decline_shape_kernel.h"

namespace declfit::robust {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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

// The points of a fit, scaled: T = t / tSpan in [0, 1], Y = q / qPeak in (0, 1].
struct ScaledWell {
  std::vector<double> T;
  std::vector<double> Y;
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
  for (std::size_t i = 0; i < t.size(); ++i) {
    w.T.push_back(t[i] / w.tSpan);
    w.Y.push_back(q[i] / w.qPeak);
  }
  return w;
}

// Residuals r_i = q0 f(T_i) - Y_i of the points [begin, end), with parameter
// blocks q0, a and, for the hyperbolic curve, b, each of size one.
//
// The solver judges each trial step by its cost alone, and asks for the
// Jacobian only at a step it accepts, at the same coefficients: the shapes
// of the last cost are kept for it. (Ceres evaluates one problem on one
// thread here, so the kept values need no lock.)
class DeclineResiduals final : public ceres::CostFunction {
 public:
  DeclineResiduals(Model model, const ScaledWell& well, std::size_t begin, std::size_t end)
      : model_(model), well_(well), begin_(begin), end_(end), kept_(end - begin) {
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
    for (std::size_t i = begin_; i < end_; ++i) {
      const std::size_t r = i - begin_;
      if (!reuse) kept_[r] = CurveBase(model_, well_.T[i], a, b);
      residuals[r] = q0 * kept_[r].f - well_.Y[i];
    }
    keptValid_ = true;
    keptA_ = a;
    keptB_ = b;
    if (jacobians == nullptr) return true;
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
  const ScaledWell& well_;
  std::size_t begin_;
  std::size_t end_;
  // The shapes at (keptA_, keptB_), of the last evaluation.
  mutable std::vector<ShapeBase> kept_;
  mutable bool keptValid_ = false;
  mutable double keptA_ = 0.0;
  mutable double keptB_ = 0.0;
};

// A start: scaled q0, a and b.
struct Start {
  double q0 = 1.0;
  double a = 1.0;
  double b = 0.0;
  double sse = std::numeric_limits<double>::infinity();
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
// squares (q0 enters linearly) and that sum.
Start Complete(Model model, const ScaledWell& w, double a, double b) {
  Start s;
  s.a = std::clamp(a, kMinScaledA, kMaxScaledA);
  s.b = b;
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
  s.sse = std::isfinite(sse) ? sse : std::numeric_limits<double>::infinity();
  return s;
}

// Start values from the data. For the exponential curve, the line of ln q
// against t; for the harmonic one, the line of 1 / q against t; for the
// hyperbolic one, q^-b = q0^-b (1 + b t / a) is a line in t for each b of a
// grid over (0, bMax], and the best of those and of the two others is kept.
// Rates that are not positive take no part in the lines.
Start FindStart(Model model, const ScaledWell& w, double bMax) {
  // ln q once per point: every transform below is a function of it.
  std::vector<double> logY(w.Y.size());
  for (std::size_t i = 0; i < w.Y.size(); ++i) {
    logY[i] = std::log(w.Y[i] > 0.0 ? w.Y[i] : std::numeric_limits<double>::min());
  }
  std::vector<double> y(w.Y.size());
  const auto line = [&](double power) {  // the line of q^power, or of ln q for power 0
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = power == 0.0 ? logY[i] : std::exp(power * logY[i]);
    return FitLine(w, y);
  };
  const Line exponential = line(0.0);
  // Rates that do not fall give a flat start, a = 10 spans.
  const double aExponential = exponential.ok && exponential.d < 0.0 ? -1.0 / exponential.d : 10.0;
  if (model == Model::kExponential) return Complete(model, w, aExponential, 0.0);

  const Line harmonic = line(-1.0);
  const double aHarmonic =
      harmonic.ok && harmonic.c > 0.0 && harmonic.d > 0.0 ? harmonic.c / harmonic.d : aExponential;
  if (model == Model::kHarmonic) return Complete(model, w, aHarmonic, 1.0);

  Start best = Complete(model, w, aExponential, 0.0);
  const auto consider = [&](double a, double b) {
    if (b > bMax) return;
    const Start s = Complete(model, w, a, b);
    if (s.sse < best.sse) best = s;
  };
  consider(aHarmonic, 1.0);
  for (int j = 1; j <= kStartGridSize; ++j) {
    const double b = bMax * j / kStartGridSize;
    const Line grid = line(-b);
    if (grid.ok && grid.c > 0.0 && grid.d > 0.0) consider(b * grid.c / grid.d, b);
  }
  return best;
}

double SumOfSquares(Model model, const ScaledWell& w, double q0, double a, double b) {
  double sse = 0.0;
  for (std::size_t i = 0; i < w.T.size(); ++i) {
    const double r = q0 * CurveValue(model, w.T[i], a, b) - w.Y[i];
    sse += r * r;
  }
  return sse;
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

// rmse, r2 and AICc of a result whose sse, model and k are set; n and the
// mean for r2 from the rates q.
void FillStatistics(FitResult& r, std::span<const double> q) {
  const double n = static_cast<double>(q.size());
  const int k = r.fittedCoefficients;
  r.rmse = std::sqrt(r.sse / n);
  double mean = 0.0;
  for (const double v : q) mean += v;
  mean /= n;
  double sst = 0.0;
  for (const double v : q) sst += (v - mean) * (v - mean);
  r.r2 = sst > 0.0 ? 1.0 - r.sse / sst : kNaN;
  r.aicc = n > k + 1 ? n * std::log(r.sse / n) + 2.0 * k + 2.0 * k * (k + 1) / (n - k - 1) : kNaN;
}

// The standard errors of the free coefficients (blocks of `problem` in the
// order q0, a, b; nullptr for one held, on a bound or not in the model) from
// their covariance, scaled by s^2 = sse / (n - k), k their number, and back
// to the units of q and t. Left NaN where the covariance does not exist.
void FillStandardErrors(FitResult& r, ceres::Problem& problem, const std::array<double*, 3>& free,
                        double scaledSse, std::size_t n, const ScaledWell& w) {
  r.seQ0 = r.seA = r.seB = kNaN;
  std::vector<std::pair<const double*, const double*>> pairs;
  for (const double* block : free) {
    if (block != nullptr) pairs.emplace_back(block, block);
  }
  if (n <= pairs.size()) return;
  ceres::Covariance::Options options;
  options.algorithm_type = ceres::DENSE_SVD;
  options.num_threads = 1;
  ceres::Covariance covariance(options);
  if (!covariance.Compute(pairs, &problem)) return;
  const double s2 = scaledSse / static_cast<double>(n - pairs.size());
  std::array<double, 3> variance{kNaN, kNaN, kNaN};
  for (std::size_t i = 0; i < free.size(); ++i) {
    if (free[i] != nullptr) covariance.GetCovarianceBlock(free[i], free[i], &variance[i]);
  }
  r.seQ0 = std::sqrt(variance[0] * s2) * w.qPeak;
  r.seA = std::sqrt(variance[1] * s2) * w.tSpan;
  r.seB = std::sqrt(variance[2] * s2);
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

FitResult FitModel(Model model, std::span<const double> t, std::span<const double> q,
                   const FitOptions& options) {
  // Held coefficients are not fitted; b is held only on the hyperbolic curve.
  const bool holdB = model == Model::kHyperbolic && options.heldB.has_value();
  const bool holdA = options.heldA.has_value();
  const int k = (model == Model::kHyperbolic ? 3 : 2) - (holdB ? 1 : 0) - (holdA ? 1 : 0);
  const std::size_t n = t.size();
  if (n < static_cast<std::size_t>(k)) {
    return Failed(model, "fewer points than coefficients");
  }
  const ScaledWell w = Scale(t, q);
  Start start = FindStart(model, StartPoints(w), options.bMax);
  if (holdA || holdB) {
    start = Complete(model, StartPoints(w), holdA ? *options.heldA / w.tSpan : start.a,
                     holdB ? *options.heldB : start.b);
  }

  // The problem: one residual block for all points under the linear loss,
  // one block per point under a robust loss, which acts on each block's
  // squared norm.
  ceres::Problem::Options problemOptions;
  problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  problemOptions.loss_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem problem(problemOptions);
  double q0 = start.q0, a = start.a, b = model == Model::kHarmonic ? 1.0 : start.b;
  if (holdA) a = *options.heldA / w.tSpan;  // unclamped: the value fitted with is the one held
  std::vector<double*> blocks{&q0, &a};
  if (model == Model::kHyperbolic) blocks.push_back(&b);
  const std::unique_ptr<ceres::LossFunction> loss = MakeLoss(options.loss, options.lossScale);
  std::vector<std::unique_ptr<DeclineResiduals>> costs;
  if (loss == nullptr) {
    costs.push_back(std::make_unique<DeclineResiduals>(model, w, 0, n));
  } else {
    costs.reserve(n);
    for (std::size_t i = 0; i < n; ++i) costs.push_back(std::make_unique<DeclineResiduals>(model, w, i, i + 1));
  }
  for (const auto& cost : costs) problem.AddResidualBlock(cost.get(), loss.get(), blocks);
  problem.SetParameterLowerBound(&q0, 0, kMinScaledQ0);
  problem.SetParameterLowerBound(&a, 0, kMinScaledA);
  problem.SetParameterUpperBound(&a, 0, kMaxScaledA);
  if (model == Model::kHyperbolic && !holdB) {
    problem.SetParameterLowerBound(&b, 0, 0.0);
    problem.SetParameterUpperBound(&b, 0, options.bMax);
  }
  if (holdB) problem.SetParameterBlockConstant(&b);
  if (holdA) {
    // Held exactly: the scaled value would round, a / tSpan * tSpan != a.
    problem.SetParameterBlockConstant(&a);
  }

  ceres::Solver::Options solverOptions;
  // Three columns, scaled by the solver to unit norm: the normal equations
  // are well enough conditioned, and cheaper than a QR of the tall Jacobian.
  solverOptions.linear_solver_type = ceres::DENSE_NORMAL_CHOLESKY;
  solverOptions.logging_type = ceres::SILENT;
  solverOptions.max_num_iterations = options.maxIterations;
  solverOptions.function_tolerance = kFunctionTolerance;
  solverOptions.gradient_tolerance = kGradientTolerance;
  solverOptions.parameter_tolerance = kParameterTolerance;
  solverOptions.num_threads = 1;
  // No line search along the projected step: a step that leaves the box is
  // clamped to it, and the trust region does the rest. (The search costs an
  // extra evaluation of the gradient at every iteration.)
  solverOptions.max_num_line_search_step_size_iterations = 0;
  ceres::Solver::Summary summary;
  ceres::Solve(solverOptions, &problem, &summary);
  int iterations = static_cast<int>(summary.iterations.size());
  // A step projected onto a bound of b can end the search before q0 and a
  // have settled; with b held on that bound they are solved again.
  BoundHit bBound = BoundHit::kNone;
  if (model == Model::kHyperbolic && !holdB && summary.termination_type == ceres::CONVERGENCE) {
    if (b <= 0.0) bBound = BoundHit::kLower;
    if (b >= options.bMax) bBound = BoundHit::kUpper;
    if (bBound != BoundHit::kNone) {
      problem.SetParameterBlockConstant(&b);
      ceres::Solve(solverOptions, &problem, &summary);
      iterations += static_cast<int>(summary.iterations.size());
    }
  }

  FitResult r;
  r.model = model;
  r.fittedCoefficients = k;
  r.iterations = iterations;
  r.bBound = bBound;
  r.q0 = q0 * w.qPeak;
  r.a = holdA ? *options.heldA : a * w.tSpan;
  r.b = b;
  const double scaledSse = SumOfSquares(model, w, q0, a, b);
  r.sse = scaledSse * w.qPeak * w.qPeak;
  FillStatistics(r, q);
  r.seQ0 = r.seA = r.seB = kNaN;

  if (summary.termination_type != ceres::CONVERGENCE) {
    r.status = FitStatus::kFailed;
    r.reason = "no convergence: " + summary.message;
    return r;
  }
  if (!std::isfinite(scaledSse) || !std::isfinite(q0) || !std::isfinite(a) || !std::isfinite(b)) {
    r.status = FitStatus::kFailed;
    r.reason = "the fit ended on values that are not finite";
    return r;
  }
  if (q0 <= kMinScaledQ0 || (!holdA && a <= kMinScaledA)) {
    r.status = FitStatus::kFailed;
    r.reason = "q0 or a ran to zero: the points define no decline of this curve";
    return r;
  }
  if (!holdA && a >= kMaxScaledA) {
    r.status = FitStatus::kFailed;
    r.reason = "a ran to infinity: the rates do not decline";
    return r;
  }
  r.status = FitStatus::kOk;
  if (bBound == BoundHit::kLower) r.reason = "b on its lower bound 0";
  if (bBound == BoundHit::kUpper) r.reason = "b on its upper bound";

  // A b held (given or on its bound) has no standard error, and its block is
  // constant; so has a held a.
  const bool bFree = model == Model::kHyperbolic && !holdB && bBound == BoundHit::kNone;
  FillStandardErrors(r, problem, {&q0, holdA ? nullptr : &a, bFree ? &b : nullptr}, scaledSse, n, w);
  return r;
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
  std::vector<FitResult> rows{FitModel(Model::kExponential, t, q, options),
                              FitModel(Model::kHyperbolic, t, q, options),
                              FitModel(Model::kHarmonic, t, q, options)};
  if (choice == ModelChoice::kAll) return rows;
  const FitResult* best = nullptr;
  // Exponential, harmonic, hyperbolic: a tie goes to the fewer coefficients.
  for (const FitResult* r : {&rows[0], &rows[2], &rows[1]}) {
    if (r->status != FitStatus::kOk) continue;
    // AICc may be NaN (too few points): such a fit is kept only if no other
    // has a value.
    const bool better = best == nullptr || (std::isnan(best->aicc) && !std::isnan(r->aicc)) ||
                        r->aicc < best->aicc;
    if (better) best = r;
  }
  if (best != nullptr) return {*best};
  FitResult failed = rows[1];
  failed.reason = "no model converged: exponential: " + rows[0].reason +
                  "; hyperbolic: " + rows[1].reason + "; harmonic: " + rows[2].reason;
  return {failed};
}

}  // namespace declfit::robust
