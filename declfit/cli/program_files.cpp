/*
 * Opens the inputs and outputs of a run with POSIX calls and checks, by device and inode, that no
 * output is an input or another output. It also makes unnamed scratch files. Output opens on its
 * first Write, and writes a named file through a hidden temporary file in the same folder. The
 * caller then calls Close to flush and learn of write errors, and afterwards Commit to rename the
 * temporary file over the name, or Discard to remove it.
 */
#include "declfit/cli/program_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace declfit::cli {
namespace {

// The stdio buffer that Open gives every output, of 1 MiB.
constexpr std::size_t kOutputBufferSize = 1 << 20;

}  // namespace

FilePtr OpenInput(const std::string& name, std::string& error) {
  // dup gives standard input a descriptor of its own, so closing this stream closes only the copy.
  std::FILE* f = name == "-" ? fdopen(dup(STDIN_FILENO), "rb") : std::fopen(name.c_str(), "rb");
  if (f == nullptr) error = name + ": " + std::strerror(errno);
  return FilePtr(f);
}

std::optional<std::string> OutputOverwritesInput(const std::vector<std::string>& inputs,
                                                 const std::vector<std::string>& outputs) {
  // The regular file behind a name, or behind the standard descriptor.
  const auto file = [](bool standard, int descriptor, const std::string& name, struct stat& st) {
    // fstat looks at what the descriptor is, so a shell redirection onto a file is seen; stat on a
    // name follows links, so a link and its target compare equal.
    const int got = standard ? fstat(descriptor, &st) : ::stat(name.c_str(), &st);
    return got == 0 && S_ISREG(st.st_mode);
  };
  for (const std::string& output : outputs) {
    struct stat out {};
    // An output that does not exist yet, or is not a regular file, cannot destroy an input and is
    // skipped.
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
  // O_TMPFILE makes a file with no name in the directory, gone on its last close; mode 0600 keeps
  // it to this user.
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = (std::filesystem::path(dir) / "declfit-XXXXXX").string();
    // mkstemp fills in the XXXXXX in place, hence name.data(); unlinking at once leaves the open
    // descriptor as the only way to the file.
    fd = mkstemp(name.data());
    if (fd >= 0) unlink(name.c_str());
  }
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "w+b");
  if (f == nullptr) {
    error = dir + ": cannot make a temporary file: " + std::strerror(errno);
    // The message is built before close, which may change errno.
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
    // When both exist, they are one file only if device and inode match and it is a regular file,
    // so two outputs that are both /dev/null do not clash.
    if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
    // Standard output that cannot be looked at has no name to compare by.
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and makes the rest normal, so
    // "out.csv" and "./out.csv" match before the file is made.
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
  // ferror also catches an error left by any earlier fwrite into this stream.
  if (std::fflush(out_) != 0 || std::ferror(out_) != 0) {
    error_ = "write error on " + (name_.empty() ? std::string("standard output") : name_);
    return false;
  }
  return true;
}

bool Output::Commit() {
  if (temporary_.empty()) return true;
  // Closing the stream first puts all its data in the temporary file before the name points at it.
  file_.reset();
  out_ = nullptr;
  // rename within one folder replaces the target in one step: a reader sees the old file or the
  // new one, never part of one.
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error_ = name_ + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  // Cleared so that the destructor's Discard leaves the renamed file alone.
  temporary_.clear();
  return true;
}

void Output::Discard() {
  if (temporary_.empty()) return;
  file_.reset();
  out_ = nullptr;
  unlink(temporary_.c_str());
  temporary_.clear();
}

bool Output::Open() {
  if (out_ != nullptr) return true;
  // A failed open is not tried again: each later Write fails at once, and the first error is kept.
  if (!error_.empty()) return false;
  if (name_.empty()) {
    out_ = stdout;
  } else {
    // The file the output becomes: a link's target; what is not a regular
    // file is written as it is.
    target_ = name_;
    struct stat st {};
    bool direct = false;
    if (lstat(name_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      std::error_code ec;
      // canonical resolves every link in the chain and fails when the final target does not exist.
      const std::filesystem::path resolved = std::filesystem::canonical(name_, ec);
      if (ec) {
        direct = true;  // a link to nothing yet: made through the link, as it is
      } else {
        target_ = resolved.string();
      }
    }
    const bool exists = !direct && ::stat(target_.c_str(), &st) == 0;
    // A file that this process may not write is not replaced either.
    if (exists && S_ISREG(st.st_mode) && access(target_.c_str(), W_OK) != 0) {
      error_ = name_ + ": " + std::strerror(errno);
      return false;
    }
    // A dangling link or a file that is not regular is opened through its own name, with no
    // temporary file.
    if (direct || (exists && !S_ISREG(st.st_mode))) {
      file_.reset(std::fopen(name_.c_str(), "wb"));
    } else {
      const std::filesystem::path path(target_);
      const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
      // The count is shared by every Output in the process; together with the process id it keeps
      // names apart, as in ".out.csv.declfit-4242-0.part" for "out.csv".
      static std::atomic<std::uint64_t> count{0};
      int fd = -1;
      for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string hidden(1, '.');
        hidden += path.filename().string();
        hidden += ".declfit-";
        hidden += std::to_string(getpid());
        hidden += '-';
        hidden += std::to_string(count++);
        hidden += ".part";
        temporary_ = (dir / hidden).string();
        // O_EXCL never opens a file that already exists; the umask cuts 0666 down to the mode a
        // new file gets.
        fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name that is taken is worth another try; any other error ends the loop.
        if (fd < 0 && errno != EEXIST) break;
      }
      // The replacement keeps the permission bits of the file it replaces.
      if (fd >= 0 && exists) fchmod(fd, st.st_mode & 07777);
      if (fd >= 0) {
        file_.reset(fdopen(fd, "wb"));
        if (!file_) close(fd);
      }
      if (!file_) {
        // The reason is taken before unlink, which may set errno anew.
        const std::string why = std::strerror(errno);
        if (fd >= 0) unlink(temporary_.c_str());
        temporary_.clear();
        error_ = name_ + ": " + why;
        return false;
      }
    }
    if (!file_) {
      error_ = name_ + ": " + std::strerror(errno);
      return false;
    }
    out_ = file_.get();
  }
  // Full buffering, even on a terminal, where stdio would otherwise buffer by line.
  std::setvbuf(out_, nullptr, _IOFBF, kOutputBufferSize);
  return true;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    // A signal came before any byte was written, so the write is tried again.
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 counts as failure, so the loop cannot spin.
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace declfit::cli
