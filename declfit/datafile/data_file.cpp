#include "declfit/datafile/data_file.h"

#include <cinttypes>
#include <cstring>
#include <new>
#include <utility>

#include "declfit/datafile/number_syntax.h"

namespace declfit {
namespace {

constexpr char kCtrlZ = 26;
// The reader keeps at least this many bytes ahead of the current record
// (unless the file ends first): a record of 1023 characters plus the LF of a
// CR LF pair, so that every record and the LF that may end it are in view.
constexpr std::size_t kLookahead = kMaxRecordLength + 1;

// Resizes a malloc'd array to `count` entries, keeping its contents. realloc
// lets large blocks move by remapping pages instead of copying. On failure the
// array is left as it was.
template <typename T>
bool Resize(std::unique_ptr<T[], FreeDeleter>& array, std::size_t count) {
  void* grown = std::realloc(array.get(), count * sizeof(T));
  if (grown == nullptr) return false;
  (void)array.release();
  array.reset(static_cast<T*>(grown));
  return true;
}

// A sequential reader of the file's characters in large blocks, with the
// Ctrl-Z rule applied: `begin`..`end` is what is in view, and more is fetched
// only while fewer than kLookahead characters are.
struct BlockReader {
  std::FILE* file = nullptr;
  char buffer[kReadBlockSize];
  const char* begin = buffer;
  const char* end = buffer;
  bool atEnd = false;  // nothing more will be fetched
  bool failed = false;

  void Refill() {
    if (atEnd || static_cast<std::size_t>(end - begin) >= kLookahead) return;
    const std::size_t kept = static_cast<std::size_t>(end - begin);
    std::memmove(buffer, begin, kept);
    const std::size_t got = std::fread(buffer + kept, 1, kReadBlockSize - kept, file);
    begin = buffer;
    end = buffer + kept + got;
    if (got < kReadBlockSize - kept) {
      atEnd = true;
      failed = std::ferror(file) != 0;
    }
    // The first Ctrl-Z ends the file: nothing at or after it is looked at.
    if (const void* z = std::memchr(buffer + kept, kCtrlZ, got)) {
      end = static_cast<const char*>(z);
      atEnd = true;
    }
  }

  // The next record as [first, last) of the raw bytes; CR LF stays two bytes
  // in view but counts as one character. Returns false at the end of the text.
  bool NextRecord(const char** first, const char** last) {
    Refill();
    const std::size_t inView = static_cast<std::size_t>(end - begin);
    if (inView == 0) return false;
    const std::size_t window = inView < kLookahead ? inView : kLookahead;
    std::size_t take;  // raw bytes that make up the record
    if (const void* lf = std::memchr(begin, '\n', window)) {
      const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
      const bool crlf = k > 0 && begin[k - 1] == '\r';
      // Characters up to the LF: k with a folded CR LF, k + 1 otherwise.
      take = (crlf || k < kMaxRecordLength) ? k + 1 : kMaxRecordLength;
    } else {
      // No LF in view: a full record of 1023 characters, or the file's last
      // line (the view is short only at the end of the file).
      take = inView < kMaxRecordLength ? inView : kMaxRecordLength;
    }
    *first = begin;
    *last = begin + take;
    begin += take;
    return true;
  }
};

void PrintWarning(RecordNumber lineNo) {
  std::printf("Warning: improper line %" PRId64 "\n", lineNo);
}

}  // namespace

ReadResult ReadDataPoints(FilePtr file, DataSeries& series, ImproperRecords& improper,
                          int maxCapacity) {
  series = DataSeries{};
  improper = ImproperRecords{};
  DoubleArray t;
  DoubleArray q;
  int capacity = 0;
  int npts = 0;
  RecordNumberArray badLines;
  int nbad = 0;
  RecordNumber lineNo = 0;

  std::unique_ptr<BlockReader> reader(new (std::nothrow) BlockReader);
  if (!reader) return ReadResult::kNoMemory;
  reader->file = file.get();
  for (;;) {
    // Grow at the top of every pass, the last one included, so that even an
    // empty file leaves both arrays with 200 entries.
    if (npts + 1 > capacity) {
      if (capacity > maxCapacity - kGrowthStep) return ReadResult::kNoMemory;
      const std::size_t grown = static_cast<std::size_t>(capacity) + kGrowthStep;
      if (!Resize(t, grown) || !Resize(q, grown)) return ReadResult::kNoMemory;
      capacity += kGrowthStep;
    }
    ++lineNo;
    const char* first;
    const char* last;
    if (!reader->NextRecord(&first, &last)) break;
    if (ScanRecord(first, last, &t[npts], &q[npts])) {
      ++npts;
      continue;
    }
    if (!Resize(badLines, static_cast<std::size_t>(nbad) + 1)) return ReadResult::kNoMemory;
    badLines[nbad++] = lineNo;
    if (nbad > kMaxWarnings) break;
  }
  // The bail-out wins over a read error that came after the records it read.
  const bool bailOut = nbad > kMaxWarnings;
  if (!bailOut && reader->failed) return ReadResult::kFailed;

  file.reset();
  improper.lines = std::move(badLines);
  improper.count = nbad;
  if (bailOut) return ReadResult::kBailOut;
  series.t = std::move(t);
  series.q = std::move(q);
  series.npts = npts;
  series.capacity = capacity;
  return ReadResult::kOk;
}

ReadResult ReadDataFile(FilePtr file, DataSeries& series, int maxCapacity) {
  ImproperRecords improper;
  const ReadResult result = ReadDataPoints(std::move(file), series, improper, maxCapacity);
  if (result == ReadResult::kBailOut) {
    std::fputs("Maximum number of warnings reached (500).  Bailing out...\n", stdout);
    std::fputs("First ten warnings printed below:\n", stdout);
    for (int i = 0; i < kBailOutWarnings; ++i) PrintWarning(improper.lines[i]);
  } else if (result == ReadResult::kOk) {
    for (int i = 0; i < improper.count; ++i) PrintWarning(improper.lines[i]);
  }
  return result;
}

}  // namespace declfit
