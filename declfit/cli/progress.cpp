/*
 * Counts wells and, when shown, redraws one line of standard error in place through "\r", at most
 * once every 250 ms; Finish draws the last count and ends the line.
 */
#include "declfit/cli/progress.h"

#include <cstdio>

namespace declfit::cli {

void Progress::Done() {
  ++done_;
  if (!shown_) return;
  const auto now = Clock::now();
  if (now - last_ < std::chrono::milliseconds(250)) return;
  last_ = now;
  Print(false);
}

void Progress::Finish() {
  if (shown_ && done_ > 0) Print(true);
}

void Progress::Print(bool final) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  const double rate = seconds > 0.0 ? static_cast<double>(done_) / seconds : 0.0;
  if (total_) {
    // The time left is the wells remaining divided by the rate so far: 300 of 1000 wells in 6 s is
    // 50 wells/s, which leaves 14 s.
    const double left = rate > 0.0 ? static_cast<double>(*total_ - done_) / rate : 0.0;
    std::fprintf(stderr, "\r%s: %zu of %zu wells, %.0f wells/s, %.0f s left ", program_.c_str(), done_,
                 *total_, rate, left);
  } else {
    std::fprintf(stderr, "\r%s: %zu wells, %.0f wells/s ", program_.c_str(), done_, rate);
  }
  if (final) std::fputc('\n', stderr);
}

}  // namespace declfit::cli
