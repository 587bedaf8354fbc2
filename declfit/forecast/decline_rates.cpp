/*
 * Converts a nominal decline to the decline it causes over a period, in tangent-effective or
 * secant-effective form, and back. Any input outside its domain returns NaN. The secant forms
 * depend on b and hand any b below kExponentialB to the tangent forms. DeclineOverPeriod and its
 * inverse choose a form by DeclineConvention, whose names map to and from strings.
 */
#include "declfit/forecast/decline_rates.h"

#include <cmath>
#include <limits>

#include "declfit/forecast/arps.h"

namespace declfit::forecast {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The domains of decline_rates.h; NaN fails every one of them.
bool IsPeriod(double period) { return std::isfinite(period) && period > 0.0; }
// Allows +infinity, which maps to an effective decline of 1.
bool IsNominal(double nominal) { return nominal >= 0.0; }
// 1 is allowed; it maps back to an infinite nominal, since log1p(-1) is -infinity.
bool IsEffective(double effective) { return effective >= 0.0 && effective <= 1.0; }
bool IsExponent(double b) { return std::isfinite(b) && b >= 0.0; }

}  // namespace

double TangentEffectiveFromNominal(double nominal, double period) {
  if (!IsNominal(nominal) || !IsPeriod(period)) return kNaN;
  // expm1 keeps the digits of a tiny nominal * period, where 1 - exp would cancel. Example: 0.1
  // per month over 12 months gives 1 - exp(-1.2) ≈ 0.6988.
  return -std::expm1(-(nominal * period));
}

double NominalFromTangentEffective(double tangentEffective, double period) {
  if (!IsEffective(tangentEffective) || !IsPeriod(period)) return kNaN;
  return -std::log1p(-tangentEffective) / period;
}

double SecantEffectiveFromNominal(double nominal, double b, double period) {
  // b is checked before the branch, so a NaN or negative b gives NaN whatever the other arguments.
  if (!IsExponent(b)) return kNaN;
  if (b < kExponentialB) return TangentEffectiveFromNominal(nominal, period);
  if (!IsNominal(nominal) || !IsPeriod(period)) return kNaN;
  // 1 - (1 + b D T)^(-1/b). Example: b = 0.5, nominal 0.1, period 12 gives 1 - 1.6^-2 = 0.609375.
  return -std::expm1(-(std::log1p(b * (nominal * period)) / b));
}

double NominalFromSecantEffective(double secantEffective, double b, double period) {
  if (!IsExponent(b)) return kNaN;
  if (b < kExponentialB) return NominalFromTangentEffective(secantEffective, period);
  if (!IsEffective(secantEffective) || !IsPeriod(period)) return kNaN;
  // Inverse of the secant form: 0.609375, b = 0.5, period 12 gives expm1(0.5 ln 2.56) / 6 = 0.6 /
  // 6 = 0.1.
  return std::expm1(b * -std::log1p(-secantEffective)) / (b * period);
}

std::string_view DeclineConventionName(DeclineConvention convention) {
  switch (convention) {
    case DeclineConvention::kNominal: return "nominal";
    case DeclineConvention::kTangentEffective: return "tangent_effective";
    case DeclineConvention::kSecantEffective: return "secant_effective";
  }
  // Reached only for a value outside the three enumerators.
  return "unknown";
}

std::optional<DeclineConvention> DeclineConventionFromName(std::string_view name) {
  for (const DeclineConvention convention :
       {DeclineConvention::kNominal, DeclineConvention::kTangentEffective,
        DeclineConvention::kSecantEffective}) {
    // Exact, case-sensitive match; any other name gives nullopt.
    if (name == DeclineConventionName(convention)) return convention;
  }
  return std::nullopt;
}

double DeclineOverPeriod(DeclineConvention convention, double nominal, double b, double period) {
  switch (convention) {
    case DeclineConvention::kNominal:
      // This convention ignores b, so an invalid b does not produce NaN.
      if (!IsNominal(nominal) || !IsPeriod(period)) return kNaN;
      return nominal * period;
    case DeclineConvention::kTangentEffective:
      return TangentEffectiveFromNominal(nominal, period);
    case DeclineConvention::kSecantEffective:
      return SecantEffectiveFromNominal(nominal, b, period);
  }
  return kNaN;
}

double NominalFromDeclineOverPeriod(DeclineConvention convention, double decline, double b,
                                    double period) {
  switch (convention) {
    case DeclineConvention::kNominal:
      if (!IsNominal(decline) || !IsPeriod(period)) return kNaN;
      return decline / period;
    case DeclineConvention::kTangentEffective:
      return NominalFromTangentEffective(decline, period);
    case DeclineConvention::kSecantEffective:
      return NominalFromSecantEffective(decline, b, period);
  }
  return kNaN;
}

}  // namespace declfit::forecast
