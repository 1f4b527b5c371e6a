// What the import fuzz targets share. An input is option bytes, then the
// file: the file becomes a memory file (memfd_create) that IMPORT opens by
// its /proc path, so the real open and read path runs. Each input starts
// from the library as it was started (the target sheet is removed after
// it); messages and output go nowhere. Besides the import, the delimited
// target reads each line both as split fields and in one pass, and aborts
// when the two records differ.
//
// Option bytes, each used modulo its range:
//   0  flags: 1 SeparateDelimiters, 2 Preview, 4 TrimMissings, 8 ColNames,
//      bits 4-6 the name row (-1, -2, NONE, 1, 2, 3, -1, -1)
//   1  the line buffer: 1 + 8 x the byte
//   2  start column (low 4 bits), end column (high 4 bits)
//   3  start row (low 4 bits), end row (high 4 bits)
//   4  format length (0-15, 0: none), then that many bytes of format
//   5  delimiters length (0-3, 0: none), then those bytes
//   6  column-names length (0-15), then those bytes (when flag 8 is set)
//   7  the field types of the one-pass check, two bits each: F, S, *, F
// A NUL in a text becomes "%". The rest of the input is the file.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "builtins/toolbox.h"
#include "commands/text_readers.h"
#include "engine/context.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace import_fuzz {

class Discard : public CQkOutputSink {
 public:
  void Write(std::string_view) override {}
};

struct Input {
  bool merge = true;
  bool preview = false;
  bool trim = false;
  int32_t nameRow = -1;
  uint16_t lineBuffer = 8192;
  int16_t startColumn = 1;
  int16_t endColumn = 0;
  int32_t startRow = 1;
  int32_t endRow = 0;
  std::string format, delimiters, columnNames;
  bool haveFormat = false, haveDelimiters = false, haveColumnNames = false;
  uint8_t checkTypes = 0;
  std::string_view file;
};

// The next byte, 0 past the end.
inline uint8_t Take(std::string_view& bytes) {
  if (bytes.empty()) return 0;
  uint8_t byte = static_cast<uint8_t>(bytes.front());
  bytes.remove_prefix(1);
  return byte;
}

inline std::string TakeText(std::string_view& bytes, size_t length) {
  std::string text(bytes.substr(0, length));
  bytes.remove_prefix(text.size());
  for (char& c : text)
    if (c == '\0') c = '%';
  return text;
}

inline Input Parse(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Input input;
  uint8_t flags = Take(bytes);
  input.merge = !(flags & 1);
  input.preview = flags & 2;
  input.trim = flags & 4;
  input.haveColumnNames = flags & 8;
  const int32_t nameRows[] = {-1, -2, 0, 1, 2, 3, -1, -1};
  input.nameRow = nameRows[(flags >> 4) & 7];
  input.lineBuffer = static_cast<uint16_t>(1 + 8 * Take(bytes));
  uint8_t columns = Take(bytes);
  input.startColumn = columns & 15;
  input.endColumn = columns >> 4;
  uint8_t rows = Take(bytes);
  input.startRow = rows & 15;
  input.endRow = rows >> 4;
  if (size_t length = Take(bytes) % 16) {
    input.format = TakeText(bytes, length);
    input.haveFormat = true;
  }
  if (size_t length = Take(bytes) % 4) {
    input.delimiters = TakeText(bytes, length);
    input.haveDelimiters = true;
  }
  size_t names = Take(bytes) % 16;
  std::string columnNames = TakeText(bytes, names);
  if (input.haveColumnNames) input.columnNames = columnNames;
  input.checkTypes = Take(bytes);
  input.file = bytes;
  return input;
}

inline void Start() {
  QKINTINIT();
  InterpContext* context = nullptr;
  if (NewInterpContext(&context) != 0) std::abort();
  SetCurrentContext(context);
  UtlSetMessageSink([](const UtlMessage&, void*) {}, nullptr);
  UtlSetOutputTarget(UtlRef<CQkObject>(new Discard).get());
}

// The file in memory, by the path the import opens.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(memfd_create("import", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += size_t(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const char* Path() const { return path_.c_str(); }

 private:
  int fd_;
  std::string path_;
};

inline void Import(const Input& input, int16_t fileType) {
  MemoryFile file(input.file);
  InterpContext* context = CurrentContext();
  context->lineBufferSize = input.lineBuffer;
  ImportDataFile(fileType, file.Path(), "Fuzzed", -1, input.haveColumnNames ? input.columnNames.c_str() : nullptr,
                 input.haveFormat ? input.format.c_str() : nullptr, input.startColumn, input.endColumn, input.nameRow,
                 input.startRow, input.endRow, input.haveDelimiters ? input.delimiters.c_str() : nullptr,
                 input.preview, input.merge, input.trim, 1, 1);
  int32_t sheet = DsFindSheetByName(context->dataSet, "Fuzzed");
  if (sheet > 0) RemoveDataSheet(sheet, 0);
  context->lineBufferSize = 8192;
  UtlResetRunStop();
  UtlPollUserBreak();
}

// Each line of the file read both ways into records of the input's types.
inline void CheckOnePass(const Input& input) {
  if (input.checkTypes == 0) return;
  DelimiterSet set = MakeDelimiterSet(input.haveDelimiters ? input.delimiters.c_str() : nullptr);
  if (set.inNumbers) return;
  ColumnTypeList* types = NewColumnTypeList(4);
  if (!types) return;
  for (int k = 0; k < 4; ++k) types->types[types->count++] = "FS*F"[(input.checkTypes >> (2 * k)) & 3];
  uint32_t split[32];
  uint32_t onePass[32];
  TextFields fields;
  std::string_view rest = input.file;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    std::memset(split, 0xAB, sizeof split);
    std::memset(onePass, 0xAB, sizeof onePass);
    int splitStatus = SplitTextLine(line, set, input.merge, &fields);
    if (splitStatus == 0) FillDelimitedRecord(types, fields, split);
    int onePassStatus = FillDelimitedLine(line, set, input.merge, types, onePass);
    if (splitStatus != onePassStatus || (splitStatus == 0 && std::memcmp(split, onePass, sizeof split) != 0)) {
      std::fprintf(stderr, "fuzz import: the one-pass record differs from the split one\n");
      std::abort();
    }
  }
  FreeTextFields(&fields);
  FreeColumnTypeList(types);
}

}  // namespace import_fuzz
