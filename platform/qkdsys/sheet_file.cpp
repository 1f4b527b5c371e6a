// Data-sheet files, in a format of this library's own. Little-endian:
//
//   magic "QKDSHEET"   8 bytes
//   version            u16, 1
//   flags              u16, 0
//   file size          u64, the checksum included
//   sheet name         u8 length (at most 31), the bytes
//   column slots       u16
//   per slot           u8: 0 no column there, 1 a column, which follows:
//                        name (u8 length, bytes), type 'F' or 'S',
//                        4 display-format bytes, u32 length (0 for an empty
//                        column), the values: 'F' 4 bytes each, 'S' u8 length
//                        (at most 31) and the bytes;
//                        2 a column that holds no values yet: name, type and
//                        format bytes as for 1, nothing more
//   checksum           u32, CRC-32 of every byte before it
//
// A load checks the size and the checksum before it reads any content, then
// checks every count and length against what is left of the file, and
// builds the whole sheet before it touches the data set.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "dsys_internal.h"
#include "qkutl.h"

namespace {

// An array of characters, not a string literal, so sizeof is 8 with no terminating zero to reach
// the file.
constexpr unsigned char kMagic[8] = {'Q', 'K', 'D', 'S', 'H', 'E', 'E', 'T'};
constexpr uint16_t kVersion = 1;
// Magic 8, version 2, flags 2 and file size 8 bytes make 20.
constexpr size_t kHeaderSize = 20;
// A sheet with an empty name and no slots: the header, one name-length byte, two slot-count bytes
// and four checksum bytes, 27 in all. ReadSheetFile refuses smaller sizes, which also keeps its
// size - 4 from wrapping below zero.
constexpr size_t kSmallestFile = kHeaderSize + 1 + 2 + 4;
constexpr uint32_t kBufferSize = 1 << 16;
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
// What a column slot holds.
constexpr uint64_t kNoColumn = 0, kColumn = 1, kColumnWithoutValues = 2;

// ---------------------------------------------------------------- CRC-32 (the zlib polynomial)
uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t size) { return UtlCrc32(crc, data, size); }

// Starts at the highest byte and shifts down to the first, so the result doesn't depend on the
// machine's byte order. Bytes 0x34 0x12 with size 2 give 0x12, then 0x1200 | 0x34 = 0x1234. The
// size must not exceed 8.
uint64_t ReadLittle(const unsigned char* bytes, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The limit keeps the length below kDsTextCellSize even when a cell has no terminator, which is
// the range GetValues accepts on loading.
size_t CellTextLength(const unsigned char* cell) {
  return strnlen(reinterpret_cast<const char*>(cell), kDsTextCellSize - 1);
}

// ---------------------------------------------------------------- writing
// Without a file it only counts, which gives the size the header holds.
class Writer {
 public:
  // The counting form: with no buffer, Put adds up sizes and returns before the checksum and the
  // copy.
  Writer() = default;
  Writer(int fd, unsigned char* buffer) : fd_(fd), buffer_(buffer) {}

  // Counts the bytes before anything can return early, so written_ is the number handed in, not
  // the number that reached the file. The checksum likewise covers bytes that still sit in the
  // buffer.
  void Put(const void* data, size_t size) {
    written_ += size;
    if (!buffer_ || failed_) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    crc_ = Crc32(crc_, bytes, size);
    while (size > 0) {
      // A full buffer is emptied only when more bytes arrive, so the last bytes stay buffered
      // until the caller calls Flush.
      if (used_ == kBufferSize && !Flush()) return;
      size_t part = std::min<size_t>(size, kBufferSize - used_);
      std::memcpy(buffer_ + used_, bytes, part);
      used_ += part;
      bytes += part;
      size -= part;
    }
  }
  void PutLittle(uint64_t value, int size) {
    unsigned char bytes[8];
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    Put(bytes, static_cast<size_t>(size));
  }
  // A write may take just part of the buffer, so the loop goes on from done until all used_ bytes
  // are out. After a failure the buffered bytes are dropped and later calls return false.
  bool Flush() {
    size_t done = 0;
    while (!failed_ && done < used_) {
      ssize_t n = write(fd_, buffer_ + done, used_ - done);
      if (n > 0) done += static_cast<size_t>(n);
      else if (n < 0 && errno == EINTR) continue;
      else Fail(n < 0 ? errno : ENOSPC);  // a write that makes no progress has no room
    }
    used_ = 0;
    return !failed_;
  }
  // Keeps the first error, so a failure that follows from it, such as one in close, doesn't hide
  // the cause.
  void Fail(int error) {
    if (!failed_) error_ = error;
    failed_ = true;
  }
  uint64_t Written() const { return written_; }
  uint32_t Crc() const { return crc_; }
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  unsigned char* buffer_ = nullptr;
  size_t used_ = 0;
  uint64_t written_ = 0;
  uint32_t crc_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

// One text per thread, so saves on different threads don't overwrite each other's message.
thread_local std::string g_saveError;

// The message names the path the caller asked for, not the temporary file where the error may have
// arisen.
int SaveFailed(const char* path, int error) {
  g_saveError = std::string(path) + ": " + std::strerror(error);
  return kDsWriteFailed;
}

// The length goes out in one byte, so the name must be shorter than 256 bytes; the terminator is
// not written.
void PutName(Writer& out, const char* name) {
  size_t length = std::strlen(name);
  out.PutLittle(length, 1);
  out.Put(name, length);
}

// Goes block by block, holding the lock on one block at a time while its cells are copied out.
// Text cells have a fixed size in memory but take one length byte plus their text in the file, so
// a cell "abc" becomes 4 bytes.
void PutValues(Writer& out, const COL* column) {
  for (int32_t b = 0, blocks = DsGetBlockCount(column); b < blocks; ++b) {
    const auto* cells = static_cast<const unsigned char*>(DsLockBlockForReading(column, b));
    int32_t count = DsGetBlockLength(column, b);
    // On a little-endian machine the cells already have the file's byte order and go out as a
    // whole block; otherwise each value is turned around through PutLittle.
    if (column->type == 'F' && kLittleEndian) {
      out.Put(cells, static_cast<size_t>(count) * 4);
    } else if (column->type == 'F') {
      for (int32_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, cells + 4 * i, 4);
        out.PutLittle(bits, 4);
      }
    } else {
      for (int32_t i = 0; i < count; ++i) {
        const unsigned char* cell = cells + static_cast<size_t>(i) * kDsTextCellSize;
        size_t length = CellTextLength(cell);
        out.PutLittle(length, 1);
        out.Put(cell, length);
      }
    }
    DsUnlockBlock(column, b);
  }
}

// Runs twice per save, once with a counting Writer and once with a real one. Both passes must put
// the same number of bytes, so the content may not depend on fileSize, which fills a fixed 8 bytes
// whatever its value. The checksum is left to the caller.
void PutSheet(Writer& out, const DsSheet* sheet, uint64_t fileSize) {
  out.Put(kMagic, sizeof kMagic);
  out.PutLittle(kVersion, 2);
  out.PutLittle(0, 2);
  out.PutLittle(fileSize, 8);
  PutName(out, sheet->name);
  out.PutLittle(static_cast<uint64_t>(sheet->count), 2);
  for (int32_t c = 0; c < sheet->count; ++c) {
    const DsColumnEntry& slot = sheet->columns[c];
    // A column that exists but has null values gets its own code, so a load can restore it without
    // making an empty COL for it.
    out.PutLittle(!slot.exists ? kNoColumn : slot.values ? kColumn : kColumnWithoutValues, 1);
    if (!slot.exists) continue;
    PutName(out, slot.name);
    out.Put(&slot.type, 1);
    out.Put(slot.format, sizeof slot.format);
    if (!slot.values) continue;
    out.PutLittle(static_cast<uint64_t>(slot.values->length), 4);
    PutValues(out, slot.values);
  }
}

// A save that replaces a regular file keeps that file's permission bits. Otherwise the result is
// what an ordinary creation would give: with a umask of 022, 0666 becomes 0644. The umask can be
// read only by setting it, hence the second call that puts it back.
mode_t NewFileMode(const char* path) {
  struct stat existing;
  if (stat(path, &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// ---------------------------------------------------------------- reading
class Reader {
 public:
  Reader(int fd, unsigned char* buffer) : fd_(fd), buffer_(buffer) {}

  // Reads from the start again, up to limit bytes.
  int Restart(uint64_t limit) {
    // The offset must go back to the start because Fill reads on from wherever the descriptor
    // stands; emptying the buffer then discards bytes of the earlier pass.
    if (lseek(fd_, 0, SEEK_SET) != 0) return kDsFileNotReadable;
    offset_ = 0;
    limit_ = limit;
    begin_ = end_ = 0;
    crc_ = 0;
    return 0;
  }
  // Copies size bytes out, or only checksums them when data is null.
  int Get(void* data, uint64_t size) {
    // offset_ stays at or below limit_, so the subtraction can't wrap. Testing the whole size
    // first means a request that is too long consumes nothing.
    if (size > limit_ - offset_) return kDsFileLengthBeyondEnd;
    auto* out = static_cast<unsigned char*>(data);
    while (size > 0) {
      if (begin_ == end_) {
        if (int code = Fill()) return code;
      }
      size_t part = static_cast<size_t>(std::min<uint64_t>(size, end_ - begin_));
      crc_ = Crc32(crc_, buffer_ + begin_, part);
      if (out) {
        std::memcpy(out, buffer_ + begin_, part);
        out += part;
      }
      begin_ += part;
      offset_ += part;
      size -= part;
    }
    return 0;
  }
  // The value is set only on success, so callers must look at the code first.
  int GetLittle(uint64_t* value, int size) {
    unsigned char bytes[8];
    if (int code = Get(bytes, static_cast<uint64_t>(size))) return code;
    *value = ReadLittle(bytes, size);
    return 0;
  }
  uint64_t Remaining() const { return limit_ - offset_; }
  uint32_t Crc() const { return crc_; }

 private:
  // Called when the buffer is used up. It may read past limit_ into the buffer; the test in Get
  // keeps such bytes from being handed out.
  int Fill() {
    for (;;) {
      ssize_t n = read(fd_, buffer_, kBufferSize);
      if (n > 0) {
        begin_ = 0;
        end_ = static_cast<size_t>(n);
        return 0;
      }
      if (n < 0 && errno == EINTR) continue;
      // The file ended before its size said, or changed under us.
      return n == 0 ? kDsFileCutShort : kDsFileNotReadable;
    }
  }

  int fd_;
  unsigned char* buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  uint64_t offset_ = 0;
  uint64_t limit_ = 0;
  uint32_t crc_ = 0;
};

// Returns the code of the first step that fails.
#define DS_TRY(expression)                        \
  do {                                            \
    if (int code_ = (expression)) return code_;   \
  } while (0)

// Leaves room for the terminator by refusing a length of kDsNameSize or more. A zero byte inside
// is refused too, since the name would end there when read as a C string. An empty name is
// accepted.
int GetName(Reader& in, char* name) {
  uint64_t length = 0;
  DS_TRY(in.GetLittle(&length, 1));
  if (length >= kDsNameSize) return kDsFileInvalid;
  DS_TRY(in.Get(name, length));
  if (std::memchr(name, 0, length)) return kDsFileInvalid;
  name[length] = 0;
  return 0;
}

// The column must already have its full length, because the block counts and lengths taken from it
// decide how much is read.
int GetValues(Reader& in, COL* column) {
  for (int32_t b = 0, blocks = DsGetBlockCount(column); b < blocks; ++b) {
    auto* cells = static_cast<unsigned char*>(DsLockBlock(column, b));
    if (!cells) return kDsOutOfMemory;
    int32_t count = DsGetBlockLength(column, b);
    if (column->type == 'F') {
      // Reads the whole block in file order; on a big-endian machine the loop below then converts
      // each value in place.
      DS_TRY(in.Get(cells, static_cast<uint64_t>(count) * 4));
      if constexpr (!kLittleEndian) {
        for (int32_t i = 0; i < count; ++i) {
          uint32_t bits = static_cast<uint32_t>(ReadLittle(cells + 4 * i, 4));
          std::memcpy(cells + 4 * i, &bits, 4);
        }
      }
    } else {
      for (int32_t i = 0; i < count; ++i) {
        unsigned char* cell = cells + static_cast<size_t>(i) * kDsTextCellSize;
        uint64_t length = 0;
        DS_TRY(in.GetLittle(&length, 1));
        if (length >= kDsTextCellSize) return kDsFileInvalid;
        DS_TRY(in.Get(cell, length));
        if (std::memchr(cell, 0, length)) return kDsFileInvalid;
      }
    }
    DsUnlockBlock(column, b);
  }
  return 0;
}

// Fills a slot that DsSetSlotCount has just reset, so a flag of kNoColumn needs no work.
int GetColumn(Reader& in, DsColumnEntry* slot) {
  uint64_t flag = 0, type = 0, length = 0;
  DS_TRY(in.GetLittle(&flag, 1));
  if (flag == kNoColumn) return 0;
  if (flag != kColumn && flag != kColumnWithoutValues) return kDsFileInvalid;
  slot->exists = true;
  DS_TRY(GetName(in, slot->name));
  DS_TRY(in.GetLittle(&type, 1));
  if (!DsIsColumnType(static_cast<char>(type))) return kDsFileInvalid;
  slot->type = static_cast<char>(type);
  DS_TRY(in.Get(slot->format, sizeof slot->format));
  if (flag == kColumnWithoutValues) return 0;
  DS_TRY(in.GetLittle(&length, 4));
  // DsMakeColumn takes a signed 32-bit length, so larger values must be stopped before the cast.
  // The 64-bit product below can't overflow either.
  if (length > INT32_MAX) return kDsFileInvalid;
  // The least each value takes in the file: 4 bytes, or 1 for a text.
  if (length * (slot->type == 'F' ? 4 : 1) > in.Remaining()) return kDsFileLengthBeyondEnd;
  // An empty column is a column all the same.
  slot->values = DsMakeColumn(static_cast<int32_t>(length), slot->type, 0);
  if (!slot->values) return kDsOutOfMemory;
  // The slot owns the column before its values are read, so if this fails, DsFreeDetachedSheet
  // releases it with the rest.
  return GetValues(in, slot->values);
}

int GetSheet(Reader& in, DsSheet* sheet) {
  DS_TRY(GetName(in, sheet->name));
  uint64_t slots = 0;
  DS_TRY(in.GetLittle(&slots, 2));
  if (slots > kDsMaxColumns) return kDsFileInvalid;
  // Each slot takes at least its flag byte, so more slots than bytes left can't be right; testing
  // here comes before the slots are allocated.
  if (slots > in.Remaining()) return kDsFileLengthBeyondEnd;
  DS_TRY(DsSetSlotCount(sheet, static_cast<int32_t>(slots)));
  for (int32_t c = 0; c < sheet->count; ++c) DS_TRY(GetColumn(in, &sheet->columns[c]));
  // Bytes left over after the last slot make the file invalid, even though the checksum matched.
  return in.Remaining() == 0 ? 0 : kDsFileInvalid;
}

// The header, the size and the checksum; then the sheet, detached.
int ReadSheetFile(int fd, uint64_t fileSize, unsigned char* buffer, DsSheet** built) {
  Reader in(fd, buffer);
  unsigned char header[kHeaderSize];
  // A file shorter than the header is still read as far as it goes, so that it can be told apart
  // by its beginning.
  size_t available = static_cast<size_t>(std::min<uint64_t>(fileSize, kHeaderSize));
  DS_TRY(in.Restart(available));
  DS_TRY(in.Get(header, available));
  // Compares as much of the magic as there is: a file holding just "QKDSH" passes and is then
  // reported as cut short, while an empty file or other content is not a sheet file.
  if (available == 0 || std::memcmp(header, kMagic, std::min(available, sizeof kMagic)) != 0) return kDsNotASheetFile;
  if (available < kHeaderSize) return kDsFileCutShort;
  if (ReadLittle(header + 8, 2) != kVersion) return kDsUnknownFileVersion;
  if (ReadLittle(header + 10, 2) != 0) return kDsFileInvalid;
  uint64_t size = ReadLittle(header + 12, 8);
  // The size in the header tells a truncated file from one with extra bytes, which counts as
  // damaged.
  if (size > fileSize) return kDsFileCutShort;
  if (size < fileSize) return kDsFileDamaged;
  if (size < kSmallestFile) return kDsFileInvalid;

  uint64_t stored = 0;
  DS_TRY(in.Restart(size));
  DS_TRY(in.Get(nullptr, size - 4));
  // Taken before the stored checksum is read, because GetLittle adds those four bytes to the
  // running value as well.
  uint32_t computed = in.Crc();
  DS_TRY(in.GetLittle(&stored, 4));
  if (stored != computed) return kDsFileDamaged;

  // The limit now ends before the checksum, so no count or length in the content can reach into
  // it, and Remaining is zero exactly at the end of the content.
  DS_TRY(in.Restart(size - 4));
  DS_TRY(in.Get(nullptr, kHeaderSize));
  DsSheet* sheet = DsNewDetachedSheet();
  if (!sheet) return kDsOutOfMemory;
  if (int code = GetSheet(in, sheet)) {
    DsFreeDetachedSheet(sheet);
    return code;
  }
  *built = sheet;
  return 0;
}

#undef DS_TRY

}  // namespace

// The pointer belongs to the calling thread's text and holds good until its next save, which
// clears or rewrites it. The text is empty when a save failed before any file work, for instance
// with kDsNoSuchSheet.
const char* DsSaveErrorText() { return g_saveError.c_str(); }

// Writes a temporary file beside the target and renames it over the target once everything has
// succeeded, so a failed save leaves an existing file as it was. The order matters: flush, mode,
// fsync, close, rename.
int DsSaveSheetFile(int32_t sheet, const char* path) {
  g_saveError.clear();
  const DsSheet* source = DsFindSheet(sheet);
  if (!source) return kDsNoSuchSheet;
  if (!path || !*path) return kDsInternal;

  // The size stands in the header, ahead of the content it measures, so a counting pass has to
  // come first; the 4 added bytes are the checksum.
  Writer counter;
  PutSheet(counter, source, 0);
  const uint64_t fileSize = counter.Written() + 4;

  size_t pathLength = std::strlen(path);
  // The suffix ".XXXXXX" is 7 characters, and its terminator makes 8. Keeping the target's
  // directory keeps the rename within one file system.
  auto* temporary = static_cast<char*>(UtlAlloc(static_cast<uint32_t>(pathLength + 8)));
  auto* buffer = static_cast<unsigned char*>(UtlAlloc(kBufferSize));
  if (!temporary || !buffer) {
    UtlFree(temporary);
    UtlFree(buffer);
    return kDsOutOfMemory;
  }
  std::memcpy(temporary, path, pathLength);
  std::memcpy(temporary + pathLength, ".XXXXXX", 8);

  int code = 0;
  int fd = mkstemp(temporary);
  if (fd < 0) {
    code = SaveFailed(path, errno);
  } else {
    Writer out(fd, buffer);
    PutSheet(out, source, fileSize);
    // Crc() is evaluated before PutLittle runs, so the checksum covers every byte before it and
    // not itself.
    out.PutLittle(out.Crc(), 4);
    // If the two passes produced different lengths, the size in the header is wrong, and the file
    // must not replace the target.
    if (out.Flush() && out.Written() != fileSize) out.Fail(EIO);
    // mkstemp creates the file readable and writable by its owner alone, so the intended mode has
    // to be set before the rename.
    if (!out.Error() && fchmod(fd, NewFileMode(path)) != 0) out.Fail(errno);
    if (!out.Error() && fsync(fd) != 0) out.Fail(errno);
    // Runs whatever happened before, so the descriptor is released; its error counts, as a delayed
    // write failure can show up here.
    if (close(fd) != 0) out.Fail(errno);
    if (!out.Error() && std::rename(temporary, path) != 0) out.Fail(errno);
    if (out.Error()) {
      code = SaveFailed(path, out.Error());
      unlink(temporary);
    }
  }
  UtlFree(temporary);
  UtlFree(buffer);
  return code;
}

// Builds the sheet detached and then gives it to the data set, which stays unchanged if reading
// fails. A given name replaces the one in the file. In the main set a sheet of that name has its
// contents replaced and keeps its number; otherwise the sheet gets a new number.
int DsLoadSheetFile(uint16_t dataSet, const char* name, int16_t* sheet, int32_t /*mode*/, const char* path) {
  if (!DsIsDataSet(dataSet) || !sheet || !path) return kDsInternal;
  if (name && std::strlen(name) >= kDsNameSize) return kDsSheetNameTooLong;

  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kDsFileNotReadable;
  struct stat status;
  // The size from fstat is what the header is checked against, and that means something for
  // regular files only.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return kDsFileNotReadable;
  }
  auto* buffer = static_cast<unsigned char*>(UtlAlloc(kBufferSize));
  DsSheet* built = nullptr;
  int code = buffer ? ReadSheetFile(fd, static_cast<uint64_t>(status.st_size), buffer, &built) : kDsOutOfMemory;
  close(fd);
  UtlFree(buffer);
  if (code != 0) return code;

  // Fits because the length was checked at the start, before the file was opened.
  if (name && *name) std::strcpy(built->name, name);
  if (dataSet == kDsMainSet && built->name[0]) {
    if (DsSheet* existing = DsFindSheetNamed(dataSet, built->name)) {
      *sheet = existing->number;
      DsReplaceSheetContents(existing, built);
      return 0;
    }
  }
  // An attach that fails hasn't taken the sheet over, so it is freed here.
  if ((code = DsAttachSheet(built, dataSet, sheet)) != 0) DsFreeDetachedSheet(built);
  return code;
}
