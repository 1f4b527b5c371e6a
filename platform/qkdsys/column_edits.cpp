// Edits of one column's cells: appending another column's values, and
// shifting the cells from a row on while the length stays. A shift first
// makes every block it may write private, so that it either fails with the
// column as it was or cannot fail at all.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dsys_internal.h"

namespace {

struct Cells {
  COL* column;
  int64_t per;    // cells a block holds
  uint32_t size;  // bytes a cell

  unsigned char* At(int64_t row) const {
    return DsBlockCells(column->store->blocks[row / per]) + (row % per) * size;
  }
  // Cells [from, from + count) to [to, to + count), in runs that lie in one
  // block on both sides, in the order that reads each cell before it is
  // written over.
  void Move(int64_t from, int64_t to, int64_t count) const {
    if (to < from) {
      for (int64_t done = 0; done < count;) {
        int64_t run = std::min({count - done, per - (from + done) % per, per - (to + done) % per});
        std::memmove(At(to + done), At(from + done), static_cast<size_t>(run * size));
        done += run;
      }
      return;
    }
    for (int64_t left = count; left > 0;) {
      int64_t run = std::min({left, (from + left - 1) % per + 1, (to + left - 1) % per + 1});
      left -= run;
      std::memmove(At(to + left), At(from + left), static_cast<size_t>(run * size));
    }
  }
  void Fill(int64_t from, int64_t count, const unsigned char* cell) const {
    for (int64_t row = from; row < from + count; ++row) std::memcpy(At(row), cell, size);
  }
};

int Shift(COL* column, char type, int32_t row, int32_t shift, const unsigned char* fill) {
  if (!column) return kDsInternal;
  if (column->type != type) return kDsTypeMismatch;
  if (shift == 0 || row < 1 || row > column->length) return 0;
  const Cells cells{column, DsCellsPerBlock(type), DsCellSize(type)};
  const int64_t start = row - 1;
  const int64_t length = column->length;
  for (int64_t first = start - start % cells.per; first < length; first += cells.per)
    if (!DsWritableCell(column, static_cast<int32_t>(first))) return kDsOutOfMemory;
  const int64_t k = std::min<int64_t>(std::abs(int64_t{shift}), length - start);
  if (shift > 0) {
    cells.Move(start, start + k, length - start - k);
    cells.Fill(start, k, fill);
  } else {
    cells.Move(start + k, start, length - start - k);
    cells.Fill(length - k, k, fill);
  }
  return 0;
}

}  // namespace

int DsConcatColumns(COL* destination, const COL* source) {
  if (!destination || !source) return kDsInternal;
  if (destination->type != source->type) return kDsTypeMismatch;
  if (destination != source) return DsAppendCells(destination, source);
  // Appending a column to itself reads from a copy that shares its values.
  COL* copy = DsCopyColumn(source);
  if (!copy) return kDsOutOfMemory;
  int code = DsAppendCells(destination, copy);
  DsFreeColumn(&copy);
  return code;
}

int DsShiftCells(COL* column, int32_t row, int32_t shift, float fill) {
  unsigned char cell[4];
  std::memcpy(cell, &fill, sizeof cell);
  return Shift(column, 'F', row, shift, cell);
}

int DsShiftTextCells(COL* column, int32_t row, int32_t shift, const char* text) {
  unsigned char cell[kDsTextCellSize];
  DsPutTextCell(cell, text ? text : "");
  return Shift(column, 'S', row, shift, cell);
}
