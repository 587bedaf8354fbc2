// The files of the field tools' runs: inputs by name ("-" is standard
// input) and the output, standard output or a named file.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "declfit/datafile/data_file.h"

namespace declfit::cli {

// Opens an input for reading; "-" is a duplicate of standard input, so that
// closing it leaves standard input alone. Null, with `error` set, on failure.
FilePtr OpenInput(const std::string& name, std::string& error);

// The name of an input in messages.
std::string InputName(const std::string& name);

// Why an output would overwrite an input: the first of `outputs` (an empty
// name is standard output) that is the same regular file as one of
// `inputs` ("-" is standard input), told by device and inode, so that any
// spelling of the name, a link or a redirection is caught. Nothing when
// none is; an output that does not exist yet is none.
std::optional<std::string> OutputOverwritesInput(const std::vector<std::string>& inputs,
                                                 const std::vector<std::string>& outputs);

// A new file without a name, for reading and writing, in $TMPDIR (else
// /tmp): gone when closed, or when the process ends however it ends. Null,
// with `error` set, when none can be made.
FilePtr OpenScratchFile(std::string& error);

// Writes all of `text` to the file descriptor `fd`, through short writes and
// interruptions; false on an error (errno tells which).
bool WriteAll(int fd, std::string_view text);

// Why two outputs would write over each other: the first two of `outputs`
// (an empty name is standard output) that are one file, told by device and
// inode where the file exists, else by the name made absolute and normal.
// Nothing when no two are.
std::optional<std::string> OutputsAreOneFile(const std::vector<std::string>& outputs);

// Where a run's text goes: standard output for an empty name, otherwise the
// named file, made on first use so that a run that fails before writing
// creates no file. One large buffer; nothing is written past a failed open.
//
// A named output is written to a temporary file in the same folder
// (".NAME.declfit-PID-N.part", made with O_EXCL and the mode a new file gets,
// or the mode of the file it replaces) and renamed to its name by Commit,
// once the run has succeeded: a run that fails or is stopped leaves the
// file it would have replaced as it was, and no new file. A name that is a
// symbolic link is its target's; a name that exists and is not a regular
// file (/dev/null, a pipe, a terminal) is written directly.
class Output {
 public:
  explicit Output(std::string name) : name_(std::move(name)) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // Removes the temporary file of an output not committed.
  ~Output() { Discard(); }

  // Opens the output now, if it is not open yet; false, with error() set,
  // when the file cannot be made.
  bool Open();

  // Opens the output if need be, and writes; false as Open.
  bool Write(std::string_view text);

  // Flushes; false, with error() set, on a write error.
  bool Close();

  // Puts a closed output under its name (renames its temporary file); true
  // for standard output and an output written directly. False, with
  // error() set, when the rename fails; the temporary file is then removed.
  bool Commit();

  // Removes the temporary file, if any: nothing of the output is left.
  void Discard();

  const std::string& error() const { return error_; }

 private:
  std::string name_;
  std::string target_;     // the file the temporary file becomes
  std::string temporary_;  // empty: written directly, or none made
  FilePtr file_;
  std::FILE* out_ = nullptr;
  std::string error_;
};

}  // namespace declfit::cli
