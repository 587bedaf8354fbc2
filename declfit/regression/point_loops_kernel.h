// Where a pass over the points runs: on the calling thread, or across the
// members of a WorkerTeam (parallel/worker_team.h).
//
// A pass is a type with
//   static constexpr int kValues;                                  values per point
//   std::array<double, kValues> Evaluate(double t, double q) const;
//   void Accumulate(const std::array<double, kValues>& values);
// Evaluate is a pure function of its point: it computes the curve's shapes
// and what they feed (curve values, central differences, the residual).
// Accumulate adds one point's values to the pass's sums, whose rounding
// depends on the order of the points. The values travel by value, not
// through a pointer, so that no store to them can alias the pass's own
// coefficients and sums, which then stay in registers across the loop. A point loop calls
// Evaluate once per point, on any thread, and Accumulate once per point, on
// the calling thread, in ascending point order. A double keeps its bits when
// it is stored and read back, so every point loop gives a pass the same sums
// to the last bit.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "declfit/parallel/worker_team.h"

namespace declfit {

// Evaluate, then Accumulate, point by point on the calling thread.
//
// The loops work on a local copy of the pass, whose address is never taken:
// the compiler then keeps its coefficients and sums in registers (or spills
// them around the exp and pow calls as it sees fit) instead of going through
// the caller's object at every point.
struct SerialPoints {
  template <class Pass>
  void operator()(Pass& pass, int npts, const double* t, const double* q) const {
    Pass local = pass;
    for (int k = 0; k < npts; ++k) local.Accumulate(local.Evaluate(t[k], q[k]));
    pass = local;
  }
};

// The kValues doubles at `values`, element by element, so that the compiler
// keeps them in registers (a copy through a local array is stored and
// reloaded with other widths, which stalls the store forwarding).
template <class Values, std::size_t... I>
Values LoadValues(const double* values, std::index_sequence<I...>) {
  return {values[I]...};
}

// Evaluate on every member of a started team (Start() returned true), a
// block of points at a time, and Accumulate on the calling thread as the
// blocks come in, in ascending order; each block on a local copy of the
// pass, as above.
struct TeamPoints {
  WorkerTeam* team;

  template <class Pass>
  void operator()(Pass& pass, int npts, const double* t, const double* q) const {
    constexpr int n = Pass::kValues;
    using Values = std::array<double, n>;
    // The members evaluate from a copy that nothing writes during the loop,
    // while the calling thread adds to `pass`.
    const Pass evaluator = pass;
    team->ForEachBlockInOrder(
        npts, n,
        [&evaluator, t, q](int begin, int end, double* values) {
          const Pass local = evaluator;
          for (int k = begin; k < end; ++k) {
            const Values v = local.Evaluate(t[k], q[k]);
            std::copy(v.begin(), v.end(), values + (k - begin) * n);
          }
        },
        [&pass](int begin, int end, const double* values) {
          Pass local = pass;
          for (int k = begin; k < end; ++k) {
            local.Accumulate(LoadValues<Values>(values + (k - begin) * n,
                                                std::make_index_sequence<n>{}));
          }
          pass = local;
        });
  }
};

}  // namespace declfit
