// A two-column data file as one well, read by declfit's own reader: the same
// records, numbers and improper-line rules.
#pragma once

#include <string>

#include "declfit/datafile/data_file.h"
#include "declfit/wells/well.h"

namespace declfit::wells {

// Reads `file` (taken over and closed) as the well `name`: each proper record
// is a point (t, q), q a rate per day; points are put in time order. Times or
// rates that are infinite are counted as missing. `improper` receives the
// record numbers of the improper records. False, with `error`, when the file
// cannot be read or holds more than 500 improper records.
bool ReadDataFileWell(FilePtr file, const std::string& name, Well& well,
                      ImproperRecords& improper, std::string& error);

}  // namespace declfit::wells
