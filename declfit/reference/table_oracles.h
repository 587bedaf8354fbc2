// Checks of the table reader and of the field values against the reference
// (support/reference_table.h), on arbitrary bytes. The fuzz target calls
// CheckTableReader on every input it makes; the ordinary tests replay the
// seed corpus and every input the fuzzer ever found failing through it, and
// compare the reader with expected tables through the same helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "declfit/reference/oracles.h"
#include "declfit/reference/reference_table.h"
#include "declfit/wells/table_reader.h"

namespace declfit::oracles {

// Everything wells::TableReader delivers for `bytes` held in memory, read
// with `delimiter` and `blockSize`, in the reference's shape: the records up
// to kEnd or kError, and on kError the reader's message.
reference::TableOutcome RunTableReader(std::string_view bytes, char delimiter,
                                       std::size_t blockSize = wells::kTableBlockSize);

// The first difference between two readings of a table, or an empty string
// when they agree in every record, line number, field, quoted flag and error.
std::string TableDifference(const reference::TableOutcome& got,
                            const reference::TableOutcome& expected);

// The table reader and the field values on `input`:
//  - byte0 % 5 chooses the delimiter: 0 ',', 1 ';', 2 tab, 3 '}', 4 the next
//    byte, whatever it is (so '"', CR and LF too, which must be refused);
//    the rest of the input is the table;
//  - the reader must give the reference's outcome with one block that holds
//    the whole input, and with blocks of 1 to 16 bytes (1 + byte0 / 5 % 16),
//    which put a block boundary at every place of a short input;
//  - ParseTableNumber must give the reference's value, bit for bit, or the
//    same missing value, for every field, with and without a decimal comma;
//  - every date that ParseDate finds in a field, automatically or by a
//    pattern (two fixed ones, and the first field of the table taken as a
//    pattern when it is one), must be valid and come back unchanged from its
//    day number; an automatic full date must format back to its text (its
//    date part, when it has a time of day).
std::string CheckTableReader(Bytes input);

}  // namespace declfit::oracles
