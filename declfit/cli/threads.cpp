/*
 * Turns -j into a thread count capped at kMaxThreads.
 */
#include "declfit/cli/threads.h"

#include "declfit/parallel/worker_team.h"

namespace declfit::cli {

int RunThreads(int jobs, std::string& note) {
  const int threads = jobs > 0 ? jobs : declfit::AvailableProcessors();
  if (threads <= kMaxThreads) return threads;
  // Only an explicit -j gets a note; an uncapped processor count is cut silently.
  if (jobs > 0) {
    note = "-j " + std::to_string(jobs) + ": at most " + std::to_string(kMaxThreads) +
           " threads; running " + std::to_string(kMaxThreads);
  }
  return kMaxThreads;
}

}  // namespace declfit::cli
