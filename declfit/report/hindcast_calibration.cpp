/*
 * Pools the run's hindcast errors by phase and reach bin and turns them into calibrated ranges.
 * Finish's sort by phase, bin, error and well is what Select needs: it finds the phase by binary
 * search, splits its entries into bins and merges other wells' ascending errors from the nearest
 * bins. CalibratedRange scales each refit draw by the exponentials of errors taken at evenly
 * spaced levels and takes the percentiles of the products.
 */
#include "declfit/report/hindcast_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace declfit::report {

// A reach of 3 has log2 1.58 and falls in bin 2; a reach of 1.4 has log2 0.49 and falls in bin 0.
int ReachBin(double reach) { return static_cast<int>(std::lround(std::log2(reach))); }

void HindcastErrors::Add(std::string_view well, std::string_view phase, double reach, double lnError) {
  // The negated test also drops a NaN reach; a reach of zero or below has no finite log2.
  if (!std::isfinite(lnError) || !(reach > 0.0) || !std::isfinite(reach)) return;
  entries_.push_back({std::string(phase), ReachBin(reach), lnError, std::string(well)});
}

void HindcastErrors::Finish() {
  std::sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) {
    // Ties on error fall to the well, so the order does not hang on the order of Add.
    return std::tie(x.phase, x.bin, x.lnError, x.well) < std::tie(y.phase, y.bin, y.lnError, y.well);
  });
}

std::vector<double> HindcastErrors::Select(std::string_view well, std::string_view phase, double reach,
                                           int& longestBin) const {
  const auto phaseLess = [](const Entry& e, std::string_view p) { return e.phase < p; };
  const auto first = std::lower_bound(entries_.begin(), entries_.end(), phase, phaseLess);
  auto last = first;
  while (last != entries_.end() && last->phase == phase) ++last;
  // The bins of the phase, each a run of entries, with the count of other
  // wells' errors in it.
  struct Bin {
    int bin;
    std::vector<Entry>::const_iterator begin, end;
    std::size_t others;
  };
  std::vector<Bin> bins;
  for (auto it = first; it != last;) {
    auto end = it;
    std::size_t others = 0;
    while (end != last && end->bin == it->bin) {
      if (end->well != well) ++others;
      ++end;
    }
    bins.push_back({it->bin, it, end, others});
    it = end;
  }
  const int target = ReachBin(reach);
  // Nearest first and, of two as near, the larger bin: with a target of 1, bins 0 to 3 go 1, 2, 0,
  // 3.
  std::stable_sort(bins.begin(), bins.end(), [&](const Bin& x, const Bin& y) {
    const int dx = std::abs(x.bin - target), dy = std::abs(y.bin - target);
    return dx != dy ? dx < dy : x.bin > y.bin;
  });
  std::vector<double> errors;
  longestBin = target;
  bool any = false;
  for (const Bin& b : bins) {
    if (errors.size() >= kMinCalibrationErrors) break;
    // A bin holding only this well's own errors adds nothing and does not move longestBin.
    if (b.others == 0) continue;
    const std::size_t mid = errors.size();
    for (auto it = b.begin; it != b.end; ++it) {
      if (it->well != well) errors.push_back(it->lnError);
    }
    // Each bin's errors are ascending: merged, all are.
    std::inplace_merge(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(mid), errors.end());
    longestBin = any ? std::max(longestBin, b.bin) : b.bin;
    any = true;
  }
  if (errors.size() < kMinCalibrationErrors) errors.clear();
  return errors;
}

typecurve::Range CalibratedRange(const std::vector<double>& draws, const std::vector<double>& errors) {
  const std::size_t m = errors.size();
  const std::size_t k = std::min(m, kMaxCalibrationErrors);
  std::vector<double> factors(k);
  for (std::size_t j = 0; j < k; ++j) {
    // The error at level (j + 1/2) / k; every one of them when there are
    // no more than k.
    const std::size_t i = m == k ? j : (2 * j + 1) * m / (2 * k);
    factors[j] = std::exp(errors[i]);
  }
  std::vector<double> products;
  products.reserve(draws.size() * k);
  for (const double d : draws) {
    for (const double f : factors) products.push_back(d * f);
  }
  return typecurve::RangeOf(products);
}

}  // namespace declfit::report
