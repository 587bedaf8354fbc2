// The command line: the usage text and the model number.
#pragma once

#include "declfit/models/decline.h"

namespace declfit {

// Prints the three usage lines, one output call each.
void PrintUsage();

// The model number of the first argument: leading white space (HT, LF, VT,
// FF, CR, space) skipped, one optional sign, then the longest run of decimal
// digits; whatever follows is ignored. No digits give 0; a value beyond the
// signed 32-bit range is clamped to it. No text is refused.
DeclineModel ParseModelNumber(const char* text);

}  // namespace declfit
