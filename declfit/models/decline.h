// The coefficient vector, the model numbers and the three decline curves.
//
// Every curve value in the program is computed here. The operation order of
// each curve is part of its definition: the fitted coefficients are printed to
// the last bit, and a different grouping changes that bit.
#pragma once

#include <span>

namespace declfit {

// The model number as given on the command line. It stays a plain int from
// the argument to EvaluateModel, which is the one place that checks it, so a
// value other than the three below reaches that check unchanged.
using DeclineModel = int;

inline constexpr DeclineModel kExponentialModel = 1;
inline constexpr DeclineModel kHyperbolicModel = 2;
inline constexpr DeclineModel kHarmonicModel = 3;

// Layout of every coefficient vector (the fitted one, the trial vector and the
// perturbed copies of the numerical derivative): four doubles.
inline constexpr int kCoeffSize = 4;
inline constexpr int kQ0 = 0;     // rate at time zero, in the unit of the data's q
inline constexpr int kA = 1;      // time constant, in the unit of the data's t
inline constexpr int kB = 2;      // exponent of the hyperbolic curve
inline constexpr int kSpare = 3;  // read by no curve

using Coefficients = std::span<const double, kCoeffSize>;

// q0 * exp(-t / a): (-t) / a, then exp, then the product with q0.
// Reads coeff[kQ0] and coeff[kA] only.
double ExponentialDecline(Coefficients coeff, double t);

// q0 * (1 + b t / a)^(-1 / b): e = -1.0 / b; y = ((b * t) / a) + 1.0;
// pow(y, e) * q0. Reads coeff[kQ0], coeff[kA] and coeff[kB] only.
double HyperbolicDecline(Coefficients coeff, double t);

// q0 / (1 + t / a): y = (t / a) + 1.0; q0 / y.
// Reads coeff[kQ0] and coeff[kA] only.
double HarmonicDecline(Coefficients coeff, double t);

// The curve of `model` at `t`, unchanged. For a number other than 1, 2 and 3
// it prints "Fatal error...unknown model!" to standard output and ends the
// process with status 1 (buffered output is written out); it does not return.
double EvaluateModel(DeclineModel model, Coefficients coeff, double t);

}  // namespace declfit
