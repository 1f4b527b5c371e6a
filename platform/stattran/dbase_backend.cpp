// dBASE III tables: a variable per text, number, logical and date field
// (memo fields give none) and a record per live record; records flagged
// deleted are left out.
#include <cstring>
#include <vector>

#include "dbase_table.h"
#include "stattran.h"
#include "table.h"

namespace stattran {
namespace {

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1960-01-01 of a YYYYMMDD text, kInvalidDate for a blank or
// impossible date.
int32_t DateDays(const std::string& text) {
  if (text.size() != 8) return kInvalidDate;
  int parts[3] = {};
  const int widths[3] = {4, 2, 2};
  for (int part = 0, at = 0; part < 3; ++part)
    for (int k = 0; k < widths[part]; ++k, ++at) {
      if (text[at] < '0' || text[at] > '9') return kInvalidDate;
      parts[part] = parts[part] * 10 + (text[at] - '0');
    }
  static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = parts[0], month = parts[1], day = parts[2];
  if (year == 0 || month < 1 || month > 12 || day < 1) return kInvalidDate;
  if (day > kMonthDays[month - 1] + (month == 2 && LeapYear(year))) return kInvalidDate;
  return DaysFromCivil(year, month, day);
}

}  // namespace

int DBaseOpen(const char* path, const unsigned char* head, size_t headSize, Table* table) {
  if (headSize < 32 || (head[0] & 0x7F) != 3) return ST_WRONGTYPE;
  DBaseFile file;
  if (!OpenDBaseFile(&file, path, "")) {
    switch (file.status) {
      case kDBaseNoPath:
      case kDBaseCannotOpen:
      case kDBaseNoMemory: return ST_CANNOTOPEN;
      default: return ST_WRONGTYPE;
    }
  }
  // The variable of each field, -1 for a field that gives none.
  std::vector<int> variable(file.fieldCount + 1u, -1);
  for (int f = 1; f <= file.fieldCount; ++f) {
    const DBaseField& field = file.fields[f];
    int type = field.type == 'C' ? ST_TEXT : field.type == 'D' ? ST_DATE : ST_NUMBER;
    if (field.type != 'C' && field.type != 'D' && field.type != 'N' && field.type != 'L') continue;
    variable[f] = static_cast<int>(table->columns.size());
    Column column;
    column.name = DBaseTextToUtf8(field.name, std::strlen(field.name));
    column.type = type;
    table->columns.push_back(std::move(column));
  }
  DBaseValue value;
  for (uint32_t r = 0; r < file.records && ReadDBaseRecord(&file) == 0; ++r) {
    if (DBaseRecordDeleted(&file)) continue;
    const int64_t row = table->rows;
    table->Grow(row);
    for (int f = 1; f <= file.fieldCount; ++f) {
      if (variable[f] < 0) continue;
      Column& c = table->columns[variable[f]];
      GetDBaseField(&file, 1, f, &value);
      if (c.type == ST_TEXT) {
        c.texts[row] = value.text;
        c.missing[row] = 0;
      } else if (c.type == ST_DATE) {
        c.dates[row] = DateDays(value.text);
        c.missing[row] = c.dates[row] == kInvalidDate;
      } else if (!value.missing) {
        c.numbers[row] = value.number;
        c.missing[row] = 0;
      }
    }
  }
  if (CloseDBaseFile(&file) != 0) table->error = "read error";
  return 0;
}

}  // namespace stattran
