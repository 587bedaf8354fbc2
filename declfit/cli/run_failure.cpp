/*
 * Runs a program body, turning an escaping std::exception into one prefixed line on standard error
 * and the error status.
 */
#include "declfit/cli/run_failure.h"

#include <cstdio>
#include <exception>
#include <new>

namespace declfit::cli {

int RunOrFail(std::string_view program, int errorStatus, const std::function<int()>& run) {
  const auto tell = [&](const char* what) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), what);
  };
  try {
    return run();
  } catch (const std::bad_alloc&) {
    // Caught first because std::bad_alloc is also a std::exception, so running out of memory gets
    // its fixed text.
    tell("not enough memory");
  } catch (const std::exception& e) {
    tell(e.what());
  }
  return errorStatus;
}

}  // namespace declfit::cli
