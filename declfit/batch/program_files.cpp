#include "declfit/batch/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace declfit::batch {
namespace {

constexpr std::size_t kOutputBufferSize = 1 << 20;

}  // namespace

FilePtr OpenInput(const std::string& name, std::string& error) {
  std::FILE* f = name == "-" ? fdopen(dup(STDIN_FILENO), "rb") : std::fopen(name.c_str(), "rb");
  if (f == nullptr) error = name + ": " + std::strerror(errno);
  return FilePtr(f);
}

std::optional<std::string> OutputOverwritesInput(const std::vector<std::string>& inputs,
                                                 const std::vector<std::string>& outputs) {
  // The regular file behind a name, or behind the standard descriptor.
  const auto file = [](bool standard, int descriptor, const std::string& name, struct stat& st) {
    const int got = standard ? fstat(descriptor, &st) : ::stat(name.c_str(), &st);
    return got == 0 && S_ISREG(st.st_mode);
  };
  for (const std::string& output : outputs) {
    struct stat out {};
    if (!file(output.empty(), STDOUT_FILENO, output, out)) continue;
    for (const std::string& input : inputs) {
      struct stat in {};
      if (file(input == "-", STDIN_FILENO, input, in) && in.st_dev == out.st_dev &&
          in.st_ino == out.st_ino) {
        return (output.empty() ? std::string("standard output") : output) + " is the input " +
               InputName(input) + ": writing would destroy it; write to another file";
      }
    }
  }
  return std::nullopt;
}

std::string InputName(const std::string& name) {
  return name == "-" ? "(standard input)" : name;
}

bool Output::Write(std::string_view text) {
  if (!Open()) return false;
  std::fwrite(text.data(), 1, text.size(), out_);
  return true;
}

bool Output::Close() {
  if (out_ == nullptr) return true;
  if (std::fflush(out_) != 0 || std::ferror(out_) != 0) {
    error_ = "write error on " + (name_.empty() ? std::string("standard output") : name_);
    return false;
  }
  return true;
}

bool Output::Open() {
  if (out_ != nullptr) return true;
  if (!error_.empty()) return false;
  if (name_.empty()) {
    out_ = stdout;
  } else {
    file_.reset(std::fopen(name_.c_str(), "wb"));
    if (!file_) {
      error_ = name_ + ": " + std::strerror(errno);
      return false;
    }
    out_ = file_.get();
  }
  std::setvbuf(out_, nullptr, _IOFBF, kOutputBufferSize);
  return true;
}

}  // namespace declfit::batch
