#include "declfit/report/well_plot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "declfit/cli/program_files.h"
#include "declfit/cli/row_writer.h"
#include "declfit/wells/table_wells.h"

extern char** environ;

namespace declfit::report {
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

// The first line of what gnuplot wrote on its standard error.
std::string FirstLine(int fd) {
  std::string text(512, '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  const std::size_t start = text.find_first_not_of(" \n");
  if (start == std::string::npos) return "no message";
  return text.substr(start, text.find('\n', start) - start);
}

// Runs gnuplot with `args`, its standard input read from `input` and its
// standard output written to `output` (-1: none, and discarded); nothing,
// or why it failed.
std::optional<std::string> RunGnuplot(const std::vector<std::string>& args, int input, int output) {
  const Descriptor errors(memfd_create("gnuplot-errors", MFD_CLOEXEC));
  if (errors.get() < 0) return std::string("cannot make a buffer for gnuplot: ") + std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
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
    const std::size_t length = c < 0x80 ? 1 : cli::Utf8Length(text.substr(i));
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

// A title (of Printable text and line ends) as the text of an XML element,
// as gnuplot's SVG terminal writes it: every "]]>" (the one sequence that XML
// text cannot hold, which gnuplot, escaping & and < but not >, would write
// as it is) broken by an invisible word joiner, U+2060.
std::string SvgTitle(std::string_view text) {
  std::string out(text);
  constexpr std::string_view kEnd = "]]>";
  for (std::size_t at = out.find(kEnd); at != std::string::npos; at = out.find(kEnd, at + 5)) {
    out.insert(at + 2, "\xE2\x81\xA0");
  }
  return out;
}

// The x value of time t: t itself, or with dates the seconds since
// 1970-01-01 that gnuplot's time axis reads (`set timefmt '%s'`).
double AxisX(const WellPlot& p, double t) {
  return p.firstDay ? (*p.firstDay + t * p.daysPerUnit) * 86400.0 : t;
}

// A datablock of points (t, q).
void AppendPointBlock(std::string& script, std::string_view name, const WellPlot& p,
                      std::span<const double> t, std::span<const double> q) {
  script += name;
  script += " << EOD\n";
  for (std::size_t i = 0; i < t.size(); ++i) {
    cli::AppendNumber(script, AxisX(p, t[i]));
    script += ' ';
    cli::AppendNumber(script, q[i]);
    script += '\n';
  }
  script += "EOD\n";
}

// A datablock of the curve's rate at kCurveSamples + 1 times from t0 to t1.
void AppendCurveBlock(std::string& script, std::string_view name, const WellPlot& p, double t0,
                      double t1) {
  script += name;
  script += " << EOD\n";
  for (int i = 0; i <= kCurveSamples; ++i) {
    const double t = i == kCurveSamples ? t1 : t0 + (t1 - t0) * i / kCurveSamples;
    cli::AppendNumber(script, AxisX(p, t));
    script += ' ';
    cli::AppendNumber(script, forecast::Rate(p.curve, t));
    script += '\n';
  }
  script += "EOD\n";
}

// The gnuplot script: nothing in it comes from the input but numbers; the
// title is ARG1; the picture goes to standard output.
std::string Script(const WellPlot& p, bool withForecast) {
  std::string script =
      "set terminal svg size 900,600 dynamic font 'sans,12' background rgb 'white'\n"
      "set output\n"
      "set title ARG1 noenhanced\n";
  if (p.firstDay) {
    script +=
        "set xdata time\n"
        "set timefmt '%s'\n"
        "set format x '%Y-%m'\n"
        "set xlabel 'date'\n";
  } else {
    script += "set xlabel 'time t from the first fitted point (";
    script += p.timeUnit;
    script += ")'\n";
  }
  script +=
      "set ylabel 'rate q per day (logarithmic scale)'\n"
      "set logscale y\n"
      "set autoscale xfix\n"
      "set offsets graph 0.02, graph 0.02, 0, 0\n"
      "set mytics 10\n"
      "set format y '%g'\n"
      "set grid\n"
      "set key top right box opaque\n";
  AppendPointBlock(script, "$points", p, p.t, p.q);
  AppendPointBlock(script, "$unfitted", p, p.unfittedT, p.unfittedQ);
  AppendPointBlock(script, "$excluded", p, p.excludedT, p.excludedQ);
  const double tLast = p.t.empty() ? 0.0 : p.t.back();
  AppendCurveBlock(script, "$fitted", p, 0.0, tLast);
  if (withForecast) AppendCurveBlock(script, "$forecast", p, tLast, *p.tEnd);
  script +=
      "plot $points using 1:2 with points pt 7 ps 0.7 lc rgb '#1f77b4' title 'fitted points', \\\n"
      "  $fitted using 1:2 with lines lw 2 lc rgb '#d62728' title 'fitted curve'";
  if (withForecast) {
    script += ", \\\n  $forecast using 1:2 with lines lw 2 dt 2 lc rgb '#d62728' title 'forecast'";
  }
  if (!p.unfittedT.empty()) {
    script += ", \\\n  $unfitted using 1:2 with points pt 6 ps 0.7 lc rgb '#7f7f7f' title 'points not fitted'";
  }
  if (!p.excludedT.empty()) {
    script += ", \\\n  $excluded using 1:2 with points pt 2 ps 0.8 lc rgb '#ff7f0e' title 'points excluded by overrides'";
  }
  if (p.limit) {
    script += ", \\\n  ";
    cli::AppendNumber(script, *p.limit);
    script += " with lines lw 1.5 dt 4 lc rgb '#2ca02c' title 'limit " + Short(*p.limit) + " per day'";
  }
  script += '\n';
  return script;
}

// A new file of `dir` for a picture, named by this process and a count so
// that no two plots of this run, nor of another run, share it; created
// with O_EXCL (an existing file, or a link planted under the name, is never
// opened) and the mode the umask allows, as a file written by gnuplot would
// be. -1 with errno set when it cannot be made.
int MakeTemporary(const std::string& dir, std::string& name) {
  static std::atomic<std::uint64_t> count{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = (std::filesystem::path(dir) /
            (".declfit-plot-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".part"))
               .string();
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The first day of a date axis: the day number of the first fitted point,
// when the well has dates and every time drawn falls in the years 1 to 9999
// (day numbers -719162 to 2932896), the dates gnuplot's time axis writes as
// dates; otherwise, as for a forecast of millions of years, nothing, and the
// axis is the time from the first fitted point.
std::optional<double> DatedAxis(const wells::Well& well, const wells::PreparedWell& p,
                                std::span<const double> unfittedT, std::span<const double> excludedT,
                                std::optional<double> tEnd, double daysPerUnit) {
  constexpr double kFirstDay = -719162.0;  // 0001-01-01
  constexpr double kLastDay = 2932896.0;   // 9999-12-31
  if (!well.hasDates || p.t.empty()) return std::nullopt;
  double first = unfittedT.empty() ? 0.0 : std::min(0.0, unfittedT.front());
  double last = std::max(p.t.back(), tEnd.value_or(p.t.back()));
  if (!excludedT.empty()) {
    first = std::min(first, excludedT.front());
    last = std::max(last, excludedT.back());
  }
  const double firstDay = p.firstTime + first * daysPerUnit;
  const double lastDay = p.firstTime + last * daysPerUnit;
  if (!(firstDay >= kFirstDay && lastDay <= kLastDay)) return std::nullopt;
  return p.firstTime;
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

bool PreparePlotDir(const std::string& dir, std::vector<std::string>& made, std::string& error) {
  std::error_code ec;
  // The folders that do not exist yet, from `dir` outwards.
  std::vector<std::string> missing;
  for (std::filesystem::path p = dir; !p.empty() && !std::filesystem::exists(p, ec) && !ec;
       p = p.parent_path()) {
    missing.push_back(p.string());
    if (p == p.parent_path()) break;
  }
  std::filesystem::create_directories(dir, ec);
  made.insert(made.end(), missing.rbegin(), missing.rend());
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    error = dir + ": cannot make the folder for plots" + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  if (const std::optional<std::string> failed = RunGnuplot({"gnuplot", "--version"}, -1, -1)) {
    error = "--plot-dir needs gnuplot: " + *failed;
    return false;
  }
  return true;
}

void RemoveEmptyFolders(const std::vector<std::string>& made) {
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) rmdir(folder->c_str());
}

std::optional<std::string> WritePlot(const std::string& dir, const std::string& fileName,
                                     const WellPlot& p, DrawnPlot& drawn) {
  drawn = DrawnPlot{};
  // A forecast that ends at or before the last fitted point, or never, has
  // no dashed line.
  const bool withForecast = !p.t.empty() && p.tEnd && std::isfinite(*p.tEnd) && *p.tEnd > p.t.back();
  const Descriptor script(memfd_create("gnuplot-script", MFD_CLOEXEC));
  if (script.get() < 0 || !cli::WriteAll(script.get(), Script(p, withForecast))) {
    return std::string("cannot make the gnuplot script: ") + std::strerror(errno);
  }
  const std::string unit(p.timeUnit);
  const forecast::ArpsDecline& c = p.curve.arps();
  std::string title = Printable(p.wellId) + ": " + std::string(p.model) + " decline, q0 = " + Short(c.q0) +
                      " per day, a = " + Short(c.a) + " " + unit + ", b = " + Short(c.b);
  if (p.curve.dmin()) title += ", dmin = " + Short(*p.curve.dmin()) + " 1/" + unit;
  if (p.eur && p.tEnd) {
    title += "\nEUR = " + Short(*p.eur) + " (the rate's unit x days: bbl for bbl/day) at t = " +
             Short(*p.tEnd) + " " + unit;
  } else {
    title += "\nthe fit alone: no forecast without --limit or --horizon";
  }
  title = SvgTitle(title);
  std::string temporary;
  const Descriptor picture(MakeTemporary(dir, temporary));
  if (picture.get() < 0) return dir + ": cannot make a file for the plot: " + std::strerror(errno);
  // gnuplot reads /dev/stdin as a script file of its own, which makes -c
  // and its argument available: the script file is the memory file.
  if (std::optional<std::string> failed =
          RunGnuplot({"gnuplot", "-c", "/dev/stdin", title}, script.get(), picture.get())) {
    unlink(temporary.c_str());
    return failed;
  }
  drawn = {temporary, (std::filesystem::path(dir) / fileName).string()};
  return std::nullopt;
}

std::optional<std::string> PlotPlacer::Place(const DrawnPlot& drawn) {
  if (std::rename(drawn.temporary.c_str(), drawn.path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    DiscardPlot(drawn);
    return drawn.path + ": " + why;
  }
  ++placed_;
  if (!names_.insert(drawn.path).second) {
    return drawn.path + ": replaces the plot of an earlier well of the same identifier";
  }
  return std::nullopt;
}

void DiscardPlot(const DrawnPlot& drawn) { unlink(drawn.temporary.c_str()); }

std::optional<std::string> DrawRowPlot(const ReportSettings& o, const RowPlot& row,
                                       std::vector<DrawnPlot>& drawn) {
  const wells::Well& well = row.well;
  const wells::PreparedWell& p = row.prepared;
  // The points left out by the well's overrides, and the others before the
  // first fitted one (the ramp-up before the peak); rates at or below zero
  // have no place on the logarithmic axis.
  const wells::PrepareOptions& prepare = row.prepare != nullptr ? *row.prepare : o.prepare;
  const double scale = well.hasDates ? wells::DaysPerUnit(o.prepare.unit) : 1.0;
  std::vector<double> unfittedT, unfittedQ, excludedT, excludedQ;
  for (std::size_t i = 0; i < well.time.size(); ++i) {
    if (!(well.rate[i] > 0.0)) continue;
    const double t = (well.time[i] - p.firstTime) / scale;
    if (wells::LeftOutByWindow(well, well.time[i], prepare)) {
      excludedT.push_back(t);
      excludedQ.push_back(well.rate[i]);
    } else if (well.time[i] < p.firstTime) {
      unfittedT.push_back(t);
      unfittedQ.push_back(well.rate[i]);
    }
  }
  const WellPlot plot{well.id,
                      row.model,
                      wells::TimeUnitName(o.prepare.unit),
                      p.t,
                      p.q,
                      unfittedT,
                      unfittedQ,
                      excludedT,
                      excludedQ,
                      row.curve,
                      row.tEnd,
                      row.eur,
                      row.tEnd ? o.forecast.limit : std::nullopt,
                      DatedAxis(well, p, unfittedT, excludedT, row.tEnd, scale),
                      scale};
  // With phases, the phase tells the plots of one well apart.
  std::string suffix = well.phase;
  if (o.model == robust::ModelChoice::kAll) {
    if (!suffix.empty()) suffix += '-';
    suffix += row.model;
  }
  const std::string name = PlotFileName(well.id, suffix);
  DrawnPlot made;
  if (std::optional<std::string> failed = WritePlot(o.forecast.plotDir, name, plot, made)) {
    return "plot of " + well.id + " (" + std::string(row.model) + "): " + *failed;
  }
  drawn.push_back(std::move(made));
  return std::nullopt;
}

}  // namespace declfit::report
