// consumer FILE: reads FILE with the installed reader, fits the hyperbolic
// decline to it with the settings of the declfit program, on two threads, and
// prints the coefficient and standard-error lines exactly as the program
// prints them.
// Before that it checks the curves and a fit of exact data; any failure ends
// with status 1 and a line on standard error.
#include <declfit/datafile/data_file.h>
#include <declfit/programs/declfit/fit_run.h>
#include <declfit/programs/declfit/output.h>
#include <declfit/models/decline.h>
#include <declfit/parallel/worker_team.h>
#include <declfit/regression/nonlinear_regression.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "consumer: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) return Fail("usage: consumer FILE");

  // Every curve gives q0 at t = 0.
  const std::array<double, declfit::kCoeffSize> start = {250.0, 2.0, 0.5, 1.0};
  for (const declfit::DeclineModel model :
       {declfit::kExponentialModel, declfit::kHyperbolicModel, declfit::kHarmonicModel}) {
    if (declfit::EvaluateModel(model, start, 0.0) != 250.0) return Fail("a curve misses q0 at t = 0");
  }

  // Exact exponential data, q = 100 exp(-t / 2): the fit finds q0 and a.
  constexpr int npts = 5;
  const double t[npts] = {0.0, 1.0, 2.0, 3.0, 4.0};
  double q[npts];
  const std::array<double, declfit::kCoeffSize> truth = {100.0, 2.0, 0.0, 0.0};
  for (int k = 0; k < npts; ++k) q[k] = declfit::ExponentialDecline(truth, t[k]);
  std::array<double, declfit::kCoeffSize> coeff{};
  double serr = -1.0;
  if (declfit::NonlinearRegression(declfit::kExponentialModel, npts, t, q, 1,
                                   declfit::kMaxIterations, declfit::kTolerance, &serr,
                                   coeff) != declfit::kFitConverged) {
    return Fail("the fit of exact exponential data did not converge");
  }
  if (std::fabs(coeff[declfit::kQ0] - 100.0) > 1e-6 || std::fabs(coeff[declfit::kA] - 2.0) > 1e-6 ||
      !(serr >= 0.0 && serr < 1e-6)) {
    return Fail("the fit of exact exponential data is off");
  }

  // The file, fitted as the program fits it, by a team of two threads with
  // blocks of 64 values, so that even a small file is shared between them:
  // the same bits as the program's fit on one thread.
  declfit::FilePtr file(std::fopen(argv[1], "r"));
  if (!file) return Fail("cannot open the data file");
  declfit::DataSeries series;
  if (declfit::ReadDataFile(std::move(file), series) != declfit::ReadResult::kOk) return Fail("cannot read the data file");
  declfit::WorkerTeam team(2, 64);
  if (declfit::NonlinearRegression(declfit::kHyperbolicModel, series.npts, series.t.get(),
                                   series.q.get(), 1, declfit::kMaxIterations,
                                   declfit::kTolerance, &serr, coeff, &team) != declfit::kFitConverged) {
    return Fail("the fit of the data file did not converge");
  }
  std::printf("q0 = %s\n", declfit::FormatExponent(coeff[declfit::kQ0], 15).data());
  std::printf("a = %s\n", declfit::FormatExponent(coeff[declfit::kA], 15).data());
  std::printf("b = %s\n", declfit::FormatExponent(coeff[declfit::kB], 15).data());
  std::printf("Standard Error = %s\n", declfit::FormatExponent(serr, 15).data());
  return 0;
}
