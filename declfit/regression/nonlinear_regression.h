// The Levenberg-Marquardt fit of a decline curve.
#pragma once

#include <span>

#include "declfit/models/decline.h"

namespace declfit {

class WorkerTeam;  // parallel/worker_team.h

// Results of NonlinearRegression.
inline constexpr int kFitConverged = 0;       // an accepted step decreased the sum by less than tol
inline constexpr int kFitTooManyFailures = 1; // more than kMaxFail rejected steps in a row
inline constexpr int kFitIterationLimit = 2;  // maxIter iterations without either of the above

inline constexpr int kMaxFail = 10;
inline constexpr double kStartLambda = 0.001;
inline constexpr double kLambdaDecrease = 0.1;  // a multiplication, not a division by 10
inline constexpr double kLambdaIncrease = 10.0;

// The per-model settings, applied after the starting values: model 1 fits
// q0 and a with b held at 0.0, model 2 fits q0, a and b, model 3 fits q0 and a
// with b held at 1.0; any other number keeps all four entries (its first curve
// evaluation ends the process). Returns nparams, the number of leading
// entries of coeff that are fitted.
int ApplyModelSettings(DeclineModel model, std::span<double, kCoeffSize> coeff);

// Starting values: q0 = q[0] (0.0 when npts is 0), a = b = spare = 1.0.
void InitialGuess(DeclineModel model, int npts, const double* t,
                  const double* q, std::span<double, kCoeffSize> coeff);

// Fits `model` to the npts points (t[k], q[k]). When useGuess is non-zero,
// coeff is first filled by InitialGuess; otherwise it is read as the start.
// serr may be null. Returns kFitConverged, kFitTooManyFailures or
// kFitIterationLimit. Allocates nothing.
//
// With a team (may be null), the team is started (WorkerTeam::Start) and the
// curve evaluations of every pass over the points are shared among its
// members; the sums stay on the calling thread, in point order, and the
// results are the same to the bit for every team, one that cannot start
// included. An unknown model
// number never uses the team: its first curve evaluation ends the process
// on the calling thread.
int NonlinearRegression(DeclineModel model, int npts, const double* t,
                        const double* q, int useGuess, int maxIter, double tol,
                        double* serr, std::span<double, kCoeffSize> coeff,
                        WorkerTeam* team = nullptr);

}  // namespace declfit
