#include "declfit/cli/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace declfit::cli {
namespace {

// Written by the handler, read by any thread: a lock-free atomic is safe in
// a signal handler.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RecordStopSignal(int signal) {
  int none = 0;
  caught.compare_exchange_strong(none, signal);
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = RecordStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls; the handler undone once it has run, so that a second
  // signal ends the process.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

int StopSignal() { return caught.load(); }

int StopStatus(int signal) { return 128 + signal; }

}  // namespace declfit::cli
