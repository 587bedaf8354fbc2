// The command line: the usage text, the model number and the exit statuses.
#pragma once

#include "declfit/models/decline.h"

namespace declfit {

// Exit statuses of the program.
inline constexpr int kStatusOk = 0;              // the fit converged and the report was printed
inline constexpr int kStatusError = 1;           // wrong arguments, unreadable file, unknown model
inline constexpr int kStatusFitFailed = 3;       // the fit returned a non-zero code
inline constexpr int kStatusTooManyWarnings = 500;  // more than 500 improper records

// Prints the three usage lines, one output call each.
void PrintUsage();

// The model number of the first argument: leading white space (HT, LF, VT,
// FF, CR, space) skipped, one optional sign, then the longest run of decimal
// digits; whatever follows is ignored. No digits give 0; a value beyond the
// signed 32-bit range is clamped to it. No text is refused.
DeclineModel ParseModelNumber(const char* text);

}  // namespace declfit
