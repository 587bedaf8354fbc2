/*
 * Reads one column of the input tables into a map from well id to value. ReadWellValues passes
 * each input in turn to ReadTable with one shared map, so a well split across files must still
 * agree with itself. ReadTable takes the first non-blank row as the header and finds both columns
 * in it. It then adds each data row's trimmed pair and fails on a second, different value.
 */
#include "declfit/report/well_values.h"

#include <algorithm>
#include <utility>

#include "declfit/cli/program_files.h"
#include "declfit/datafile/white_space.h"
#include "declfit/wells/table_reader.h"

namespace declfit::report {
namespace {

std::string Quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out += '"';
  return out;
}

bool ReadTable(std::FILE* file, const std::string& name, const ReportSettings& o,
               const std::string& column, std::unordered_map<std::string, std::string>& values,
               std::string& error) {
  wells::TableReader reader(file, o.layout.delimiter);
  wells::TableRecord record;
  // Every read goes through next. It skips rows whose fields are all blank and sets error on a
  // reader fault, so the header search and the data loop both see only non-blank rows.
  const auto next = [&] {
    wells::TableStatus status;
    do {
      status = reader.Next(record);
    } while (status == wells::TableStatus::kRecord &&
             std::all_of(record.fields.begin(), record.fields.end(),
                         [](const wells::TableField& f) { return TrimWhiteSpace(f.text).empty(); }));
    if (status == wells::TableStatus::kError) error = name + ": " + reader.Error();
    return status;
  };
  wells::TableStatus status = next();
  if (status != wells::TableStatus::kRecord) {
    if (status == wells::TableStatus::kEnd) error = name + ": no header row: the table is empty";
    return false;
  }
  int wellColumn = -1, valueColumn = -1;
  for (const auto& [wanted, index] : {std::pair<const std::string&, int*>{o.layout.well, &wellColumn},
                                      std::pair<const std::string&, int*>{column, &valueColumn}}) {
    int found = 0;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      // found counts every match, but only the first match sets the index, so a duplicated header
      // is reported with its count rather than taking one of the columns.
      if (TrimWhiteSpace(record.fields[i].text) == wanted && found++ == 0) *index = static_cast<int>(i);
    }
    if (found != 1) {
      error = name + ":" + std::to_string(record.line) + ": " +
              (found == 0 ? "no column " + Quoted(wanted)
                          : "the column " + Quoted(wanted) + " appears " + std::to_string(found) +
                                " times in the header");
      return false;
    }
  }
  // A row must reach the farther of the two columns: with the well in column 0 and the value in
  // column 3, it needs 4 fields.
  const std::size_t needed = static_cast<std::size_t>(std::max(wellColumn, valueColumn)) + 1;
  while ((status = next()) == wells::TableStatus::kRecord) {
    if (record.fields.size() < needed) continue;  // the wells' reader reports short rows
    const std::string_view id = TrimWhiteSpace(record.fields[static_cast<std::size_t>(wellColumn)].text);
    const std::string_view value = TrimWhiteSpace(record.fields[static_cast<std::size_t>(valueColumn)].text);
    if (id.empty() || value.empty()) continue;
    // try_emplace keeps the first value. Repeating the same value is accepted; only a different
    // one fails.
    const auto [at, added] = values.try_emplace(std::string(id), value);
    if (!added && at->second != value) {
      error = name + ":" + std::to_string(record.line) + ": well " + Quoted(id) + " has two values in column " +
              Quoted(column) + ": " + Quoted(at->second) + " and " + Quoted(value);
      return false;
    }
  }
  // Ending on kError returns false with the error already set by next.
  return status == wells::TableStatus::kEnd;
}

}  // namespace

bool ReadWellValues(const ReportSettings& o, const std::string& column,
                    std::unordered_map<std::string, std::string>& values, std::string& error) {
  for (const std::string& input : o.inputs) {
    const FilePtr file = cli::OpenInput(input, error);
    if (!file || !ReadTable(file.get(), cli::InputName(input), o, column, values, error)) return false;
  }
  return true;
}

}  // namespace declfit::report
