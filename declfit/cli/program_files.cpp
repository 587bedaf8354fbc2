#include "declfit/cli/program_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace declfit::cli {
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

FilePtr OpenScratchFile(std::string& error) {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = (std::filesystem::path(dir) / "declfit-XXXXXX").string();
    fd = mkstemp(name.data());
    if (fd >= 0) unlink(name.c_str());
  }
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "w+b");
  if (f == nullptr) {
    error = dir + ": cannot make a temporary file: " + std::strerror(errno);
    if (fd >= 0) close(fd);
  }
  return FilePtr(f);
}

std::optional<std::string> OutputsAreOneFile(const std::vector<std::string>& outputs) {
  const auto same = [](const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    const bool hasA = a.empty() ? fstat(STDOUT_FILENO, &sa) == 0 : ::stat(a.c_str(), &sa) == 0;
    const bool hasB = b.empty() ? fstat(STDOUT_FILENO, &sb) == 0 : ::stat(b.c_str(), &sb) == 0;
    if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ec);
    const std::filesystem::path pb = std::filesystem::weakly_canonical(b, ec);
    return !ec && pa == pb;
  };
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (same(outputs[i], outputs[j])) {
        const auto name = [](const std::string& n) { return n.empty() ? std::string("standard output") : n; };
        return name(outputs[i]) + " and " + name(outputs[j]) +
               " are one file: the results and the forecast file would write over each other";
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

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace declfit::cli
