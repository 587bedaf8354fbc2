// The values of options, as every field program reads them: numbers in the
// data file's number syntax, by their sign, and counts; each failure a
// one-line message that names the option.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace declfit::cli {

// A whole argument as a finite double in the data file's number syntax.
std::optional<double> ParseNumberArgument(std::string_view text);

// A whole argument as a whole number (decimal digits, an optional sign).
std::optional<long long> ParseInteger(std::string_view text);

// A whole argument as an unsigned 64-bit number: decimal digits only, 0 to
// 18446744073709551615.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text);

// The value of --NAME as a number of the sign rule; nothing, with `error` a
// message naming --NAME, when VALUE is not one.
enum class NumberSign { kAny, kPositive, kNonNegative };
std::optional<double> ParseNumberOption(std::string_view name, std::string_view value, NumberSign sign,
                                        std::string& error);

// What the option parsers of the programs share: a failure's message into
// `error`, and numbers by their sign rule. Each returns false on a failure.
struct OptionParser {
  std::string& error;

  bool Fail(std::string message) {
    error = std::move(message);
    return false;
  }

  bool Number(std::string_view name, std::string_view value, double& out, NumberSign sign) {
    const std::optional<double> v = ParseNumberOption(name, value, sign, error);
    if (v) out = *v;
    return v.has_value();
  }
};

}  // namespace declfit::cli
