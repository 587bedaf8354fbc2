// The three decline curves and the model dispatch: values to the last bit,
// the operation order that decides the last bit, the special arguments that
// flow on unguarded, and the fatal path of an unknown model number.
#include "declfit/models/decline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "support/bits.h"

namespace declfit {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using CoeffArray = std::array<double, kCoeffSize>;

struct CurveCase {
  std::string name;
  DeclineModel model;
  CoeffArray coeff;  // q0, a, b, spare
  double t;
  double expected;  // NaN: any NaN
};

double Curve(DeclineModel model, const CoeffArray& coeff, double t) {
  switch (model) {
    case kExponentialModel: return ExponentialDecline(coeff, t);
    case kHyperbolicModel: return HyperbolicDecline(coeff, t);
    default: return HarmonicDecline(coeff, t);
  }
}

const CurveCase kCurveCases[] = {
    // At t = 0 the shape is exactly 1, whatever q0.
    {"exponential at t=0 is q0", 1, {123.456, 7.0, 0.0, 1.0}, 0.0, 123.456},
    {"hyperbolic at t=0 is q0", 2, {123.456, 7.0, 0.5, 1.0}, 0.0, 123.456},
    {"harmonic at t=0 is q0", 3, {123.456, 7.0, 1.0, 1.0}, 0.0, 123.456},
    {"hyperbolic at t=0 with a negative b", 2, {123.456, 7.0, -0.7, 1.0}, 0.0, 123.456},

    // Each value below differs in the last bit under another grouping:
    // exponential q0 / exp(t / a) or exp(-(t * (1 / a))) * q0; hyperbolic
    // (b * (t / a)), t / (a / b) or q0 / pow(y, 1 / b); harmonic
    // q0 * (1 / y) or (q0 * a) / (t + a).
    {"exponential operation order", 1, {867.552, 6.238, 0.0, 1.0}, 9.543, 0x1.77c7d3772f722p+7},
    {"hyperbolic operation order", 2, {105.32, 6.827, 0.663, 1.0}, 4.998, 0x1.cfe531da14c6dp+5},
    {"harmonic operation order", 3, {326.02, 8.78, 1.0, 1.0}, 8.997, 0x1.420a540073053p+7},

    // a = 0 is not guarded: 0 / 0 at t = 0.
    {"exponential a=0 at t=0", 1, {5.0, 0.0, 0.0, 1.0}, 0.0, kNaN},
    {"hyperbolic a=0 at t=0", 2, {5.0, 0.0, 0.5, 1.0}, 0.0, kNaN},
    {"harmonic a=0 at t=0", 3, {5.0, 0.0, 1.0, 1.0}, 0.0, kNaN},
    {"exponential a=0 at t>0 decays to 0", 1, {5.0, 0.0, 0.0, 1.0}, 2.0, 0.0},
    {"harmonic a=0 at t>0 gives q0 / inf", 3, {5.0, 0.0, 1.0, 1.0}, 2.0, 0.0},

    // b = 0: the exponent is -inf (+inf for -0.0) and the base exactly 1.0;
    // pow(1, y) is 1 for every y.
    {"hyperbolic b=+0", 2, {5.0, 2.0, 0.0, 1.0}, 3.0, 5.0},
    {"hyperbolic b=-0", 2, {5.0, 2.0, -0.0, 1.0}, 3.0, 5.0},

    // A negative base: NaN for an exponent that is not an integer, a finite
    // value for an integral one; a zero base with a negative exponent: inf.
    {"hyperbolic negative base, exponent -1/0.3", 2, {5.0, 1.0, 0.3, 1.0}, -10.0, kNaN},
    {"hyperbolic negative base, exponent -1", 2, {5.0, 1.0, 1.0, 1.0}, -3.0, -2.5},
    {"hyperbolic zero base, exponent -1", 2, {5.0, 1.0, 1.0, 1.0}, -1.0, kInf},
};

TEST(DeclineCurves, TableOfValues) {
  for (const CurveCase& c : kCurveCases) {
    SCOPED_TRACE(c.name);
    EXPECT_SAME_BITS(c.expected, Curve(c.model, c.coeff, c.t));
    EXPECT_SAME_BITS(c.expected, EvaluateModel(c.model, c.coeff, c.t));
  }
}

// The curves read q0 and a (and b for the hyperbolic curve) only: NaN in the
// entries they do not read changes no bit.
TEST(DeclineCurves, UnreadEntriesDoNotMatter) {
  const CoeffArray full = {867.552, 6.238, 0.663, 1.0};
  const CoeffArray noB = {867.552, 6.238, kNaN, kNaN};
  const CoeffArray noSpare = {867.552, 6.238, 0.663, kNaN};
  for (double t : {0.0, 0.5, 9.543, 1e3}) {
    SCOPED_TRACE(t);
    EXPECT_SAME_BITS(ExponentialDecline(full, t), ExponentialDecline(noB, t));
    EXPECT_SAME_BITS(HarmonicDecline(full, t), HarmonicDecline(noB, t));
    EXPECT_SAME_BITS(HyperbolicDecline(full, t), HyperbolicDecline(noSpare, t));
  }
}

// With b = 1 the hyperbolic and the harmonic curve are the same function; one
// goes through pow, the other divides, so they agree up to rounding only.
TEST(DeclineCurves, HyperbolicWithUnitExponentIsHarmonic) {
  const CoeffArray coeff = {326.02, 8.78, 1.0, 1.0};
  for (double t : {0.0, 0.1, 1.0, 8.997, 50.0, 1e4}) {
    SCOPED_TRACE(t);
    const double harmonic = HarmonicDecline(coeff, t);
    const double ulp = std::nextafter(harmonic, kInf) - harmonic;
    EXPECT_NEAR(HyperbolicDecline(coeff, t), harmonic, 4 * ulp);
  }
}

// EvaluateModel returns the curve of its number unchanged.
TEST(EvaluateModel, DispatchesByNumber) {
  const CoeffArray coeff = {105.32, 6.827, 0.663, 1.0};
  EXPECT_SAME_BITS(ExponentialDecline(coeff, 4.998), EvaluateModel(kExponentialModel, coeff, 4.998));
  EXPECT_SAME_BITS(HyperbolicDecline(coeff, 4.998), EvaluateModel(kHyperbolicModel, coeff, 4.998));
  EXPECT_SAME_BITS(HarmonicDecline(coeff, 4.998), EvaluateModel(kHarmonicModel, coeff, 4.998));
}

// Any other number ends the process with status 1 and the message on standard
// output. The child points its standard output at standard error, where the
// death test reads it, so the message is checked as well as the status.
void EvaluateWithStdoutOnStderr(DeclineModel model) {
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  const CoeffArray coeff = {1.0, 1.0, 1.0, 1.0};
  EvaluateModel(model, coeff, 0.0);
}

TEST(EvaluateModelDeathTest, UnknownNumberEndsTheProcess) {
  for (DeclineModel model : {0, 4, -1, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(model);
    EXPECT_EXIT(EvaluateWithStdoutOnStderr(model), ::testing::ExitedWithCode(1),
                "^Fatal error\\.\\.\\.unknown model!\n$");
  }
}

}  // namespace
}  // namespace declfit
