// SumOfSquares and BuildNormalEquations as templates on a curve kernel
// (models/decline_kernel.h) and on a point loop (regression/
// point_loops_kernel.h): the model is chosen once per call, the loops share
// one shape evaluation wherever the curve is evaluated at the same a, b and
// t, and the per-point work may run on several threads while every sum takes
// its terms in ascending point order on the calling thread.
// normal_equations.cpp instantiates them for the model number; a test can
// instantiate them with a counting kernel.
#pragma once

#include <array>

#include "declfit/models/decline_kernel.h"
#include "declfit/regression/normal_equations.h"
#include "declfit/regression/point_loops_kernel.h"

namespace declfit {

// The sum of squares as a pass: per point the residual (one shape
// evaluation), accumulated as r * r.
template <class Kernel>
class SumOfSquaresPass {
 public:
  static constexpr int kValues = 1;

  SumOfSquaresPass(const Kernel& kernel, Coefficients coeff)
      : kernel_(kernel), curve_(kernel.Prepare(coeff)), q0_(coeff[kQ0]) {}

  std::array<double, kValues> Evaluate(double t, double q) const {
    return {q - kernel_.Rate(kernel_.Shape(curve_, t), q0_)};
  }
  void Accumulate(const std::array<double, kValues>& values) {
    const double r = values[0];
    sum_ = sum_ + r * r;
  }
  double Sum() const { return sum_; }

 private:
  Kernel kernel_;
  typename Kernel::Prepared curve_;
  double q0_;
  double sum_ = 0.0;
};

template <class Kernel, class Points = SerialPoints>
double SumOfSquaresOf(const Kernel& kernel, int npts, const double* t, const double* q,
                      Coefficients coeff, const Points& points = {}) {
  SumOfSquaresPass<Kernel> pass(kernel, coeff);
  points(pass, npts, t, q);
  return pass.Sum();
}

// The normal equations of order NParams (1 <= NParams <= 4) as a pass, with
// 2 * NParams - 1 shape evaluations per point.
//
// The pairwise definition takes two fresh central differences for every
// ordered pair (i, j) and point, and a fresh curve value for every point of the
// first row. Each of them is a pure function of its arguments, so every
// distinct value is computed once per point here, and every sum keeps the
// point order and grouping of that definition: one accumulator per pair
// i <= j, the term of an off-diagonal pair taken as D(j) * D(i), the operand
// order of the pair (j, i) that writes both of its places last. The results
// are the same to the last bit.
//
// Per point (Evaluate): the shape at coeff gives the curve value and,
// combined with q0 +/- step, the derivative with respect to q0 (no shape
// reads q0); every other coefficient j costs the shapes at the two perturbed
// vectors. Its values are the NParams derivatives, then the residual; the
// products and sums are Accumulate's. Every vector is prepared once per
// pass, not per point; the order is a constant, so that the loops over the
// coefficients unroll.
template <int NParams, class Kernel>
class NormalEquationsPass {
 public:
  static constexpr int kValues = NParams + 1;

  // q0 +/- step, and for every other coefficient j the vectors ph_[j] and
  // pl_[j], coeff with the step added to and subtracted from entry j: each
  // rounded once, the same at every point.
  NormalEquationsPass(const Kernel& kernel, Coefficients coeff)
      : kernel_(kernel),
        curve_(kernel.Prepare(coeff)),
        q0_(coeff[kQ0]),
        q0High_(q0_ + kDerivativeStep),
        q0Low_(q0_ - kDerivativeStep) {
    for (int j = 1; j < NParams; ++j) {
      std::array<double, kCoeffSize> high;
      std::array<double, kCoeffSize> low;
      for (int i = 0; i < kCoeffSize; ++i) high[i] = low[i] = coeff[i];
      high[j] = high[j] + kDerivativeStep;
      low[j] = low[j] - kDerivativeStep;
      ph_[j] = kernel.Prepare(high);
      pl_[j] = kernel.Prepare(low);
    }
  }

  std::array<double, kValues> Evaluate(double t, double q) const {
    std::array<double, kValues> d;
    const double shape = kernel_.Shape(curve_, t);
    d[kQ0] = (kernel_.Rate(shape, q0High_) - kernel_.Rate(shape, q0Low_)) / kDerivativeDivisor;
    for (int j = 1; j < NParams; ++j) {
      const double fp = kernel_.Rate(kernel_.Shape(ph_[j], t), q0_);
      const double fm = kernel_.Rate(kernel_.Shape(pl_[j], t), q0_);
      d[j] = (fp - fm) / kDerivativeDivisor;
    }
    d[NParams] = q - kernel_.Rate(shape, q0_);
    return d;
  }

  void Accumulate(const std::array<double, kValues>& d) {
    const double r = d[NParams];
    for (int i = 0; i < NParams; ++i) {
      for (int j = i; j < NParams; ++j) s_[i * NParams + j] = s_[i * NParams + j] + d[j] * d[i];
    }
    for (int j = 0; j < NParams; ++j) g_[j] = g_[j] + r * d[j];
  }

  // Writes the first NParams^2 entries of alpha and NParams of beta.
  void Write(Matrix alpha, Vector beta) const {
    for (int i = 0; i < NParams; ++i) {
      for (int j = i; j < NParams; ++j) {
        alpha[i * NParams + j] = s_[i * NParams + j];
        alpha[j * NParams + i] = s_[i * NParams + j];
      }
      beta[i] = g_[i];
    }
  }

 private:
  using Prepared = typename Kernel::Prepared;
  Kernel kernel_;
  Prepared curve_;
  std::array<Prepared, NParams> ph_;
  std::array<Prepared, NParams> pl_;
  double q0_;
  double q0High_;
  double q0Low_;
  std::array<double, NParams * NParams> s_{};
  std::array<double, NParams> g_{};
};

template <int NParams, class Kernel, class Points>
void BuildNormalEquationsOfOrder(const Kernel& kernel, int npts, const double* t,
                                 const double* q, Matrix alpha, Vector beta,
                                 Coefficients coeff, const Points& points) {
  NormalEquationsPass<NParams, Kernel> pass(kernel, coeff);
  points(pass, npts, t, q);
  pass.Write(alpha, beta);
}

// The normal equations of order nparams (1 <= nparams <= 4).
template <class Kernel, class Points = SerialPoints>
void BuildNormalEquationsOf(const Kernel& kernel, int nparams, int npts, const double* t,
                            const double* q, Matrix alpha, Vector beta, Coefficients coeff,
                            const Points& points = {}) {
  switch (nparams) {
    case 1:
      return BuildNormalEquationsOfOrder<1>(kernel, npts, t, q, alpha, beta, coeff, points);
    case 2:
      return BuildNormalEquationsOfOrder<2>(kernel, npts, t, q, alpha, beta, coeff, points);
    case 3:
      return BuildNormalEquationsOfOrder<3>(kernel, npts, t, q, alpha, beta, coeff, points);
    default:
      return BuildNormalEquationsOfOrder<kMaxOrder>(kernel, npts, t, q, alpha, beta, coeff,
                                                    points);
  }
}

}  // namespace declfit
