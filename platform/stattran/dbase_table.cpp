// dBASE III tables: the header and field descriptors, then fixed-length
// records of text fields after a deletion flag.
#include "dbase_table.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Low byte first, whatever the machine's own order: bytes 0x41 0x01 give 0x0141, which is 321.
uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t Long(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// Releases what an unfinished open has gathered and keeps only the status for the caller to read.
// The null result lets OpenDBaseFile leave with a single return.
DBaseFile* Fail(DBaseFile* file, int status) {
  file->status = static_cast<int16_t>(status);
  if (file->handle) std::fclose(file->handle);
  file->handle = nullptr;
  delete[] file->fields;
  delete[] file->record;
  file->fields = nullptr;
  file->record = nullptr;
  return nullptr;
}

bool ReadAll(std::FILE* f, void* into, size_t n) { return std::fread(into, 1, n, f) == n; }

// Where a UTF-8 sequence starting at text[i] ends, or 0 when it is not one.
size_t Utf8End(const unsigned char* text, size_t length, size_t i) {
  const unsigned char c = text[i];
  // The lead byte's top bits give the sequence length; a continuation byte in this place gives 0
  // and so is refused.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > length) return 0;
  if (n > 1 && c < 0xC2) return 0;  // overlong
  for (size_t k = 1; k < n; ++k)
    if ((text[i + k] & 0xC0) != 0x80) return 0;
  return i + n;
}

// Handles codes up to 0xFFFF, which covers the CP1252 table. 0x20AC takes the last branch and
// becomes E2 82 AC.
void PutUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The code points of CP1252's 0x80-0x9F; the five it leaves undefined keep
// their own values.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// The text is kept as it is when all of it reads as UTF-8; a single bad sequence makes every byte
// count as CP1252. A lone 0xE9 claims three bytes that are not there, so it is converted and
// becomes C3 A9.
std::string DBaseTextToUtf8(const char* text, size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  bool valid = true;
  for (size_t i = 0; i < length && valid;) {
    size_t end = Utf8End(bytes, length, i);
    valid = end != 0;
    // A bad sequence sets this to 0, but the loop ends on the cleared flag.
    i = end;
  }
  if (valid) return std::string(text, length);
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = bytes[i];
    // Outside 0x80-0x9F a CP1252 byte equals its code point, so only that range needs the table.
    PutUtf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
  }
  return out;
}

// Skips leading blanks, looks at no more than 30 characters from there and drops trailing blanks.
// "  12.50 " is read from 2 up to 7 and gives 12.5. A blank or malformed field returns false and
// leaves the value untouched.
bool ParseDBaseNumber(const char* text, size_t length, double* value) {
  size_t start = 0;
  while (start < length && text[start] == ' ') ++start;
  size_t end = std::min(length, start + 30);
  size_t taken = end;
  while (taken > start && text[taken - 1] == ' ') --taken;
  if (taken == start) return false;
  const char* first = text + start;
  // from_chars takes a minus sign but no plus.
  if (*first == '+') ++first;
  double number = 0;
  auto [stop, error] = std::from_chars(first, text + taken, number, std::chars_format::general);
  // The number must fill the whole trimmed text, so "12x" fails; "inf" and "nan" parse but are
  // refused as not finite.
  if (error != std::errc() || stop != text + taken || !std::isfinite(number)) return false;
  // A one-character field such as "." that reads as 0 is no number.
  if (length == 1 && number == 0 && text[0] != '0') return false;
  *value = number;
  return true;
}

// On success the file stands at its first record, and the handle and buffers stay with the struct
// until CloseDBaseFile. On failure the result is null, everything is released and the status tells
// why. The third argument is not used.
DBaseFile* OpenDBaseFile(DBaseFile* file, const char* path, const char*) {
  if (!file) return nullptr;
  *file = DBaseFile();
  if (!path || !*path) return Fail(file, kDBaseNoPath);
  file->handle = std::fopen(path, "rb");
  if (!file->handle) return Fail(file, kDBaseCannotOpen);
  if (!ReadAll(file->handle, file->header, sizeof file->header)) return Fail(file, kDBaseReadError);
  // The top bit is masked off, so 0x83, a table with a memo file, passes as well as 0x03.
  if ((file->header[0] & 0x7F) != 3) return Fail(file, kDBaseNotDBase3);
  file->records = Long(file->header + 4);
  file->headerLength = Word(file->header + 8);
  file->recordLength = Word(file->header + 10);
  // The header takes 32 bytes, each descriptor 32 more and the terminator one: a length of 97
  // gives 97 / 32 - 1 = 2 fields.
  const int declared = file->headerLength / 32 - 1;
  if (declared < 0 || file->recordLength == 0) return Fail(file, kDBaseNotDBase3);
  // Entry 0 stands for the deletion flag, so the table's own fields count from 1.
  file->fields = new (std::nothrow) DBaseField[declared + 1]();
  // The extra byte takes the terminator that ReadDBaseRecord sets.
  file->record = new (std::nothrow) char[file->recordLength + 1u];
  if (!file->fields || !file->record) return Fail(file, kDBaseNoMemory);
  for (int k = 0; k <= declared; ++k) std::strcpy(file->fields[k].name, "***NULL***");
  DBaseField& flag = file->fields[0];
  std::strcpy(flag.name, "deleted?");
  flag.type = '*';
  flag.length = 1;
  // Byte 0 of a record is the deletion flag, so the first field starts at 1.
  uint32_t offset = 1;
  bool terminated = false;
  int count = 0;
  for (; count < declared; ++count) {
    uint8_t d[32];
    // One byte is read ahead because the terminator stands alone; a full descriptor read could run
    // into the records.
    if (!ReadAll(file->handle, d, 1)) return Fail(file, kDBaseReadError);
    // Some writers leave room after the descriptors; the terminator ends them.
    if (d[0] == 0x0D) {
      terminated = true;
      break;
    }
    if (!ReadAll(file->handle, d + 1, 31)) return Fail(file, kDBaseReadError);
    DBaseField& f = file->fields[count + 1];
    std::memset(f.name, 0, sizeof f.name);
    std::memcpy(f.name, d, 11);
    f.type = static_cast<char>(d[11]);
    f.address = Long(d + 12);
    f.length = d[16];
    f.decimals = d[17];
    std::memcpy(f.reserved, d + 18, sizeof f.reserved);
    f.offset = offset;
    offset += f.length;
  }
  file->fieldCount = static_cast<uint16_t>(count);
  // Flag and fields together must fill the record: lengths 10 and 8 need a record length of 19.
  // This also keeps each field's offset and length inside the record buffer.
  if (offset != file->recordLength) return Fail(file, kDBaseRecordLength);
  // With all declared descriptors read, the terminator must be the very next byte.
  if (!terminated) {
    uint8_t end = 0;
    if (!ReadAll(file->handle, &end, 1)) return Fail(file, kDBaseReadError);
    if (end != 0x0D) return Fail(file, kDBaseNoTerminator);
  }
  // The header may go on after the terminator, so the records are found by its length.
  if (std::fseek(file->handle, file->headerLength, SEEK_SET) != 0) return Fail(file, kDBaseNoFirstRecord);
  // A count beyond what the file holds would only ask for memory.
  struct stat info;
  if (fstat(fileno(file->handle), &info) == 0 && S_ISREG(info.st_mode)) {
    const uint64_t data = info.st_size > file->headerLength ? static_cast<uint64_t>(info.st_size) - file->headerLength : 0;
    // Only whole records count: 1000 bytes of data at 50 a record allow 20, whatever the header
    // claims. Files that are not regular keep the header's count.
    const uint64_t room = data / file->recordLength;
    if (file->records > room) file->records = static_cast<uint32_t>(room);
  }
  return file;
}

// Reads the next record over the previous one, so fields must be fetched before the next call. A
// partial record counts as the end.
int ReadDBaseRecord(DBaseFile* file) {
  if (!file || !file->handle) return kDBaseShortRecord;
  if (!ReadAll(file->handle, file->record, file->recordLength)) {
    file->status = kDBaseShortRecord;
    return kDBaseShortRecord;
  }
  file->record[file->recordLength] = '\0';
  return 0;
}

// Has a meaning only after ReadDBaseRecord has returned 0 and filled the buffer.
bool DBaseRecordDeleted(const DBaseFile* file) { return file && file->record && file->record[0] == '*'; }

// Returns -1 for a bad argument and otherwise 0, even when the value is missing. With convert at 0
// any type comes back as text.
int GetDBaseField(const DBaseFile* file, int convert, int field, DBaseValue* value) {
  if (!file || !file->record || field < 1 || field > file->fieldCount || !value) return -1;
  const DBaseField& f = file->fields[field];
  const char* text = file->record + f.offset;
  size_t length = f.length;
  value->type = f.type;
  value->missing = false;
  value->number = 0;
  value->text.clear();
  // Padding is cut from the end only; leading blanks stay in the text.
  if (!convert || f.type == 'C' || f.type == 'D' || f.type == 'M') {
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\0')) --length;
    value->text = DBaseTextToUtf8(text, length);
    return 0;
  }
  if (f.type == 'N') {
    value->missing = !ParseDBaseNumber(text, length, &value->number);
    return 0;
  }
  if (f.type == 'L') {
    const char c = length ? text[0] : ' ';
    value->number = (c == 'Y' || c == 'y' || c == 'T' || c == 't') ? 1 : 0;
    return 0;
  }
  // Types with no conversion here come back as missing.
  value->missing = true;
  return 0;
}

int CloseDBaseFile(DBaseFile* file) {
  if (!file) return 0;
  // A short read is how the records end.
  int status = file->status == kDBaseShortRecord ? 0 : file->status;
  // An earlier error is kept in preference to a failed close.
  if (file->handle && std::fclose(file->handle) != 0 && status == 0) status = kDBaseReadError;
  file->handle = nullptr;
  delete[] file->fields;
  // Freeing and clearing the pointers makes this harmless after a failed open or a second close.
  delete[] file->record;
  file->fields = nullptr;
  file->record = nullptr;
  return status;
}
