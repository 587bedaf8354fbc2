// The one class of white-space characters of declfit's input: the data
// file's records (datafile/number_syntax.h) and the model number argument
// (programs/declfit/command_line.h) skip the same six characters, those of the C locale's
// isspace.
#pragma once

#include <string_view>

namespace declfit {

// True for HT, LF, VT, FF, CR (9 to 13) and space.
constexpr bool IsWhiteSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// `text` without the white space at its two ends.
constexpr std::string_view TrimWhiteSpace(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace declfit
