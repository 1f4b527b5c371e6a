// Paradox tables (.db) through pxlib: a variable per text, number, logical
// and date field (memos, blobs and bytes give none), a record per record.
// Times and timestamps stay numbers as the table keeps them.
// pxlib's header has no C++ linkage of its own.
extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbase_table.h"
#include "stattran.h"
#include "table.h"

namespace stattran {
namespace {

void Quiet(pxdoc_t*, int, const char*, void*) {}
void* Allocate(pxdoc_t*, size_t size, const char*) { return std::calloc(1, size ? size : 1); }
void* Reallocate(pxdoc_t*, void* memory, size_t size, const char*) { return std::realloc(memory, size); }
void Free(pxdoc_t*, void* memory) { std::free(memory); }

// The first bytes of a table: record and header sizes, a table file type
// (indexed or not) and a known version.
bool IsParadoxTable(const unsigned char* head, size_t size) {
  if (size < 0x78) return false;
  const unsigned recordSize = head[0] | head[1] << 8;
  const unsigned headerSize = head[2] | head[3] << 8;
  const unsigned version = head[0x39];
  return recordSize > 0 && headerSize >= 0x78 && (head[4] == 0 || head[4] == 2) && version >= 3 && version <= 12;
}

// pxlib walks the chain of data blocks without bounds: a header that claims
// more blocks than the file holds, or a chain that runs outside the file or
// loops, would keep it reading. The table's sizes and its chain are checked
// here first.
bool BlocksFitTheFile(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  const size_t fileSize = bytes.size();
  if (fileSize < 0x12) return false;
  auto word = [&](size_t at) { return static_cast<size_t>(bytes[at] | bytes[at + 1] << 8); };
  const size_t recordSize = word(0), headerSize = word(2), blockKb = bytes[5];
  const size_t records = word(6) | word(8) << 16;
  const size_t fileBlocks = word(0x0C), firstBlock = word(0x0E);
  if (recordSize == 0 || headerSize > fileSize || blockKb < 1 || blockKb > 32) return false;
  const size_t blockSize = blockKb * 1024;
  if (fileBlocks > (fileSize - headerSize) / blockSize) return false;
  if (records > fileBlocks * (blockSize / recordSize + 1)) return false;
  if (fileBlocks == 0) return records == 0;
  // Each block's header: the next block's number (0 ends), the previous one's
  // and the size of its records less one record.
  std::vector<bool> seen(fileBlocks + 1, false);
  for (size_t block = firstBlock, walked = 0; block != 0; ++walked) {
    if (block > fileBlocks || seen[block] || walked >= fileBlocks) return false;
    seen[block] = true;
    block = word(headerSize + (block - 1) * blockSize);
  }
  return true;
}

int VariableType(char fieldType) {
  switch (fieldType) {
    case pxfAlpha: return ST_TEXT;
    case pxfDate: return ST_DATE;
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
    case pxfCurrency:
    case pxfNumber:
    case pxfLogical:
    case pxfTime:
    case pxfTimestamp: return ST_NUMBER;
    default: return 0;
  }
}

// The field's value: 1, 0 for none (the value is missing), -1 on error.
int ReadField(pxdoc_t* doc, const pxfield_t& field, char* data, Column& column, int64_t row) {
  switch (field.px_ftype) {
    case pxfAlpha: {
      char* text = nullptr;
      int got = PX_get_data_alpha(doc, data, field.px_flen, &text);
      if (got > 0 && text) {
        size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == ' ') --n;
        column.texts[row] = DBaseTextToUtf8(text, n);
      }
      std::free(text);
      return got;
    }
    case pxfDate: {
      long days = 0;
      int got = PX_get_data_long(doc, data, field.px_flen, &days);
      if (got <= 0) return got;
      int year = 0, month = 0, day = 0;
      // Days from 0001-01-01 are serial days less 1721425.
      PX_SdnToGregorian(days + 1721425L, &year, &month, &day);
      if (year == 0) return 0;
      column.dates[row] = DaysFromCivil(year, month, day);
      return 1;
    }
    case pxfShort: {
      short value = 0;
      int got = PX_get_data_short(doc, data, field.px_flen, &value);
      if (got > 0) column.numbers[row] = value;
      return got;
    }
    case pxfLong:
    case pxfAutoInc:
    case pxfTime: {
      long value = 0;
      int got = PX_get_data_long(doc, data, field.px_flen, &value);
      if (got > 0) column.numbers[row] = static_cast<double>(value);
      return got;
    }
    case pxfLogical: {
      char value = 0;
      int got = PX_get_data_byte(doc, data, field.px_flen, &value);
      if (got > 0) column.numbers[row] = value ? 1 : 0;
      return got;
    }
    default: {
      double value = 0;
      int got = PX_get_data_double(doc, data, field.px_flen, &value);
      if (got > 0) column.numbers[row] = value;
      return got;
    }
  }
}

}  // namespace

int ParadoxOpen(const char* path, const unsigned char* head, size_t headSize, Table* table) {
  if (!IsParadoxTable(head, headSize) || !BlocksFitTheFile(path)) return ST_WRONGTYPE;
  pxdoc_t* doc = PX_new2(Quiet, Allocate, Reallocate, Free);
  if (!doc) return ST_CANNOTOPEN;
  if (PX_open_file(doc, path) < 0) {
    PX_delete(doc);
    return ST_WRONGTYPE;
  }
  const int fieldCount = PX_get_num_fields(doc);
  const int records = PX_get_num_records(doc);
  const int recordSize = PX_get_recordsize(doc);
  pxfield_t* fields = PX_get_fields(doc);
  if (fieldCount <= 0 || records < 0 || recordSize <= 0 || !fields) {
    PX_close(doc);
    PX_delete(doc);
    return ST_WRONGTYPE;
  }
  std::vector<int> variable(static_cast<size_t>(fieldCount), -1);
  std::vector<int> offset(static_cast<size_t>(fieldCount), 0);
  int at = 0;
  for (int f = 0; f < fieldCount; ++f) {
    offset[f] = at;
    at += fields[f].px_flen;
    const int type = VariableType(fields[f].px_ftype);
    if (!type) continue;
    variable[f] = static_cast<int>(table->columns.size());
    Column column;
    column.name = fields[f].px_fname ? DBaseTextToUtf8(fields[f].px_fname, std::strlen(fields[f].px_fname)) : "";
    column.type = type;
    table->columns.push_back(std::move(column));
  }
  if (at > recordSize) {
    PX_close(doc);
    PX_delete(doc);
    return ST_WRONGTYPE;
  }
  std::vector<char> data(static_cast<size_t>(recordSize));
  for (int r = 0; r < records; ++r) {
    if (!PX_get_record(doc, r, data.data())) {
      table->error = "read error";
      break;
    }
    const int64_t row = table->rows;
    table->Grow(row);
    for (int f = 0; f < fieldCount; ++f) {
      if (variable[f] < 0) continue;
      Column& c = table->columns[variable[f]];
      if (ReadField(doc, fields[f], data.data() + offset[f], c, row) > 0) c.missing[row] = 0;
    }
  }
  PX_close(doc);
  PX_delete(doc);
  return 0;
}

}  // namespace stattran
