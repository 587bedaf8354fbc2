// How many threads a field program's run uses.
#pragma once

#include <string>

namespace declfit::cli {

// The most threads a run uses: -j beyond it is cut to it, with a note.
// Each thread holds a few wells in flight and its stack; past the
// processors there are, more threads only cost memory.
inline constexpr int kMaxThreads = 256;

// The threads of a run asked for `jobs` (-j; 0: every processor available),
// at most kMaxThreads; `note` says so when -j asked for more, and is left
// alone otherwise.
int RunThreads(int jobs, std::string& note);

}  // namespace declfit::cli
