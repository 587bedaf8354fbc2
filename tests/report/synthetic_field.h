// Seeded synthetic wells with known truth for the tests of ranges: the same
// wells on every platform, their truth drawn from the engine too.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "declfit/forecast/arps.h"
#include "declfit/report/report_settings.h"
#include "declfit/robust/decline_fit.h"
#include "declfit/wells/well.h"

namespace declfit::report::synthetic {

// A uniform double in (0, 1) from the engine's top 53 bits; with the
// engine's fixed sequence the synthetic wells are the same everywhere.
inline double Uniform(std::mt19937_64& engine) {
  return (static_cast<double>(engine() >> 11) + 0.5) * 0x1p-53;
}

// A standard normal draw (Box-Muller), written out rather than taken from
// std::normal_distribution, whose algorithm differs between libraries.
inline double Normal(std::mt19937_64& engine) {
  const double u = Uniform(engine), v = Uniform(engine);
  return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

enum class Noise { kAdditive, kMultiplicative };

// A field of synthetic wells with known truth: 36 monthly points (plain
// times in months), noise AR(1) with coefficient `phi` (0: independent
// months) and marginal size `sigma` (a fraction of q0 when additive, of q
// when multiplicative), and some months far above the curve, fitted with
// `space` and `loss`.
struct Field {
  std::string name;
  Noise noise;
  robust::Residuals space;
  double sigma;
  double phi;
  robust::Loss loss = robust::Loss::kLinear;
  double outliers = 0.0;  // the share of months 50 % above their rate
};

inline constexpr int kFittedMonths = 36;

// The well's true curve: q0 = 1000, a of 6 to 24 months, b of 0.1 to 1.4,
// drawn from the engine, so that the fits choose every model.
inline forecast::ArpsDecline TrueCurve(std::mt19937_64& engine) {
  const double a = 6.0 + 18.0 * Uniform(engine);
  const double b = 0.1 + 1.3 * Uniform(engine);
  return {1000.0, a, b};
}

inline wells::Well SyntheticWell(const Field& field, const forecast::ArpsDecline& truth, int index,
                          std::mt19937_64& engine) {
  wells::Well well;
  well.id = field.name + "-" + std::to_string(index);
  double e = Normal(engine);
  for (int k = 0; k < kFittedMonths; ++k) {
    if (k > 0) e = field.phi * e + std::sqrt(1.0 - field.phi * field.phi) * Normal(engine);
    const double t = k;
    const double q = truth.q0 * std::exp(-std::log1p(truth.b * t / truth.a) / truth.b);
    well.time.push_back(t);
    well.rate.push_back(field.noise == Noise::kAdditive ? q + field.sigma * truth.q0 * e
                                                        : q * std::exp(field.sigma * e));
    if (field.outliers > 0.0 && Uniform(engine) < field.outliers) well.rate.back() += 0.5 * q;
  }
  return well;
}

// The field's options: the default model choice (best), 84 months forecast
// from the end of production.
inline ReportSettings RangeOptions(const Field& field, int refits) {
  ReportSettings o;
  o.prepare.unit = wells::TimeUnit::kMonths;
  o.prepare.start = wells::StartRule::kFirst;  // the truth starts at the first point
  o.forecast.horizon = 84.0;
  o.uncertainty.refits = refits;
  o.fit.residuals = field.space;
  o.fit.loss = field.loss;
  return o;
}

}  // namespace declfit::report::synthetic
