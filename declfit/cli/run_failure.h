// How a field program's run ends on an exception: one line on standard
// error and the status of an error, never std::terminate.
#pragma once

#include <functional>
#include <string_view>

namespace declfit::cli {

// Runs `run` and returns its status. An exception it lets out (one thrown on
// a worker thread too: RunOrdered rethrows it on the calling thread), once
// the run has unwound and removed what it made, is told on standard error
// as "PROGRAM: not enough memory" for std::bad_alloc and "PROGRAM: WHAT"
// for any other std::exception, and gives `errorStatus`.
int RunOrFail(std::string_view program, int errorStatus, const std::function<int()>& run);

}  // namespace declfit::cli
