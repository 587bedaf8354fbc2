// The exit statuses of the run sequence: what main, the fit stage and the
// output sink's exit check end the process with.
#pragma once

namespace declfit {

inline constexpr int kStatusOk = 0;              // the fit converged and the report was printed
inline constexpr int kStatusError = 1;           // wrong arguments, unreadable file, unknown model,
                                                 // standard output not written
inline constexpr int kStatusFitFailed = 3;       // the fit returned a non-zero code
inline constexpr int kStatusTooManyWarnings = 500;  // more than 500 improper records

}  // namespace declfit
