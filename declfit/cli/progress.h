// Progress of a run on standard error: items done, of how many when known,
// items per second and the time left, at most a few times a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace declfit::cli {

class Progress {
 public:
  // `program` prefixes the line ("declfit-batch"); nothing is shown unless
  // `shown`; `total`: the number of wells when it is known.
  Progress(std::string program, bool shown, std::optional<std::size_t> total)
      : program_(std::move(program)), shown_(shown), total_(total) {}

  // One more well done.
  void Done();
  // Ends the line, if one was shown.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;

  void Print(bool final);

  std::string program_;
  bool shown_;
  std::optional<std::size_t> total_;
  std::size_t done_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_{};
};

}  // namespace declfit::cli
