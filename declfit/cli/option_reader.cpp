/*
 * Splits argv into operands, known options with their values, and errors, one word per Next call.
 * ReadCommandLine drives it to the end, passing each option and operand to `take` and calling
 * `check` last. After "--" every word is an operand, and a lone "-" always is. A value is attached
 * as "--name=value" or "-xvalue", or else taken from the next argument.
 */
#include "declfit/cli/option_reader.h"

namespace declfit::cli {

// Linear search by long name; gives null when the name is unknown.
const KnownOption* OptionReader::Find(std::string_view name) const {
  for (const KnownOption& option : options_) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

OptionReader::Word OptionReader::Next() {
  Word word;
  if (next_ >= argc_) return word;
  const std::string_view arg = argv_[next_++];
  if (optionsEnded_ || arg == "-" || !arg.starts_with("-")) {
    word.kind = Word::Kind::kOperand;
    word.value = arg;
    return word;
  }
  if (arg == "--") {
    optionsEnded_ = true;
    return Next();
  }
  const KnownOption* option = nullptr;
  bool attached = false;  // the value is part of the word
  // The name is the text between "--" and the first '=': "--plot-dir=out" finds plot-dir with the
  // value "out". The error for an unknown name leaves out its "=value".
  if (arg.starts_with("--")) {
    const std::size_t eq = arg.find('=');
    option = Find(arg.substr(2, eq == std::string_view::npos ? std::string_view::npos : eq - 2));
    if (option != nullptr && eq != std::string_view::npos) {
      attached = true;
      word.value = arg.substr(eq + 1);
    }
  } else {
    // Matches the character after '-', and the last option with that short name wins. With a short
    // name p, "-pfoo" gives the value "foo".
    for (const KnownOption& candidate : options_) {
      if (candidate.shortName == arg[1]) option = &candidate;
    }
    if (option != nullptr && arg.size() > 2) {
      attached = true;
      word.value = arg.substr(2);
    }
  }
  word.kind = Word::Kind::kError;
  if (option == nullptr) {
    word.error = "unknown option " + std::string(arg.substr(0, arg.find('=')));
    return word;
  }
  word.name = option->name;
  // An option without a value rejects "--name=value", and a short one rejects trailing characters.
  if (!option->takesValue && attached) {
    word.error = "--" + std::string(option->name) + " takes no value";
    return word;
  }
  if (option->takesValue && !attached) {
    if (next_ >= argc_) {
      word.error = "--" + std::string(option->name) + " needs a value";
      return word;
    }
    // The next argument is taken as the value even when it starts with '-'.
    word.value = argv_[next_++];
  }
  word.kind = Word::Kind::kOption;
  return word;
}

CommandAction ReadCommandLine(OptionReader& reader,
                              const std::function<bool(const OptionReader::Word&)>& take,
                              const std::function<bool()>& check, std::string& error) {
  for (;;) {
    const OptionReader::Word word = reader.Next();
    switch (word.kind) {
      case OptionReader::Word::Kind::kEnd:
        return check() ? CommandAction::kRun : CommandAction::kError;
      case OptionReader::Word::Kind::kError:
        error = word.error;
        return CommandAction::kError;
      case OptionReader::Word::Kind::kOption:
        // help and version end reading at once, without calling `take` or `check`.
        if (word.name == "help") return CommandAction::kHelp;
        if (word.name == "version") return CommandAction::kVersion;
        break;
      case OptionReader::Word::Kind::kOperand:
        break;
    }
    if (!take(word)) return CommandAction::kError;
  }
}

}  // namespace declfit::cli
