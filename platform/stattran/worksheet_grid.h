// Worksheet back ends: the cells go into a grid whatever their order; the
// table is made from it once the range and the name row are known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table.h"

namespace stattran {

struct GridCell {
  int32_t row = 0, column = 0;
  int type = 1;  // ST_NUMBER, ST_TEXT or ST_DATE
  double number = 0;
  int32_t date = kInvalidDate;
  std::string text;
};

struct Grid {
  std::vector<GridCell> cells;
  std::string error;  // why the file could not be read whole, empty when it was
};

// A variable per column up to the range's last (empty ones too; a
// variable's index is its column), typed by the cell
// in its first data row (number or empty: number); every value keeps its
// own type. Names by the options' mode: 2 from the given row, 1 none, 0
// from the range's first row when it looks like a row of names. Names that
// are not found are the column letters, marked made up.
void ArrangeWorksheet(Grid grid, const SheetOptions& options, Table* table);

// Non-zero for the worksheet types a back end reads.
int WorksheetTypeSupported(int code);
// Fills the grid from a worksheet file of the type (the format picked by
// its first bytes): ST_WRONGTYPE when it is none of the type's formats,
// ST_CANNOTOPEN, else 0 (with the grid's error set when it could not be
// read whole).
int WorksheetOpen(int code, const char* path, const unsigned char* head, size_t headSize, Grid* grid);

// The old-format worksheet records (BOF 1028 or 1030) into the grid:
// ST_WRONGTYPE when the file does not begin so, ST_CANNOTOPEN, else 0.
int OldWorksheetOpen(const char* path, const unsigned char* head, size_t headSize, Grid* grid);

}  // namespace stattran
