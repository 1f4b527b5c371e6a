// What every back end fills: the file's variables and all its values, read
// at open, so the entry points only walk them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stattran {

inline constexpr int32_t kInvalidDate = INT32_MIN;

struct Column {
  std::string name;
  int type = 1;  // ST_NUMBER, ST_TEXT or ST_DATE
  bool madeUp = false;
  std::vector<double> numbers;
  std::vector<int32_t> dates;  // days from 1960-01-01
  std::vector<std::string> texts;
  std::vector<uint8_t> missing;
  // Each value's own type, where it may differ from the column's
  // (worksheets); empty when every value has the column's type.
  std::vector<uint8_t> valueTypes;
};

struct Table {
  std::vector<Column> columns;
  int64_t rows = 0;
  bool worksheet = false;
  bool namesFound = true;
  int32_t startRow = -1;  // the first data row of a worksheet
  std::string error;      // why the file could not be read, empty when it was

  // Makes every column hold row + 1 values, the new ones missing.
  void Grow(int64_t row);
};

// Worksheet options set before the dictionary is read.
struct SheetOptions {
  int32_t firstRow = 0, firstColumn = 0, lastRow = -1, lastColumn = -1;
  int nameMode = 1;
  int32_t nameRow = 0;
};

// The back end of a type: ST_WRONGTYPE when the first bytes are no file of
// the type, ST_CANNOTOPEN when it cannot be read at all, else 0 with the
// table filled (or its error set).
int ReadStatOpen(int code, const char* path, const unsigned char* head, size_t headSize, Table* table);

// Days from 1960-01-01 of a proleptic Gregorian date and back.
int32_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int32_t days, int* year, int* month, int* day);

// Trailing blanks dropped.
std::string TrimRight(const char* text);

}  // namespace stattran
