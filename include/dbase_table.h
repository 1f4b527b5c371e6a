// dBASE III tables read record by record: IMPORT's own dBASE reader and the
// data-translation library's DBASE back end both read through these.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Table statuses.
enum {
  kDBaseShortRecord = 10,
  kDBaseNoPath = 11,
  kDBaseCannotOpen = 13,
  kDBaseReadError = 16,
  kDBaseNotDBase3 = 17,
  kDBaseNoMemory = 18,
  kDBaseRecordLength = 19,
  kDBaseNoTerminator = 20,
  kDBaseNoFirstRecord = 21
};

struct DBaseField {
  char name[12];  // at most 11 characters; "***NULL***" until read
  char type;      // 'C' 'N' 'L' 'D' 'M', '*' the deletion flag
  uint32_t address;
  uint8_t length;
  uint8_t decimals;
  uint8_t reserved[14];
  uint32_t offset;  // in the record
  char format[8];
};

struct DBaseFile {
  std::FILE* handle = nullptr;
  char mode = 'r';
  int16_t status = 0;
  uint8_t header[32] = {};
  uint32_t records = 0;  // held to the records the file's size has room for
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  uint16_t fieldCount = 0;
  char* record = nullptr;        // recordLength + 1 bytes
  DBaseField* fields = nullptr;  // fieldCount + 1 entries; 0 is the deletion flag
};

// A field of the current record: 'C' and 'D' their text without trailing
// blanks (UTF-8; a text that is not is read as CP1252); 'N' and 'L' a
// number, or missing.
struct DBaseValue {
  char type = 0;
  bool missing = true;
  double number = 0;
  std::string text;
};

// Opens the table and reads its header: the file object, or null with its
// status set. The second path (a memo file) is not used.
DBaseFile* OpenDBaseFile(DBaseFile* file, const char* path, const char* memoPath);
// The next record: 0, or kDBaseShortRecord when the file has no whole one.
int ReadDBaseRecord(DBaseFile* file);
// True when the current record is flagged deleted.
bool DBaseRecordDeleted(const DBaseFile* file);
// Field number 1 .. fieldCount of the current record; with convert off the
// text is given as it stands for every type. 0, or -1 for no such field.
int GetDBaseField(const DBaseFile* file, int convert, int field, DBaseValue* value);
// 0 or the status.
int CloseDBaseFile(DBaseFile* file);

// A numeric field's text: leading blanks skipped, at most 30 characters read
// as a decimal number, which stands only when all of them (trailing blanks
// aside) were read. False for missing.
bool ParseDBaseNumber(const char* text, size_t length, double* value);
// The text as UTF-8: as it is when it already is, else read as CP1252.
std::string DBaseTextToUtf8(const char* text, size_t length);
