// Includes the consumer's models/decline.h and the package's headers that
// include declfit's own models/decline.h; both must be found.
#include "models/decline.h"

#include <declfit/models/decline.h>
#include <declfit/regression/nonlinear_regression.h>

#include <array>
#include <cstdio>

int main() {
  const std::array<double, declfit::kCoeffSize> coeff = {100.0, 2.0, 0.5, 0.0};
  const double q = declfit::EvaluateModel(declfit::kHyperbolicModel, coeff, 0.0);
  std::printf("%d %g\n", consumer::DeclineOfTheConsumer(), q);
  return q == 100.0 && consumer::DeclineOfTheConsumer() == 42 ? 0 : 1;
}
