#include "declfit/batch/well_plot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "declfit/batch/row_writer.h"
#include "declfit/wells/table_wells.h"

extern char** environ;

namespace declfit::batch {
namespace {

// Samples of each drawn curve: the fitted one and the forecast.
constexpr int kCurveSamples = 200;

bool KeptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

void AppendHex(std::string& out, std::uint64_t value, int digits) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

// A file descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The first line of what gnuplot wrote on its standard error.
std::string FirstLine(int fd) {
  std::string text(512, '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  const std::size_t start = text.find_first_not_of(" \n");
  if (start == std::string::npos) return "no message";
  return text.substr(start, text.find('\n', start) - start);
}

// Runs gnuplot with `args`, its standard input read from `input` (-1: none),
// its standard output discarded; nothing, or why it failed.
std::optional<std::string> RunGnuplot(const std::vector<std::string>& args, int input) {
  const Descriptor errors(memfd_create("gnuplot-errors", MFD_CLOEXEC));
  if (errors.get() < 0) return std::string("cannot make a buffer for gnuplot: ") + std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors.get(), STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "gnuplot", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return std::string("cannot run gnuplot (Debian package gnuplot-nox): ") + std::strerror(spawned);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::string("cannot wait for gnuplot: ") + std::strerror(errno);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  return "gnuplot failed: " + FirstLine(errors.get());
}

// A number for the title: six significant digits.
std::string Short(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

// `text` with each control character and each byte that is not part of valid
// UTF-8 replaced by '?': an SVG file is XML, which allows neither.
std::string Printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : Utf8Length(text.substr(i));
    if (length == 0 || c < 0x20 || c == 0x7F) {
      out += '?';
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

// A datablock of the curve's rate at kCurveSamples + 1 times from t0 to t1.
void AppendCurveBlock(std::string& script, std::string_view name, const forecast::ForecastCurve& curve,
                      double t0, double t1) {
  script += name;
  script += " << EOD\n";
  for (int i = 0; i <= kCurveSamples; ++i) {
    const double t = i == kCurveSamples ? t1 : t0 + (t1 - t0) * i / kCurveSamples;
    AppendNumber(script, t);
    script += ' ';
    AppendNumber(script, forecast::Rate(curve, t));
    script += '\n';
  }
  script += "EOD\n";
}

// The gnuplot script: nothing in it comes from the input but numbers; the
// title and the output file are ARG1 and ARG2.
std::string Script(const WellPlot& p, bool withForecast) {
  std::string script =
      "set terminal svg size 900,600 dynamic font 'sans,12' background rgb 'white'\n"
      "set output ARG2\n"
      "set title ARG1 noenhanced\n"
      "set xlabel 'time t from the first fitted point (";
  script += p.timeUnit;
  script +=
      ")'\n"
      "set ylabel 'rate q per day (logarithmic scale)'\n"
      "set logscale y\n"
      "set autoscale xfix\n"
      "set offsets graph 0.02, graph 0.02, 0, 0\n"
      "set mytics 10\n"
      "set format y '%g'\n"
      "set grid\n"
      "set key top right box opaque\n"
      "$points << EOD\n";
  for (std::size_t i = 0; i < p.t.size(); ++i) {
    AppendNumber(script, p.t[i]);
    script += ' ';
    AppendNumber(script, p.q[i]);
    script += '\n';
  }
  script += "EOD\n";
  const double tLast = p.t.empty() ? 0.0 : p.t.back();
  AppendCurveBlock(script, "$fitted", p.curve, 0.0, tLast);
  if (withForecast) AppendCurveBlock(script, "$forecast", p.curve, tLast, p.tEnd);
  script +=
      "plot $points using 1:2 with points pt 7 ps 0.7 lc rgb '#1f77b4' title 'data points', \\\n"
      "  $fitted using 1:2 with lines lw 2 lc rgb '#d62728' title 'fitted curve'";
  if (withForecast) {
    script += ", \\\n  $forecast using 1:2 with lines lw 2 dt 2 lc rgb '#d62728' title 'forecast'";
  }
  if (p.limit) {
    script += ", \\\n  ";
    AppendNumber(script, *p.limit);
    script += " with lines lw 1.5 dt 4 lc rgb '#2ca02c' title 'limit " + Short(*p.limit) + " per day'";
  }
  script += '\n';
  return script;
}

}  // namespace

std::string PlotFileName(std::string_view wellId, std::string_view model) {
  std::string name;
  for (std::size_t i = 0; i < wellId.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(wellId[i]);
    if (KeptAsIs(c) && !(i == 0 && (c == '.' || c == '-'))) {
      name += static_cast<char>(c);
    } else {
      name += '%';
      AppendHex(name, c, 2);
    }
  }
  if (wellId.empty()) name += '%';  // no encoding gives a lone %
  if (name.size() > kMaxEncodedIdLength) {
    std::size_t cut = kMaxEncodedIdLength - 20;
    // Every '%' starts a triple; one cut through goes whole.
    const std::size_t percent = name.rfind('%', cut - 1);
    if (percent != std::string::npos && percent + 3 > cut) cut = percent;
    name.resize(cut);
    name += '~';
    AppendHex(name, wells::WellIdHash(wellId), 16);
  }
  if (!model.empty()) {
    name += '-';
    name += model;
  }
  return name + ".svg";
}

bool PreparePlotDir(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    error = dir + ": cannot make the folder for plots" + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  if (const std::optional<std::string> failed = RunGnuplot({"gnuplot", "--version"}, -1)) {
    error = "--plot-dir needs gnuplot: " + *failed;
    return false;
  }
  return true;
}

std::optional<std::string> WritePlot(const std::string& dir, const std::string& fileName,
                                     const WellPlot& p) {
  // A forecast that ends at or before the last fitted point, or never, has
  // no dashed line.
  const bool withForecast = !p.t.empty() && std::isfinite(p.tEnd) && p.tEnd > p.t.back();
  const Descriptor script(memfd_create("gnuplot-script", MFD_CLOEXEC));
  if (script.get() < 0 || !WriteAll(script.get(), Script(p, withForecast))) {
    return std::string("cannot make the gnuplot script: ") + std::strerror(errno);
  }
  const std::string unit(p.timeUnit);
  const forecast::ArpsDecline& c = p.curve.arps();
  std::string title = Printable(p.wellId) + ": " + std::string(p.model) + " decline, q0 = " + Short(c.q0) +
                      " per day, a = " + Short(c.a) + " " + unit + ", b = " + Short(c.b);
  if (p.curve.dmin()) title += ", dmin = " + Short(*p.curve.dmin()) + " 1/" + unit;
  title += "\nEUR = " + Short(p.eur) + " (rate x days) at t = " + Short(p.tEnd) + " " + unit;
  const std::string path = (std::filesystem::path(dir) / fileName).string();
  const std::string part = path + ".part";
  // gnuplot reads /dev/stdin as a script file of its own, which makes -c
  // and its arguments available: the script file is the memory file.
  if (std::optional<std::string> failed = RunGnuplot({"gnuplot", "-c", "/dev/stdin", title, part}, script.get())) {
    unlink(part.c_str());
    return failed;
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    unlink(part.c_str());
    return path + ": " + why;
  }
  return std::nullopt;
}

}  // namespace declfit::batch
