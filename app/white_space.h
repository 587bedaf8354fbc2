// The one class of white-space characters of declfit's input: the data
// file's records (app/number_syntax.h) and the model number argument
// (app/command_line.h) skip the same six characters, those of the C locale's
// isspace.
#pragma once

namespace declfit {

// True for HT, LF, VT, FF, CR (9 to 13) and space.
constexpr bool IsWhiteSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace declfit
