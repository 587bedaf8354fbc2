// The compiled half of the Python module: columns of a DataFrame in, the
// library's wells and rows, columns out. Every rule lives in the library:
//  - options are the programs' own command-line words, read by their own
//    parsers, so that a bad option is the program's message;
//  - a DataFrame's columns are written as the delimited table that
//    DataFrame.to_csv would write (the number as the shortest text that
//    reads back to the same double) and read by the program's table reader,
//    so that dates, quoted numbers, missing values, shut-ins and every other
//    rule of reading are the program's;
//  - the rows are WellReporter's, kept as their typed cells (OutputFormat
//    kCells) instead of their text, so that the numbers are the very doubles
//    that declfit-batch prints and the columns are whatever it writes.
// The wrapper in declfit/__init__.py turns keyword arguments into words and
// the columns returned here into a DataFrame.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <glog/logging.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "declfit/cli/program_files.h"
#include "declfit/cli/row_writer.h"
#include "declfit/forecast/forecast_error.h"
#include "declfit/programs/forecast/forecast_options.h"
#include "declfit/programs/forecast/forecast_run.h"
#include "declfit/report/economics_options.h"
#include "declfit/report/forecast_units.h"
#include "declfit/report/report_inputs.h"
#include "declfit/report/report_options.h"
#include "declfit/report/well_plot.h"
#include "declfit/report/well_report.h"
#include "declfit/report/well_source.h"
#include "declfit/wells/field_value.h"
#include "declfit/wells/table_wells.h"

namespace py = pybind11;

namespace declfit::python {
namespace {

using cli::Cell;

// The name of a DataFrame in the reader's messages; its lines are turned
// into row positions before a message reaches Python.
constexpr std::string_view kTableName = "DataFrame";

constexpr std::int64_t kNanosecondsPerDay = 86'400'000'000'000;

// argv of a program: its name, then the words.
std::vector<const char*> Argv(const char* program, const std::vector<std::string>& words) {
  std::vector<const char*> argv{program};
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  return argv;
}

// The UTF-8 bytes of a Python str; text that is not valid UTF-8 came in
// through "surrogateescape" and goes back to its bytes the same way.
std::string Utf8(PyObject* text) {
  Py_ssize_t size = 0;
  if (const char* data = PyUnicode_AsUTF8AndSize(text, &size)) return std::string(data, static_cast<std::size_t>(size));
  PyErr_Clear();
  const py::object bytes = py::reinterpret_steal<py::object>(
      PyUnicode_AsEncodedString(text, "utf-8", "surrogateescape"));
  if (!bytes) throw py::error_already_set();
  return std::string(PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

py::str Text(std::string_view bytes) {
  PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// One column of the DataFrame as the wrapper hands it over: its kind and
// values, and which rows are missing (pandas.isna); for objects, the values
// themselves say (see ObjectMissing).
struct Column {
  char kind;  // 'f' float64, 'i' int64, 'M' datetime64[ns] as int64, 'O' objects
  py::array values;
  py::object missing;  // an array of bool, or None for objects
  const void* data;
  const bool* isMissing;
};

// pandas.isna of one object, for the values it finds in object columns:
// None, a float NaN, pandas.NA and pandas.NaT (`singletons`). Asking pandas
// per column costs more than writing the column.
bool ObjectMissing(PyObject* value, const std::vector<PyObject*>& singletons) {
  if (value == Py_None) return true;
  if (PyFloat_Check(value)) return std::isnan(PyFloat_AS_DOUBLE(value));
  return std::find(singletons.begin(), singletons.end(), value) != singletons.end();
}

// A DataFrame written as the delimited table the reader takes: the header
// holds every column's name; fields of the columns that are not needed are
// left empty. `rowLines` keeps the line on which each row starts, to name
// rows in messages.
class TableText {
 public:
  explicit TableText(char delimiter) : delimiter_(delimiter) {}

  void Field(std::string_view text) {
    const bool plain = std::none_of(text.begin(), text.end(), [this](char c) {
      return c == delimiter_ || c == '"' || c == '\r' || c == '\n';
    });
    if (plain) {
      out_.append(text);
      return;
    }
    out_ += '"';
    for (const char c : text) {
      if (c == '"') out_ += '"';
      out_ += c;
    }
    out_ += '"';
  }

  void Number(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
  }

  void Integer(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
  }

  void Delimiter() { out_ += delimiter_; }

  // Ends a row (the header first); a quoted field may have spanned lines.
  void EndRow() {
    if (headerDone_) rowLines_.push_back(line_);
    headerDone_ = true;
    line_ += 1 + std::count(out_.begin() + static_cast<std::ptrdiff_t>(rowStart_), out_.end(), '\n');
    out_ += '\n';
    rowStart_ = out_.size();
  }

  std::string& text() { return out_; }

  // "NAME:LINE: ..." as "DataFrame row K: ...", K counted from 0 as by
  // DataFrame.iloc; line 1 is the header of the column names.
  std::string RowMessage(const std::string& message, const std::string& name) const {
    const std::string prefix = name + ":";
    if (message.rfind(prefix, 0) != 0) return message;
    std::int64_t line = 0;
    const char* first = message.data() + prefix.size();
    const char* last = message.data() + message.size();
    const auto [end, ec] = std::from_chars(first, last, line);
    if (ec != std::errc() || end == last || *end != ':') {
      return std::string(kTableName) + message.substr(name.size());
    }
    const std::string rest(end + 1, last);
    if (line == 1) return std::string(kTableName) + " column names:" + rest;
    // The row whose text spans that line: the last one starting on it or before.
    const auto it = std::upper_bound(rowLines_.begin(), rowLines_.end(), line);
    const auto row = std::max<std::ptrdiff_t>(0, it - rowLines_.begin() - 1);
    return std::string(kTableName) + " row " + std::to_string(row) + ":" + rest;
  }

 private:
  char delimiter_;
  std::string out_;
  std::int64_t line_ = 1;       // the line on which the next row starts
  std::size_t rowStart_ = 0;    // where the row being written starts in out_
  bool headerDone_ = false;
  std::vector<std::int64_t> rowLines_;  // the line on which each row starts
};

// One value of an object column: str as it is, a float as a number column's
// float, None-like values were marked missing by the wrapper, anything else
// by str().
void ObjectField(TableText& table, PyObject* value) {
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_Check(value) ? PyUnicode_AsUTF8AndSize(value, &size) : nullptr;
  if (utf8 != nullptr) {
    table.Field(std::string_view(utf8, static_cast<std::size_t>(size)));
  } else if (PyUnicode_Check(value)) {
    PyErr_Clear();
    table.Field(Utf8(value));
  } else if (PyFloat_Check(value)) {
    table.Number(PyFloat_AS_DOUBLE(value));
  } else {
    const py::str text = py::str(py::handle(value));
    table.Field(Utf8(text.ptr()));
  }
}

std::string DateText(std::int64_t nanoseconds, std::size_t row, std::string& error) {
  const std::int64_t day = nanoseconds / kNanosecondsPerDay - (nanoseconds % kNanosecondsPerDay < 0 ? 1 : 0);
  if (nanoseconds - day * kNanosecondsPerDay != 0) {
    error = std::string(kTableName) + " row " + std::to_string(row) +
            ": a date column's value has a time of day; dates are whole days";
    return {};
  }
  return wells::FormatDate(wells::DateFromDays(day));
}

// The table text of a DataFrame: `names` are its column names; `columns`
// the needed ones by position, None for the others.
bool WriteTable(TableText& table, const std::vector<std::string>& names, const py::list& columns,
                std::size_t rows, const std::vector<PyObject*>& singletons, std::string& error) {
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (j > 0) table.Delimiter();
    table.Field(names[j]);
  }
  table.EndRow();
  std::vector<std::optional<Column>> cols;
  for (const py::handle c : columns) {
    if (c.is_none()) {
      cols.emplace_back();
      continue;
    }
    const auto t = c.cast<py::tuple>();
    Column& col = cols.emplace_back(
        Column{t[0].cast<std::string>()[0], t[1].cast<py::array>(), t[2], nullptr, nullptr}).value();
    // Objects are read as PyObject pointers: the array must hold them.
    if ((col.kind == 'O') != (col.values.dtype().kind() == 'O') || (col.kind != 'O' && col.missing.is_none())) {
      throw py::value_error("a column's values are not of its kind");
    }
    if (!col.missing.is_none()) {
      const auto missing = col.missing.cast<py::array_t<bool>>();
      if (static_cast<std::size_t>(missing.size()) != rows) throw py::value_error("a column's length differs from the DataFrame's");
      col.missing = missing;
      col.isMissing = missing.data();
    }
    if (static_cast<std::size_t>(col.values.size()) != rows) {
      throw py::value_error("a column's length differs from the DataFrame's");
    }
    col.data = col.values.data();
  }
  table.text().reserve(rows * 16 * (cols.size() + 1));
  std::unordered_map<std::int64_t, std::string> dates;
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < cols.size(); ++j) {
      if (j > 0) table.Delimiter();
      if (!cols[j]) continue;
      const Column& col = *cols[j];
      if (col.isMissing != nullptr ? col.isMissing[i]
                                   : ObjectMissing(static_cast<PyObject* const*>(col.data)[i], singletons)) {
        continue;
      }
      switch (col.kind) {
        case 'f':
          table.Number(static_cast<const double*>(col.data)[i]);
          break;
        case 'i':
          table.Integer(static_cast<const std::int64_t*>(col.data)[i]);
          break;
        case 'M': {
          // Production tables repeat their dates (every well has the same
          // months): each is formatted once.
          const std::int64_t ns = static_cast<const std::int64_t*>(col.data)[i];
          auto [it, added] = dates.try_emplace(ns);
          if (added) it->second = DateText(ns, i, error);
          if (!error.empty()) return false;
          table.Field(it->second);
          break;
        }
        default:
          ObjectField(table, static_cast<PyObject* const*>(col.data)[i]);
          break;
      }
    }
    table.EndRow();
  }
  return true;
}

// Rows in the kCells format into one Python value per column: float64 for
// numbers (NaN where empty); (int64 values, missing mask) for integers, which
// the wrapper makes a nullable Int64 column; objects (str, None) otherwise.
py::list CellColumns(std::string_view rows, std::size_t columnCount) {
  std::vector<std::vector<Cell>> table;
  std::vector<Cell> cells;
  while (cli::ReadCellRow(rows, cells)) table.push_back(cells);
  py::list out;
  for (std::size_t j = 0; j < columnCount; ++j) {
    bool numbers = false, integers = false, texts = false;
    for (const auto& row : table) {
      const Cell::Kind kind = row[j].kind;
      numbers |= kind == Cell::Kind::kNumber;
      integers |= kind == Cell::Kind::kInteger;
      texts |= kind == Cell::Kind::kText;
    }
    const std::size_t n = table.size();
    if (numbers && !integers && !texts) {
      py::array_t<double> values(static_cast<py::ssize_t>(n));
      double* v = values.mutable_data();
      for (std::size_t i = 0; i < n; ++i) {
        v[i] = table[i][j].kind == Cell::Kind::kNumber ? table[i][j].number : std::nan("");
      }
      out.append(py::make_tuple("f", values));
    } else if (integers && !numbers && !texts) {
      py::array_t<std::int64_t> values(static_cast<py::ssize_t>(n));
      py::array_t<bool> missing(static_cast<py::ssize_t>(n));
      for (std::size_t i = 0; i < n; ++i) {
        const bool has = table[i][j].kind == Cell::Kind::kInteger;
        values.mutable_data()[i] = has ? table[i][j].integer : 0;
        missing.mutable_data()[i] = !has;
      }
      out.append(py::make_tuple("i", values, missing));
    } else {
      py::list values;
      for (std::size_t i = 0; i < n; ++i) {
        const Cell& c = table[i][j];
        switch (c.kind) {
          case Cell::Kind::kText:
            values.append(Text(c.text));
            break;
          case Cell::Kind::kNumber:
            values.append(c.number);
            break;
          case Cell::Kind::kInteger:
            values.append(c.integer);
            break;
          case Cell::Kind::kEmpty:
            values.append(py::none());
            break;
        }
      }
      out.append(py::make_tuple("O", values));
    }
  }
  return out;
}

// The DataFrame's table as a file of its own in memory, closed however the
// call ends.
struct MemoryFile {
  int fd = memfd_create("DataFrame", MFD_CLOEXEC);
  MemoryFile() = default;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() {
    if (fd >= 0) close(fd);
  }
};

// How many wells are read between two looks at the interpreter's signals.
constexpr std::size_t kWellsBetweenSignalChecks = 4;

// An exception raised by a signal handler while the library ran, kept until
// the library has unwound. Made and dropped where the interpreter's lock is
// held (outside the block that releases it).
class PendingError {
 public:
  PendingError() = default;
  PendingError(const PendingError&) = delete;
  PendingError& operator=(const PendingError&) = delete;
  ~PendingError() {
    Py_XDECREF(type_);
    Py_XDECREF(value_);
    Py_XDECREF(trace_);
  }
  // Takes the interpreter's current error; the lock is held.
  void Fetch() { PyErr_Fetch(&type_, &value_, &trace_); }
  // Raises the error kept, if any; the lock is held.
  void Raise() {
    if (type_ == nullptr) return;
    PyErr_Restore(type_, value_, trace_);
    type_ = value_ = trace_ = nullptr;
    throw py::error_already_set();
  }

 private:
  PyObject* type_ = nullptr;
  PyObject* value_ = nullptr;
  PyObject* trace_ = nullptr;
};

// The options of declfit-batch from its command-line words (its economics
// among them); ValueError with the program's message when they are wrong.
report::FieldOptions ParseBatchWords(const std::vector<std::string>& words) {
  std::vector<std::string> all = words;
  all.emplace_back("--");
  all.emplace_back(kTableName);
  const std::vector<const char*> argv = Argv("declfit-batch", all);
  report::ParsedFieldCommandLine parsed =
      report::ParsePricedCommandLine(static_cast<int>(argv.size() - 1), argv.data());
  if (parsed.action != cli::CommandAction::kRun) {
    throw py::value_error(parsed.action == cli::CommandAction::kError ? parsed.error
                                                                         : "--help and --version are the program's");
  }
  return std::move(parsed.options);
}

// The columns of a table that declfit-batch's words name, as its options
// read them: the well, time and amount columns, the on-time, the phases'
// columns and the roll-up's group. ValueError with the program's message
// when the words are wrong.
std::vector<std::string> TableColumns(const std::vector<std::string>& words) {
  const report::FieldOptions options = ParseBatchWords(words);
  const wells::TableLayout& t = options.layout;
  std::vector<std::string> columns;
  for (const std::string* name : {&t.well, &t.date, &t.time, &t.rate, &t.volume, &t.onDays, &t.onHours,
                                  &options.forecast.group}) {
    if (!name->empty()) columns.push_back(*name);
  }
  for (const wells::TableLayout::PhaseColumn& phase : t.phases) columns.push_back(phase.column);
  return columns;
}

// fit_wells: the rows of every well of a DataFrame, as declfit-batch would
// write them for the same table and words; with `cashflow` (cashflow), the
// rows of its cash-flow file too.
py::tuple FitTable(const std::vector<std::string>& words, const std::vector<std::string>& names,
                   const py::list& columns, std::size_t rows, const py::tuple& missingValues, bool cashflow) {
  report::FieldOptions options = ParseBatchWords(words);
  if (!options.tables) throw py::value_error("the DataFrame needs its well column: well=COLUMN");
  if (cashflow) {
    if (!options.economics.Asked()) {
      throw py::value_error("a cash flow needs economics: give oil_price=, gas_price=, prices=, sec_prices= or "
                            "economics=");
    }
    // The rows the program would write to its cash-flow file, kept here.
    options.economics.cashflowFile = std::string(kTableName);
  }
  // Columns without rows: said so (a frame without columns is an empty table,
  // which the reader tells).
  if (rows == 0 && !names.empty()) throw py::value_error("the DataFrame has no rows: no well to fit");
  options.format = cli::OutputFormat::kCells;

  TableText table(options.layout.delimiter);
  std::string error;
  std::vector<PyObject*> singletons;
  for (const py::handle v : missingValues) singletons.push_back(v.ptr());
  if (!WriteTable(table, names, columns, rows, singletons, error)) throw py::value_error(error);

  // The table goes to declfit-batch's reading as a file of its own in
  // memory, named by its descriptor: read and reported as the program reads
  // and reports a regular file (streamed while the wells are fitted, read
  // whole again when a well comes back).
  const MemoryFile memory;
  if (memory.fd < 0 || !cli::WriteAll(memory.fd, table.text())) {
    throw py::value_error("cannot hold the DataFrame's table in memory: " + std::string(std::strerror(errno)));
  }
  std::string().swap(table.text());
  const std::string input = "/proc/self/fd/" + std::to_string(memory.fd);
  options.inputs = {input};

  // Ctrl-C acts during a long fit: before every few wells are read, the
  // calling thread takes the interpreter's lock and runs its signal
  // handlers; an exception one raises (KeyboardInterrupt) stops the fit, and
  // is raised once the library has unwound.
  PendingError interrupt;
  std::size_t wellsRead = 0;
  const report::StopCheck stop = [&] {
    if (wellsRead++ % kWellsBetweenSignalChecks != 0) return false;
    const py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0) return false;
    interrupt.Fetch();
    return true;
  };
  // The files the options name, read as declfit-batch reads them.
  report::WellFiles files;
  if (!files.Read(options, error)) throw py::value_error(error);
  const report::WellReporter reporter(options, files.overrides(), nullptr, files.economics());
  std::string cellRows, notes, cashflowRows;
  bool failed = false;
  {
    // Everything below is the library's, on the library's threads.
    py::gil_scoped_release release;
    failed = !report::ReportInputs(options, reporter, cellRows, notes, error, stop,
                                   cashflow ? &cashflowRows : nullptr);
  }
  interrupt.Raise();
  if (failed) throw py::value_error(table.RowMessage(error, input));
  // A well of the overrides or of the economics that the table does not
  // hold (in the shard) is an error, as in declfit-batch: its name is
  // likely mistyped.
  if (const std::optional<std::string> unseen = files.Unseen(options)) throw py::value_error(*unseen);
  if (cashflow) {
    const std::vector<std::string> cashflowColumns = report::CashflowColumns();
    return py::make_tuple(cashflowColumns, CellColumns(cashflowRows, cashflowColumns.size()), notes);
  }
  return py::make_tuple(reporter.Columns(), CellColumns(cellRows, reporter.Columns().size()), notes);
}

forecast_program::ForecastCommand ParseForecastWords(const std::vector<std::string>& words) {
  const std::vector<const char*> argv = Argv("declfit-forecast", words);
  forecast_program::ParsedForecastCommandLine parsed =
      forecast_program::ParseForecastCommandLine(static_cast<int>(argv.size() - 1), argv.data());
  if (parsed.action != cli::CommandAction::kRun) {
    throw py::value_error(parsed.action == cli::CommandAction::kError ? parsed.error
                                                                         : "--help and --version are the program's");
  }
  return std::move(parsed.command);
}

// forecast: the table or the summary of one curve, as declfit-forecast
// writes it for the same words (with economics, priced as it prices it),
// and what its economics say of it when the table has no reason column.
py::tuple ForecastCurve(const std::vector<std::string>& words) {
  const forecast_program::ForecastCommand command = ParseForecastWords(words);
  std::optional<forecast_program::CurveEconomics> economics;
  std::string error;
  if (command.economics.Asked() && !economics.emplace().Read(command, cli::OutputFormat::kCells, error)) {
    throw py::value_error(error);
  }
  const forecast_program::ForecastWriter writer(command, false, cli::OutputFormat::kCells,
                                                economics ? &*economics : nullptr);
  const forecast_program::CurveToForecast curve{command.model,
                                     {command.q0, command.a, command.b},
                                     command.unit ? report::UnitsOf(*command.unit) : report::kCurveUnits};
  std::string rows, note;
  std::optional<std::string> failure;
  {
    py::gil_scoped_release release;
    failure = writer.Append(rows, {}, curve, &note);
  }
  if (failure) throw py::value_error(*failure);
  if (economics) {
    if (const std::optional<std::string> unseen = economics->Unseen()) throw py::value_error(*unseen);
  }
  return py::make_tuple(writer.columns(), CellColumns(rows, writer.columns().size()), note);
}

// forecast_fits: every ok row of a fit_wells DataFrame forecast in its own
// time unit, as declfit-forecast --from does with declfit-batch's CSV. The
// rows that cannot be forecast are left out, each with its message.
py::tuple ForecastFits(const std::vector<std::string>& words, const std::vector<std::string>& well,
                       const std::vector<std::string>& model, const std::vector<std::string>& status,
                       const py::array_t<double, py::array::c_style | py::array::forcecast>& q0,
                       const py::array_t<double, py::array::c_style | py::array::forcecast>& a,
                       const py::array_t<double, py::array::c_style | py::array::forcecast>& b,
                       const std::vector<std::string>& timeUnit) {
  const forecast_program::ForecastCommand command = ParseForecastWords(words);
  if (command.economics.Asked()) throw py::value_error(std::string(forecast_program::kFittedWellsNotPriced));
  const forecast_program::ForecastWriter writer(command, true, cli::OutputFormat::kCells);
  const std::size_t n = well.size();
  if (model.size() != n || status.size() != n || timeUnit.size() != n || static_cast<std::size_t>(q0.size()) != n ||
      static_cast<std::size_t>(a.size()) != n || static_cast<std::size_t>(b.size()) != n) {
    throw py::value_error("the columns of the fits differ in length");
  }
  std::vector<forecast_program::CurveToForecast> curves(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (status[i] != "ok") continue;
    const std::string where = "row " + std::to_string(i) + ": ";
    const std::optional<robust::Model> m = forecast_program::CurveModelFromName(model[i]);
    if (!m) throw py::value_error(where + "the model is not exponential, hyperbolic or harmonic");
    const std::optional<wells::TimeUnit> unit = wells::TimeUnitFromName(timeUnit[i]);
    if (!unit) throw py::value_error(where + "the time_unit is not years, months or days");
    curves[i] = {*m, {q0.at(i), a.at(i), b.at(i)}, report::UnitsOf(*unit)};
  }
  std::string rows;
  std::vector<std::string> notes;
  {
    py::gil_scoped_release release;
    for (std::size_t i = 0; i < n; ++i) {
      if (status[i] != "ok") continue;
      if (const std::optional<std::string> failure = writer.Append(rows, well[i], curves[i])) {
        notes.push_back("row " + std::to_string(i) + ": well " + well[i] + ": " + *failure);
      }
    }
  }
  return py::make_tuple(writer.columns(), CellColumns(rows, writer.columns().size()), notes);
}

std::string FormatNumber(double value) {
  std::string text;
  cli::AppendNumber(text, value);
  return text;
}

}  // namespace
}  // namespace declfit::python

PYBIND11_MODULE(_core, m) {
  using namespace declfit::python;
  // The solver's library logs through glog; its messages are not results.
  FLAGS_minloglevel = google::GLOG_FATAL;
  FLAGS_logtostderr = true;
  m.doc() = "The compiled part of declfit: see the package declfit.";
  m.def("fit_table", &FitTable, py::arg("words"), py::arg("names"), py::arg("columns"), py::arg("rows"),
        py::arg("missing_values"), py::arg("cashflow") = false);
  m.def("table_columns", &TableColumns, py::arg("words"));
  m.def("forecast_curve", &ForecastCurve, py::arg("words"));
  m.def("forecast_fits", &ForecastFits, py::arg("words"), py::arg("well"), py::arg("model"), py::arg("status"),
        py::arg("q0"), py::arg("a"), py::arg("b"), py::arg("time_unit"));
  m.def("format_number", &FormatNumber, py::arg("value"));
}
