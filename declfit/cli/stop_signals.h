// SIGINT and SIGTERM as a request to stop: the run notices it between wells,
// unwinds, removes what it made (temporary files, plots not yet placed,
// outputs not yet in place) and exits with 128 + the signal's number.
#pragma once

namespace declfit::cli {

// Catches SIGINT and SIGTERM: the first records its number and the run goes
// on until it looks (StopSignal); a second of the same kind ends the process
// as the default action does. Interrupted system calls are restarted, so a
// read or a write never fails for the signal.
void CatchStopSignals();

// The signal caught (SIGINT or SIGTERM), or 0: from any thread.
int StopSignal();

// The exit status of a run stopped by `signal`, as a shell shows a process
// killed by it: 128 + its number (130 for SIGINT, 143 for SIGTERM).
int StopStatus(int signal);

}  // namespace declfit::cli
