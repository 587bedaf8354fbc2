// Where a pass over the points runs: on the calling thread, or across the
// members of a WorkerTeam (parallel/worker_team.h).
//
// A pass is a type with
//   static constexpr int kValues;                          values per point
//   void Evaluate(double t, double q, double* values) const;
//   void Accumulate(const double* values);
// Evaluate is a pure function of its point: it computes the curve's shapes
// and what they feed (curve values, central differences, the residual) and
// writes kValues doubles. Accumulate adds one point's values to the pass's
// sums, whose rounding depends on the order of the points. A point loop calls
// Evaluate once per point, on any thread, and Accumulate once per point, on
// the calling thread, in ascending point order. A double keeps its bits when
// it is stored and read back, so every point loop gives a pass the same sums
// to the last bit.
#pragma once

#include "parallel/worker_team.h"

namespace declfit {

// Evaluate, then Accumulate, point by point on the calling thread.
struct SerialPoints {
  template <class Pass>
  void operator()(Pass& pass, int npts, const double* t, const double* q) const {
    for (int k = 0; k < npts; ++k) {
      double values[Pass::kValues];
      pass.Evaluate(t[k], q[k], values);
      pass.Accumulate(values);
    }
  }
};

// Evaluate on every member of the team, a block of points at a time, and
// Accumulate on the calling thread as the blocks come in, in ascending order.
// A team that does not run in parallel (one member, or threads that could
// not be started) leaves the pass to SerialPoints.
struct TeamPoints {
  WorkerTeam* team;

  template <class Pass>
  void operator()(Pass& pass, int npts, const double* t, const double* q) const {
    if (!team->Start()) return SerialPoints{}(pass, npts, t, q);
    constexpr int n = Pass::kValues;
    const Pass& evaluator = pass;
    team->ForEachBlockInOrder(
        npts, n,
        [&evaluator, t, q](int begin, int end, double* values) {
          for (int k = begin; k < end; ++k) evaluator.Evaluate(t[k], q[k], values + (k - begin) * n);
        },
        [&pass](int begin, int end, const double* values) {
          for (int k = begin; k < end; ++k) pass.Accumulate(values + (k - begin) * n);
        });
  }
};

}  // namespace declfit
