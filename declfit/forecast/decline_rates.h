// Decline-rate conventions: one decline expressed over a period T.
//
// The curves (forecast/arps.h) use the nominal decline D, an instantaneous
// rate in 1 / time unit. Reports usually give the decline over a period T
// (one year, say, written in the curve's time unit: 12 for months, 365.25 for
// days) in one of three conventions:
//   nominal            D T
//   tangent-effective  De = 1 - exp(-D T)               the fraction of the rate lost over T
//                                                       at a constant decline D
//   secant-effective   De = 1 - (1 + b D T)^(-1/b)      the fraction lost over T along a
//                                                       hyperbolic curve of exponent b
//                                                       whose initial decline is D
// The secant-effective decline with b = 0 is the tangent-effective one (the
// same bound kExponentialB as the curves applies). The effective declines
// are fractions in [0, 1], not percentages.
//
// Domains: D in [0, +infinity], De in [0, 1], b finite and >= 0, T finite and
// > 0. Outside its domain every function returns NaN.
#pragma once

#include <optional>
#include <string_view>

namespace declfit::forecast {

// De = -expm1(-(D * T)).
double TangentEffectiveFromNominal(double nominal, double period);

// D = -log1p(-De) / T.
double NominalFromTangentEffective(double tangentEffective, double period);

// De = -expm1(-(log1p(b * (D * T)) / b)); the tangent form for b < kExponentialB.
double SecantEffectiveFromNominal(double nominal, double b, double period);

// D = expm1(b * -log1p(-De)) / (b * T); the tangent form for b < kExponentialB.
double NominalFromSecantEffective(double secantEffective, double b, double period);

// The three conventions, for callers that let the user choose one.
enum class DeclineConvention { kNominal, kTangentEffective, kSecantEffective };

// The label of a convention, for column names and options:
// "nominal", "tangent_effective", "secant_effective".
std::string_view DeclineConventionName(DeclineConvention convention);

// The convention of a label of DeclineConventionName, or nothing.
std::optional<DeclineConvention> DeclineConventionFromName(std::string_view name);

// The nominal decline D (1 / time unit) over the period T in `convention`:
// D * T, or one of the effective declines above (b is read by the secant
// convention only).
double DeclineOverPeriod(DeclineConvention convention, double nominal, double b, double period);

// The inverse of DeclineOverPeriod: the nominal decline D (1 / time unit).
double NominalFromDeclineOverPeriod(DeclineConvention convention, double decline, double b,
                                    double period);

}  // namespace declfit::forecast
