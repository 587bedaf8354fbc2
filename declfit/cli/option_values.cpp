/*
 * Turns option words into numbers: doubles in the data file's number syntax, kept only when
 * finite, and whole numbers through std::from_chars, kept only when the whole text is read.
 * ParseNumberOption adds a sign rule on top and, on failure, writes a message that names the
 * option.
 */
#include "declfit/cli/option_values.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "declfit/datafile/number_syntax.h"

namespace declfit::cli {

std::optional<double> ParseNumberArgument(std::string_view text) {
  const std::optional<double> value = ScanWholeNumber(text.data(), text.data() + text.size());
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<long long> ParseInteger(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first byte it cannot use, so "12x" would give 12 without the end
  // check; a value out of range gives result_out_of_range and is refused as well.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseNumberOption(std::string_view name, std::string_view value, NumberSign sign,
                                        std::string& error) {
  const std::optional<double> v = ParseNumberArgument(value);
  // kPositive refuses 0 and kNonNegative accepts it; -0.0 passes kNonNegative, since -0.0 >= 0.0
  // holds.
  const bool fits = v && (sign == NumberSign::kAny || (sign == NumberSign::kPositive ? *v > 0.0 : *v >= 0.0));
  if (fits) return v;
  const char* const rule = sign == NumberSign::kAny        ? ""
                           : sign == NumberSign::kPositive ? "positive "
                                                           : "non-negative ";
  error = "--" + std::string(name) + " needs a " + rule + "number, not '" + std::string(value) + "'";
  return std::nullopt;
}

}  // namespace declfit::cli
