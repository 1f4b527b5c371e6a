// Worksheets: the cells a back end found, in any order, made into the
// table of variables and records the range and name-row options ask for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table.h"

namespace stattran {

struct SheetCell {
  int32_t row = 0, column = 0;  // 0-based
  int type = 1;                 // ST_NUMBER, ST_TEXT or ST_DATE
  double number = 0;
  int32_t date = 0;  // days from 1960-01-01
  std::string text;
};

struct SheetGrid {
  std::vector<SheetCell> cells;
};

// A variable per column from the first to the last of the range (the last
// used one when none is given, empty columns too), so that a variable's
// index is its column; typed by its first data cell (number when it has
// none). Names: mode 2 from the row given, which is then no data row; mode
// 0 from the range's first row when it is text over a row that is not;
// mode 1 none. Names not found are the column letters, made up. Records:
// the range's rows from the first to the last (the last used one when none
// is given) without the name row. Values keep their own types.
void BuildWorksheetTable(SheetGrid& grid, const SheetOptions& options, Table* table);

// An Excel file's first worksheet: ST_WRONGTYPE when the first bytes are no
// workbook, ST_CANNOTOPEN, else 0 with the grid filled.
int FreeXLOpen(const char* path, const unsigned char* head, size_t headSize, SheetGrid* grid);

}  // namespace stattran
