// The words of a command line read as GNU-style options, the one reader of
// both field tools' command lines: "--name value", "--name=value", flags
// "--name", short options "-x value" and "-xvalue", "--" ending the options,
// and operands (every other word, "-" included).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace declfit::batch {

// An option a command line may hold.
struct KnownOption {
  std::string_view name;  // the long name, without "--"
  char shortName = 0;     // 0: none
  bool takesValue = true;
};

class OptionReader {
 public:
  // Reads argv[1] to argv[argc - 1] by `options`, which must outlive the reader.
  OptionReader(int argc, const char* const* argv, std::span<const KnownOption> options)
      : argc_(argc), argv_(argv), options_(options) {}

  struct Word {
    enum class Kind { kOption, kOperand, kEnd, kError } kind = Kind::kEnd;
    std::string_view name;   // kOption: the long name
    std::string_view value;  // kOption: its value ("" for a flag); kOperand: the word
    std::string error;       // kError: "unknown option --x", "--name needs a value", ...
  };

  Word Next();

 private:
  const KnownOption* Find(std::string_view name) const;

  int argc_;
  const char* const* argv_;
  std::span<const KnownOption> options_;
  int next_ = 1;
  bool optionsEnded_ = false;
};

}  // namespace declfit::batch
