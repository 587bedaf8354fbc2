// The words of a command line read as GNU-style options, the one reader of
// both field tools' command lines: "--name value", "--name=value", flags
// "--name", short options "-x value" and "-xvalue", "--" ending the options,
// and operands (every other word, "-" included).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace declfit::cli {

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

// What a command line asks for.
enum class CommandAction { kRun, kHelp, kVersion, kError };

// Reads the words of `reader` to their end: every option but --help and
// --version, and every operand, goes to `take`, and `check` judges the whole
// at the end; both return false once they have set `error`. Stops at --help
// or --version, and at the first error, so that a later word cannot turn
// either into another answer.
CommandAction ReadCommandLine(OptionReader& reader,
                              const std::function<bool(const OptionReader::Word&)>& take,
                              const std::function<bool()>& check, std::string& error);

}  // namespace declfit::cli
