// The external merge sort. Records are copied into run buffers and sorted
// through a table of pointers to them; when the table or the buffers are
// full they are written as one sorted run file. When as many runs exist as
// files may be open less one, the newest runs are merged into one that takes
// the first one's place. The gets merge every run left, or serve the
// records straight from memory when no run was ever written.
//
// Memory stays near 1,024,000 bytes: (handles + 1) buffers of the buffer
// size and a pointer table of at most 16383 entries.
#include "builtins/ext_sort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "qkproj.h"
#include "qkutl.h"

namespace {

constexpr int kMaxHandles = 20;
constexpr int kMinHandles = 3;
constexpr uint32_t kMemoryBound = 1024000;
constexpr uint32_t kMaxBufferSize = 65535;
constexpr uint32_t kMaxPointerBytes = 65535;

struct SortState {
  // Puts.
  uint32_t fill = 0;  // bytes used in the current run buffer
  int nextBuffer = 0;
  unsigned char* runBuffers[kMaxHandles] = {};
  int lastBuffer = -1;
  uint32_t bufferSize = 0;
  unsigned char* currentBuffer = nullptr;
  const void** pointers = nullptr;
  uint32_t pointerCapacity = 0;
  uint32_t recordsInMemory = 0;
  uint32_t recordLength = 0;
  ExtSortCompare compare = nullptr;
  // Runs and merges.
  int handles = 0;  // files that may be open at once, no more than run buffers + 1
  int runs = 0;
  std::string runPaths[kMaxHandles];
  int runFiles[kMaxHandles];
  uint32_t bytesRead[kMaxHandles] = {};
  bool runEnded[kMaxHandles] = {};
  const void* current[kMaxHandles] = {};
  int mergeFirst = 0;  // first run of the current merge, counted from 1
  bool mergeToFile = false;
  bool mergeStarted = false;
  int lastRun = -1;  // the run that gave the final merge's last record
  // Output of spills and intermediate merges.
  unsigned char* output = nullptr;
  uint32_t outputFill = 0;
  uint32_t outputSize = 0;
  int outputFile = -1;
  std::string outputPath;
  // Gets.
  bool reading = false;
  bool readingStarted = false;
  bool inMemory = false;
  uint32_t nextInMemory = 0;
  bool endOfData = false;
  bool buffersFreed = true;
  // The sort as a whole.
  std::string directory;
  int status = 0;
  bool started = false;
  ExtSortStats stats;

  SortState() { std::fill(std::begin(runFiles), std::end(runFiles), -1); }
};

SortState g_sort;
int g_handleCap = 0;

int Fail(int status) { return g_sort.status = status; }

// ---------------------------------------------------------------- files

bool CloseFile(int* file) {
  int handle = std::exchange(*file, -1);
  return handle < 0 || close(handle) == 0;
}

// A new file of the private directory, made exclusively (mode 0600) and
// open for reading and writing; -1 when it cannot be made.
int NewFile(std::string* path) {
  std::string name = g_sort.directory + "/runXXXXXX";
  int file = mkostemp(name.data(), O_CLOEXEC);
  if (file >= 0) *path = std::move(name);
  return file;
}

void RemoveDirectory() {
  if (g_sort.directory.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(g_sort.directory, ignored);
  g_sort.directory.clear();
}

// ---------------------------------------------------------------- buffers

void FreeBuffers() {
  SortState& s = g_sort;
  for (unsigned char*& buffer : s.runBuffers) {
    UtlFree(buffer);
    buffer = nullptr;
  }
  UtlFree(s.output);
  UtlFree(s.pointers);
  s.output = nullptr;
  s.pointers = nullptr;
  s.currentBuffer = nullptr;
  s.lastBuffer = -1;
  s.buffersFreed = true;
}

// The buffers for the handles found, halved while memory is short; a run
// buffer that fails after more than 0.6 of them were made leaves those.
int AllocateBuffers(int probedHandles) {
  SortState& s = g_sort;
  uint32_t size = std::min(kMemoryBound / static_cast<uint32_t>(probedHandles + 5), kMaxBufferSize);
  for (;;) {
    s.bufferSize = s.outputSize = size;
    s.pointerCapacity = std::min(size * 4, kMaxPointerBytes) / 4;
    s.output = static_cast<unsigned char*>(UtlAlloc(size));
    s.pointers = s.output ? static_cast<const void**>(UtlAlloc(s.pointerCapacity * sizeof(void*))) : nullptr;
    s.buffersFreed = false;
    int made = 0;
    if (s.pointers) {
      while (made < probedHandles && (s.runBuffers[made] = static_cast<unsigned char*>(UtlAlloc(size)))) ++made;
    }
    if (made == probedHandles || (s.pointers && made > 0.6 * probedHandles)) {
      s.lastBuffer = made - 1;
      // A merge reads run i through buffer i.
      s.handles = std::min(probedHandles, made + 1);
      s.stats.handles = s.handles;
      s.stats.runBuffers = made;
      return 0;
    }
    FreeBuffers();
    size /= 2;
    if (s.recordLength > size) return Fail(kExtSortNoMemory);
  }
}

bool NextBuffer() {
  SortState& s = g_sort;
  if (s.nextBuffer > s.lastBuffer) return false;
  s.currentBuffer = s.runBuffers[s.nextBuffer++];
  s.fill = 0;
  return true;
}

// ---------------------------------------------------------------- the in-memory sort

using Element = const void*;

int Compare(const Element& a, const Element& b) { return g_sort.compare(&a, &b); }
bool Before(const Element& a, const Element& b) { return Compare(a, b) < 0; }

// Partitions above 5 elements are split around the median of the first
// (the middle one moved there), second and last; the larger side waits on
// a stack while the smaller is split. One insertion pass finishes.
void QuickSort(Element* base, uint32_t count) {
  constexpr int64_t kSmall = 5;
  struct Range {
    int64_t low, high;
  };
  Range stack[64];
  int depth = 0;
  int64_t low = 0, high = static_cast<int64_t>(count) - 1;
  for (;;) {
    while (high - low + 1 > kSmall) {
      std::swap(base[low], base[low + (high - low) / 2]);
      if (Compare(base[low + 1], base[high]) > 0) std::swap(base[low + 1], base[high]);
      if (Compare(base[low], base[high]) > 0) std::swap(base[low], base[high]);
      if (Compare(base[low + 1], base[low]) > 0) std::swap(base[low + 1], base[low]);
      // base[low + 1] <= pivot <= base[high] stop both scans.
      Element pivot = base[low];
      int64_t i = low + 1, j = high;
      for (;;) {
        do ++i; while (Before(base[i], pivot));
        do --j; while (Before(pivot, base[j]));
        if (j < i) break;
        std::swap(base[i], base[j]);
      }
      std::swap(base[low], base[j]);
      if (j - low > high - j) {
        stack[depth++] = {low, j - 1};
        low = j + 1;
      } else {
        stack[depth++] = {j + 1, high};
        high = j - 1;
      }
    }
    if (depth == 0) break;
    --depth;
    low = stack[depth].low;
    high = stack[depth].high;
  }
  for (uint32_t k = 1; k < count; ++k) {
    Element moving = base[k];
    uint32_t at = k;
    for (; at > 0 && Before(moving, base[at - 1]); --at) base[at] = base[at - 1];
    base[at] = moving;
  }
}

// ---------------------------------------------------------------- writing

int Flush() {
  SortState& s = g_sort;
  uint32_t written = 0;
  while (written < s.outputFill) {
    ssize_t n = write(s.outputFile, s.output + written, s.outputFill - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(kExtSortWriteFailed);
    written += static_cast<uint32_t>(n);
  }
  s.stats.bytesWritten += s.outputFill;
  s.outputFill = 0;
  return 0;
}

int WriteRecord(const void* record) {
  SortState& s = g_sort;
  while (s.outputSize - s.outputFill < s.recordLength) {
    if (s.outputFill == 0) return Fail(kExtSortOutputTooSmall);
    if (Flush()) return s.status;
  }
  std::memcpy(s.output + s.outputFill, record, s.recordLength);
  s.outputFill += s.recordLength;
  return 0;
}

// The records of the table, in its order, as run file number runs.
int WriteRun() {
  SortState& s = g_sort;
  std::string path;
  s.outputFile = NewFile(&path);
  if (s.outputFile < 0) return Fail(kExtSortCreateFailed);
  s.runPaths[s.runs++] = path;
  ++s.stats.runFiles;
  s.outputFill = 0;
  for (uint32_t k = 0; k < s.recordsInMemory; ++k)
    if (WriteRecord(s.pointers[k])) return s.status;
  if (Flush()) return s.status;
  if (!CloseFile(&s.outputFile)) return Fail(kExtSortWriteCloseFailed);
  return 0;
}

// ---------------------------------------------------------------- reading runs

int FillRun(int i) {
  SortState& s = g_sort;
  unsigned char* buffer = s.runBuffers[i];
  uint32_t got = 0;
  while (got < s.bufferSize) {
    ssize_t n = read(s.runFiles[i], buffer + got, s.bufferSize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(kExtSortReadFailed);
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  s.current[i] = got >= s.recordLength ? buffer : nullptr;
  s.bytesRead[i] = got;
  if (got < s.bufferSize) s.runEnded[i] = true;
  return 0;
}

// The run's next record; a record that would cross the buffer's end is
// read again from its start, so the buffer always begins with a whole one.
int AdvanceRun(int i) {
  SortState& s = g_sort;
  const unsigned char* buffer = s.runBuffers[i];
  const unsigned char* next = static_cast<const unsigned char*>(s.current[i]) + s.recordLength;
  if (!s.runEnded[i]) {
    if (s.bytesRead[i] != s.bufferSize) return Fail(kExtSortShortRead);
    if (next + s.recordLength > buffer + s.bufferSize) {
      off_t back = buffer + s.bufferSize - next;
      if (lseek(s.runFiles[i], -back, SEEK_CUR) < 0) return Fail(kExtSortSeekFailed);
      return FillRun(i);
    }
    s.current[i] = next;
    return 0;
  }
  s.current[i] = next + s.recordLength <= buffer + s.bytesRead[i] ? next : nullptr;
  return 0;
}

int OpenRuns() {
  SortState& s = g_sort;
  for (int i = s.mergeFirst - 1; i < s.runs; ++i) {
    s.runFiles[i] = open(s.runPaths[i].c_str(), O_RDONLY | O_CLOEXEC);
    if (s.runFiles[i] < 0) return Fail(kExtSortOpenRunFailed);
    s.runEnded[i] = false;
  }
  for (int i = s.mergeFirst - 1; i < s.runs; ++i)
    if (FillRun(i)) return s.status;
  return 0;
}

// The run whose record comes first; among equal records the later run.
// -1 when no run has a record left.
int SelectRun() {
  SortState& s = g_sort;
  int choice = -1;
  for (int i = s.mergeFirst - 1; i < s.runs; ++i) {
    if (!s.current[i]) continue;
    if (choice < 0 || Compare(s.current[choice], s.current[i]) >= 0) choice = i;
  }
  return choice;
}

// Closes and removes the merged runs; an intermediate merge's output then
// takes the first one's name.
int CloseRuns() {
  SortState& s = g_sort;
  if (s.mergeToFile && !CloseFile(&s.outputFile)) return Fail(kExtSortMergeCloseFailed);
  for (int i = s.mergeFirst - 1; i < s.runs; ++i) {
    if (!CloseFile(&s.runFiles[i])) return Fail(kExtSortRunCloseFailed);
    if (unlink(s.runPaths[i].c_str()) != 0) return Fail(kExtSortRunRemoveFailed);
  }
  int gone = s.mergeFirst - 1;
  if (s.mergeToFile) {
    if (rename(s.outputPath.c_str(), s.runPaths[gone].c_str()) != 0) return Fail(kExtSortRenameFailed);
    s.outputPath.clear();
    ++gone;
  }
  for (int i = gone; i < s.runs; ++i) s.runPaths[i].clear();
  return 0;
}

// ---------------------------------------------------------------- merges

// The runs from merge first on become one run in place of the first.
int MergeToFile() {
  SortState& s = g_sort;
  if (OpenRuns()) return s.status;
  s.outputFile = NewFile(&s.outputPath);
  if (s.outputFile < 0) return Fail(kExtSortMergeCreateFailed);
  s.outputFill = 0;
  for (int i; (i = SelectRun()) >= 0;) {
    if (WriteRecord(s.current[i]) || AdvanceRun(i)) return s.status;
  }
  if (Flush()) return s.status;
  return CloseRuns();
}

// When one handle more than the runs is left: the newest runs are merged,
// from a first run that moves on each time until the whole set is merged
// again from run 1.
int MergePass() {
  SortState& s = g_sort;
  s.mergeToFile = true;
  ++s.mergeFirst;
  if (s.handles - s.mergeFirst - 1 == 0) s.mergeFirst = 1;
  ++s.stats.intermediateMerges;
  if (MergeToFile()) return s.status;
  s.mergeToFile = false;
  s.runs = s.mergeFirst;
  return 0;
}

// Sorts the records in memory and writes them as a run; at the first get
// with no run written they stay and are served from memory.
int SpillRun() {
  SortState& s = g_sort;
  QuickSort(s.pointers, s.recordsInMemory);
  if (s.reading && s.runs == 0) {
    s.inMemory = true;
    return 0;
  }
  if (s.recordsInMemory > 0 && WriteRun()) return s.status;
  if (s.handles - s.runs == 1 && MergePass()) return s.status;
  s.nextBuffer = 0;
  NextBuffer();
  s.recordsInMemory = 0;
  return 0;
}

// The final merge over every run: the next record, or null at the end.
const void* MergeNext() {
  SortState& s = g_sort;
  s.mergeFirst = 1;
  if (!s.mergeStarted) {
    s.mergeStarted = true;
    if (OpenRuns()) return nullptr;
  } else if (AdvanceRun(s.lastRun)) {
    return nullptr;
  }
  s.lastRun = SelectRun();
  if (s.lastRun < 0) {
    s.endOfData = true;
    CloseRuns();
    return nullptr;
  }
  return s.current[s.lastRun];
}

const void* NextRecord() {
  SortState& s = g_sort;
  if (!s.readingStarted) {
    if (SpillRun()) return nullptr;
    s.readingStarted = true;
  }
  if (!s.inMemory) return MergeNext();
  if (s.nextInMemory >= s.recordsInMemory) {
    s.endOfData = true;
    return nullptr;
  }
  return s.pointers[s.nextInMemory++];
}

// Closes what the sort holds open and forgets its files and buffers.
void Release() {
  SortState& s = g_sort;
  CloseFile(&s.outputFile);
  for (int& file : s.runFiles) CloseFile(&file);
  if (!s.buffersFreed) FreeBuffers();
  RemoveDirectory();
}

}  // namespace

int ExtSortBegin(uint16_t recordLength, ExtSortCompare compare) {
  // A sort left unended gives way to the new one.
  Release();
  g_sort = SortState();
  SortState& s = g_sort;
  s.recordLength = recordLength;
  s.compare = compare;
  std::string base = ProjGetDirectory(kProjTempDir);
  if (base.empty()) base = ".";
  std::string directory = base + (base.back() == '/' ? "" : "/") + "qvsortXXXXXX";
  if (!compare || recordLength == 0 || !mkdtemp(directory.data())) return Fail(kExtSortProbeFailed);
  s.directory = directory;
  // As many files as can be open at once on the probe, up to 20.
  std::string probe;
  std::vector<int> opened;
  int first = NewFile(&probe);
  if (first < 0) {
    RemoveDirectory();
    return Fail(kExtSortProbeFailed);
  }
  opened.push_back(first);
  const int limit = g_handleCap > 0 ? std::min(g_handleCap, kMaxHandles) : kMaxHandles;
  while (static_cast<int>(opened.size()) < limit) {
    int again = open(probe.c_str(), O_RDONLY | O_CLOEXEC);
    if (again < 0) break;
    opened.push_back(again);
  }
  const int probed = static_cast<int>(opened.size());
  int status = probed < kMinHandles ? kExtSortTooFewHandles : 0;
  for (auto it = opened.rbegin(); it != opened.rend(); ++it)
    if (!CloseFile(&*it) && status == 0) status = kExtSortProbeCloseFailed;
  if (unlink(probe.c_str()) != 0 && status == 0) status = kExtSortProbeRemoveFailed;
  if (status == 0 && AllocateBuffers(probed) == 0 && !NextBuffer()) status = kExtSortNoRunBuffer;
  if (status == 0) status = s.status;
  if (status != 0) {
    Release();
    return Fail(status);
  }
  s.started = true;
  return 0;
}

int ExtSortPut(const void* record) {
  SortState& s = g_sort;
  if (s.status > kExtSortEndOfData) return s.status;
  if (!s.started) return Fail(kExtSortNotStarted);
  if (s.reading) return Fail(kExtSortPutAfterGet);
  for (;;) {
    const bool tableFull = s.recordsInMemory >= s.pointerCapacity;
    if (!tableFull && s.bufferSize - s.fill >= s.recordLength) break;
    if (!tableFull && NextBuffer()) continue;
    if (!tableFull && s.recordsInMemory == 0) return Fail(kExtSortRecordTooLong);
    if (SpillRun()) return s.status;
  }
  unsigned char* at = s.currentBuffer + s.fill;
  std::memcpy(at, record, s.recordLength);
  s.pointers[s.recordsInMemory++] = at;
  s.fill += s.recordLength;
  return 0;
}

int ExtSortGet(void* record) {
  SortState& s = g_sort;
  if (s.status > kExtSortEndOfData) return s.status;
  if (!s.started) return Fail(kExtSortGetNotStarted);
  s.reading = true;
  if (s.endOfData) return s.status;
  const void* next = NextRecord();
  if (next) {
    std::memcpy(record, next, s.recordLength);
    return s.status;
  }
  if (s.status > kExtSortEndOfData) return s.status;
  FreeBuffers();
  return Fail(kExtSortEndOfData);
}

int ExtSortEnd() {
  SortState& s = g_sort;
  if (!s.started) return s.status;
  for (int& file : s.runFiles) CloseFile(&file);
  for (int i = 0; i < s.runs; ++i) {
    if (s.runPaths[i].empty()) continue;
    if (unlink(s.runPaths[i].c_str()) != 0 && errno != ENOENT) {
      Fail(kExtSortRemoveFailed);
      break;
    }
  }
  Release();
  s.started = false;
  return s.status;
}

void ExtSortCapHandles(int cap) { g_handleCap = cap; }

ExtSortStats ExtSortGetStats() { return g_sort.stats; }

const char* ExtSortDirectory() { return g_sort.started ? g_sort.directory.c_str() : ""; }
