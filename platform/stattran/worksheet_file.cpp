// The old-format worksheet records: opcode, length and data, little-endian.
// The reader always holds the next record's header, so one read gives the
// current record's data and the header after it.
#include "worksheet_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Steps through a worksheet file record by record and turns cell records into values.
// ReadWorksheetRecord does all forward movement, NextWorksheetCell keeps only cells and checks
// their bounds and order, and SeekWorksheetCell rewinds and scans up to a position.
// DecodeWorksheetCell works on the record these leave current, and may step once more for a text
// formula. The stepping calls return 0 for a record, -1 at the end and a positive code on error,
// which is also kept in the file's status.
constexpr int kBof = 0, kEof = 1;
constexpr int kInteger = 13, kNumber = 14, kLabel = 15, kFormula = 16, kString = 51;

int Word(const uint8_t* p) { return p[0] | (p[1] << 8); }
// Going through int16_t restores the sign: 0xFFFF gives -1.
int SignedWord(const uint8_t* p) { return static_cast<int16_t>(Word(p)); }

const uint8_t* Current(const WorksheetFile* f) { return f->area + f->position; }
int Length(const WorksheetFile* f) { return Word(Current(f) + 2); }
const uint8_t* Data(const WorksheetFile* f) { return Current(f) + 4; }

// STRING counts here although it only carries a formula's text; NextWorksheetCell passes over it.
bool IsCell(int opcode) {
  return opcode == kInteger || opcode == kNumber || opcode == kLabel || opcode == kFormula || opcode == kString;
}

// Reads until n bytes are in or the file ends: the bytes read, -1 on error.
ssize_t ReadFully(int handle, uint8_t* into, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = read(handle, into + done, n - done);
    // A read broken off by a signal is tried again and is no error.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// A text of the record from offset on, ending at its zero or at the end of
// the record, whichever comes first.
std::string RecordText(const WorksheetFile* f, int offset) {
  const int length = Length(f);
  if (offset >= length) return {};
  const char* start = reinterpret_cast<const char*>(Data(f) + offset);
  const size_t n = strnlen(start, static_cast<size_t>(length - offset));
  return WorksheetTextAsUtf8(std::string_view(start, n));
}

// Code points for bytes 0x80 to 0x9F; 0 marks a place the code page leaves unused.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool ValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length; 0 means that the byte cannot start one, such as a
    // stray continuation byte.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Also refuses a sequence cut off by the end, the lead bytes 0xC0 and 0xC1, which could only
    // encode ASCII the long way, and those above 0xF4, past the end of Unicode.
    if (n == 0 || i + n > text.size() || (n == 2 && c < 0xC2) || (n == 4 && c > 0xF4)) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Three bytes are the longest form written, enough for the 16-bit values passed in: 0x20AC gives
// E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string WorksheetTextAsUtf8(std::string_view text) {
  // Text that is valid UTF-8 stays as it is, plain ASCII included. Otherwise the whole text is
  // taken as Windows-1252: a lone 0xE9 becomes C3 A9.
  if (ValidUtf8(text)) return std::string(text);
  std::string out;
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x80 && c <= 0x9F) {
      // Places the code page leaves unused keep their own code point.
      AppendUtf8(out, kWindows1252High[c - 0x80] ? kWindows1252High[c - 0x80] : c);
    } else {
      // Outside 0x80 to 0x9F, Windows-1252 bytes equal their code points.
      AppendUtf8(out, c);
    }
  }
  return out;
}

// On success the caller owns the result and gives it back through CloseWorksheetFile, with the
// opening record still current. On failure the result is null and status holds the code.
WorksheetFile* OpenWorksheetFile(const char* path, const char* secondPath, int* status) {
  int dummy = 0;
  if (!status) status = &dummy;
  if (!path || !*path || (secondPath && *secondPath)) {
    *status = 217;
    return nullptr;
  }
  auto* file = new (std::nothrow) WorksheetFile;
  if (!file) {
    *status = 20046;
    return nullptr;
  }
  file->handle = open(path, O_RDONLY | O_CLOEXEC);
  if (file->handle < 0) {
    delete file;
    *status = -24;
    return nullptr;
  }
  const int read = ReadWorksheetRecord(file);
  // The version is read only from a complete record of exactly two bytes; 0 fails the test below.
  int version = read == 0 && Length(file) == 2 ? Word(Data(file)) : 0;
  // A file has to begin with a BOF record of one of two versions. Code 208 is kept for a proper
  // BOF header whose data could not be read; the other failures here give 218.
  if (read != 0 || WorksheetOpcode(file) != kBof || (version != 1028 && version != 1030)) {
    *status = read == 208 && WorksheetOpcode(file) == kBof && Length(file) == 2 ? 208 : 218;
    CloseWorksheetFile(file);
    return nullptr;
  }
  *status = 0;
  return file;
}

int CloseWorksheetFile(WorksheetFile* file) {
  if (!file) return 0;
  // A failed close gives 25, but the object is freed all the same.
  int result = file->handle >= 0 && close(file->handle) != 0 ? 25 : 0;
  delete file;
  return result;
}

int ReadWorksheetRecord(WorksheetFile* f) {
  if (f->atEnd) return -1;
  // Notes the position of the cell being left, before its bytes are overwritten, for the order
  // check in NextWorksheetCell.
  if (f->started && IsCell(WorksheetOpcode(f)) && Length(f) >= 5) {
    f->lastColumn = WorksheetCellColumn(f);
    f->lastRow = WorksheetCellRow(f);
  }
  f->position = 0;
  if (!f->started) {
    f->started = true;
    if (ReadFully(f->handle, f->area, 4) != 4) return f->status = 208;
  } else if (f->pending == 4) {
    // The next header was read along with the last data and now moves to the front: after a record
    // of length 7 it stands at byte 4 + 7 = 11.
    std::memmove(f->area, f->area + 4 + Length(f), 4);
  } else {
    // No header is waiting because an earlier read failed, and without one the next record's start
    // is unknown.
    return f->status = 208;
  }
  f->pending = 0;
  const int opcode = Word(f->area), length = Word(f->area + 2);
  // The length comes from the file, so it is checked before it sets the size of the read.
  if (length > kWorksheetRecordArea) return f->status = 208;
  // Four bytes more than the data, to bring in the next record's header: length 7 reads 11 bytes.
  const ssize_t got = ReadFully(f->handle, f->area + 4, static_cast<size_t>(length) + 4);
  if (got < 0) return f->status = 208;
  if (got == length + 4) {
    f->pending = 4;
  } else if (opcode != kEof) {
    // Cut short: only an EOF record may follow (its own length may be missing).
    if (got < length + 2 || Word(f->area + 4 + length) != kEof) return f->status = 208;
    // The missing length is taken as 0, so the next call finds a complete, empty EOF record.
    f->area[4 + length + 2] = f->area[4 + length + 3] = 0;
    f->pending = 4;
  } else {
    // Nothing has to follow an EOF record, so the part that was not read is zeroed.
    std::memset(f->area + 4 + got, 0, static_cast<size_t>(length + 4 - got));
  }
  if (opcode == kEof) {
    f->atEnd = true;
    return -1;
  }
  return 0;
}

bool WorksheetCellInBounds(const WorksheetFile* f) {
  // Five bytes are needed before row and column can be read: one byte, the column word at 1 and
  // the row word at 3. The length test must stay first.
  return Length(f) >= 5 && WorksheetCellRow(f) < kWorksheetRows && WorksheetCellColumn(f) < kWorksheetColumns;
}

int WorksheetOpcode(const WorksheetFile* f) { return f->started ? Word(Current(f)) : -1; }
int WorksheetCellRow(const WorksheetFile* f) { return Word(Data(f) + 3); }
int WorksheetCellColumn(const WorksheetFile* f) { return Word(Data(f) + 1); }

int NextWorksheetCell(WorksheetFile* f) {
  for (;;) {
    if (int r = ReadWorksheetRecord(f)) return r;
    const int opcode = WorksheetOpcode(f);
    if (opcode == kString || !IsCell(opcode)) continue;
    if (Length(f) < 5 || !WorksheetCellInBounds(f)) return f->status = 208;
    const int row = WorksheetCellRow(f), column = WorksheetCellColumn(f);
    // Cells must come by row, then by column; the same place twice is let through.
    // SeekWorksheetCell sets the last position to -1, so the first cell passes.
    if (row < f->lastRow || (row == f->lastRow && column < f->lastColumn)) return f->status = 216;
    return 0;
  }
}

// Stops at the first cell at or after the position: seeking row 3, column 0 among cells (2,5) and
// (4,1) stops at (4,1). The scan starts from the top of the file each time. status is written only
// on errors, not when no such cell exists.
int SeekWorksheetCell(WorksheetFile* f, int row, int column, int* status) {
  int dummy = 0;
  if (!status) status = &dummy;
  if (lseek(f->handle, 0, SEEK_SET) != 0) return *status = 208;
  // A position left from an earlier scan would make the first cell look out of order.
  f->lastColumn = f->lastRow = -1;
  f->pending = 0;
  f->position = 0;
  f->started = f->atEnd = false;
  f->status = 0;
  int r = ReadWorksheetRecord(f);
  // An end marker as the very first record is an error here, unlike an end met later.
  if (r == -1) return *status = 153;
  if (r) return *status = r;
  for (;;) {
    r = NextWorksheetCell(f);
    if (r == -1) return -1;
    if (r) return *status = r;
    const int cellRow = WorksheetCellRow(f), cellColumn = WorksheetCellColumn(f);
    if (cellRow > row || (cellRow == row && cellColumn >= column)) return 0;
  }
}

// Returns 1 for a record that is no cell or is too short for its kind. Values begin at byte 5, so
// an integer needs 5 + 2 = 7 bytes and a number 5 + 8 = 13.
int DecodeWorksheetCell(WorksheetFile* f, WorksheetCell* cell) {
  *cell = WorksheetCell{};
  const int length = Length(f);
  const uint8_t* d = Data(f);
  switch (WorksheetOpcode(f)) {
    case kInteger:
      if (length < 7) return 1;
      cell->kind = 'i';
      cell->integer = SignedWord(d + 5);
      return 0;
    case kNumber:
      if (length < 13) return 1;
      cell->kind = 'd';
      std::memcpy(&cell->number, d + 5, 8);
      return 0;
    case kLabel:
      if (length < 6) return 1;
      cell->kind = 's';
      cell->prefix = static_cast<char>(d[5]);
      // A zero in the prefix place means that the text has already ended, so it is empty.
      cell->text = d[5] ? RecordText(f, 6) : std::string();
      return 0;
    case kFormula: {
      if (length < 15) return 1;
      std::memcpy(&cell->number, d + 5, 8);
      const uint8_t* code = d + 15;
      // Matches one exact formula of 11 code bytes (15 + 11 = 26) that begins with three integers,
      // each led by a 5. They become a text of year, month and day: 99, 12, 31 gives "19991231".
      if (length == 26 && Word(d + 13) == 11 && code[0] == 5 && code[3] == 5 && code[6] == 5 && code[9] == 54 &&
          code[10] == 3) {
        char text[32];
        std::snprintf(text, sizeof text, "%4.4d%2.2d%2.2d", SignedWord(code + 1) + 1900, SignedWord(code + 4),
                      SignedWord(code + 7));
        cell->kind = 't';
        cell->text = text;
        return 0;
      }
      // A text formula's value is the STRING record that follows it.
      if (f->pending == 4 && Word(f->area + 4 + length) == kString) {
        // Makes the STRING record current, so the formula's row and column have to be taken before
        // decoding.
        if (ReadWorksheetRecord(f) != 0) return 1;
        cell->kind = 'g';
        cell->text = Length(f) >= 5 ? RecordText(f, 5) : std::string();
        return 0;
      }
      cell->kind = 'f';
      return 0;
    }
    default:
      return 1;
  }
}

int FindLastWorksheetRow(WorksheetFile* f, int startRow, int* status) {
  int r = SeekWorksheetCell(f, startRow, 0, status);
  // No cell at or after startRow. For startRow 0 this is -1 as well, so only status tells it from
  // an error.
  if (r == -1) return startRow - 1;
  if (r) return -1;
  int last = WorksheetCellRow(f);
  while ((r = NextWorksheetCell(f)) == 0) last = WorksheetCellRow(f);
  if (r != -1) {
    *status = r;
    return -1;
  }
  return last;
}

int FindLastWorksheetColumn(WorksheetFile* f, int startRow, int endRow, int startColumn, int* status) {
  int r = SeekWorksheetCell(f, startRow, startColumn, status);
  int last = startColumn - 1;
  // Cells come in row order, so the first one past endRow ends the scan.
  while (r == 0 && WorksheetCellRow(f) <= endRow) {
    if (WorksheetCellColumn(f) > last) last = WorksheetCellColumn(f);
    r = NextWorksheetCell(f);
  }
  // The end of the file, -1, is a normal finish here; only positive codes are errors.
  if (r > 0) {
    *status = r;
    return -1;
  }
  return last;
}
