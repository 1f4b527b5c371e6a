// Rows of columns and sheets as the block and row commands edit them: rows
// inserted into or deleted from one column (its length changes), runs of
// rows copied between columns, and the sheet-wide counts and clears those
// commands rely on.
#include <algorithm>
#include <cstring>

#include "dsys_internal.h"

namespace {

// The cells of rows [from, from + count) (0-based) of the column, writable,
// in runs that lie in one block; false when a block cannot be made private.
template <typename Run>
bool ForEachRun(COL* column, int64_t from, int64_t count, Run run) {
  const int64_t per = DsCellsPerBlock(column->type);
  const uint32_t size = DsCellSize(column->type);
  while (count > 0) {
    unsigned char* cell = DsWritableCell(column, static_cast<int32_t>(from));
    if (!cell) return false;
    // If a block held 100 cells, 120 cells from row 250 would go as 50, up to the block's end, and
    // then 70.
    const int64_t n = std::min(count, per - from % per);
    run(cell, n * size);
    from += n;
    count -= n;
  }
  return true;
}

}  // namespace

// A positive count inserts that many empty rows before row; a negative one deletes rows from row
// on.
int DsShiftRows(COL* column, int32_t row, int32_t count) {
  if (!column || !DsIsColumnType(column->type) || row < 1) return kDsInternal;
  if (count == 0) return 0;
  if (DsFaultDue(DsFault::kShiftRows)) return kDsOutOfMemory;
  const unsigned char fill = DsVectorFill(column->type);
  const int64_t length = column->length;
  if (count < 0) {
    if (row > length) return 0;
    // Cut to the rows that are there: length 10, row 8 and count -5 delete 3. Negating in 64 bits
    // keeps INT32_MIN from overflowing.
    const int64_t k = std::min<int64_t>(-int64_t{count}, length - row + 1);
    int code = column->type == 'F' ? DsShiftCells(column, row, static_cast<int32_t>(-k), 0.0f)
                                   : DsShiftTextCells(column, row, static_cast<int32_t>(-k), "");
    // The tail is cut after the cells have moved up; cutting first would drop rows that still have
    // to move.
    return code ? code : DsResizeColumn(column, static_cast<int32_t>(length - k), fill);
  }
  // Inserting past the end first lengthens the column to the row before.
  const int64_t before = std::max<int64_t>(length, row - 1);
  // Length 5, row 8 and count 2 give before = 7 and a new length of 9. All the added rows come
  // filled from the resize, so nothing is left to shift.
  if (before + count > INT32_MAX) return kDsBadArgument;
  if (int code = DsResizeColumn(column, static_cast<int32_t>(before + count), fill)) return code;
  if (row > length) return 0;
  const float missing = [] {
    float value;
    std::memset(&value, 0xFF, sizeof value);
    return value;
  }();
  int code = column->type == 'F' ? DsShiftCells(column, row, count, missing) : DsShiftTextCells(column, row, count, "");
  // The column was lengthened to make room for the shift, so a failed shift has to give that
  // length back.
  if (code) DsResizeColumn(column, static_cast<int32_t>(length), fill);
  return code;
}

int DsCopyRowsInto(COL* destination, const COL* source, int32_t first, int32_t last, int32_t* row) {
  if (!destination || !source || !row || *row < 1 || first < 1) return kDsInternal;
  if (destination->type != source->type) return kDsTypeMismatch;
  // Writing into the column being read could overwrite rows before they are copied.
  if (destination == source) return kDsInternal;
  // A last row past the source's end is cut: rows 8 to 20 of a 10-row source are 3 rows, and with
  // *row at 4 they fill rows 4 to 6 and leave *row at 7.
  last = std::min(last, source->length);
  if (last < first) return 0;
  const int64_t count = int64_t{last} - first + 1;
  const int64_t end = int64_t{*row} - 1 + count;
  if (end > INT32_MAX) return kDsBadArgument;
  // Rows up to the first written are filled; the written ones are left
  // unset until the copy reaches them, and go again if it fails.
  const int32_t length = destination->length;
  // Two steps, because only the gap needs filling: a destination of 5 rows with *row at 9 and 3
  // rows to copy grows to 8 filled, then to 11 unfilled.
  if (*row - 1 > length)
    if (int code = DsResizeColumn(destination, *row - 1, DsVectorFill(destination->type))) return code;
  if (end > destination->length)
    if (int code = DsResizeColumn(destination, static_cast<int32_t>(end), 0x00, false)) {
      DsResizeColumn(destination, length, 0x00);
      return code;
    }
  const int64_t per = DsCellsPerBlock(source->type);
  const uint32_t size = DsCellSize(source->type);
  int64_t from = first - 1;
  int code = 0;
  bool written = ForEachRun(destination, *row - 1, count, [&](unsigned char* cells, int64_t bytes) {
    // The runs from ForEachRun follow the destination's blocks, and this loop splits them again at
    // the source's. If a block held 100 cells, writing from row 30 while reading from row 80 would
    // copy 20 cells, then 50. Once code is set, later runs copy nothing.
    while (bytes > 0 && code == 0) {
      const int32_t block = static_cast<int32_t>(from / per);
      const auto* read = static_cast<const unsigned char*>(DsLockBlockForReading(source, block));
      if (!read) {
        code = kDsInternal;
        return;
      }
      const int64_t n = std::min<int64_t>(bytes, (per - from % per) * size);
      std::memcpy(cells, read + (from % per) * size, static_cast<size_t>(n));
      DsUnlockBlock(source, block);
      cells += n;
      bytes -= n;
      from += n / size;
    }
  });
  // A failed read has set its own code already; otherwise false means that a destination block
  // could not be made writable.
  if (!written && code == 0) code = kDsOutOfMemory;
  if (code == 0) *row = static_cast<int32_t>(end + 1);
  else if (destination->length > length) DsResizeColumn(destination, length, 0x00);
  return code;
}

// The added rows hold no defined values, so the caller must write them before they are read.
int DsSetColumnLengthUnfilled(COL* column, int32_t length) {
  if (!column || !DsIsColumnType(column->type) || length < 0) return kDsInternal;
  return DsResizeColumn(column, length, 0x00, false);
}

int DsLocateRow(const COL* column, int32_t row, int32_t* block, int32_t* position) {
  if (!column || !block || !position) return kDsInternal;
  if (row < 1 || row > column->length) return kDsBadRow;
  int32_t per = 0;
  // Block and position both count from 0, so the first row of a column is block 0, position 0.
  return DsRowToBlock(row, DsCellSize(column->type), block, position, &per);
}

ColumnList* DsColumnsOfRefs(const ColumnRefList* refs) {
  if (!refs) return nullptr;
  ColumnList* list = DsNewColumnList(refs->count > 0 ? refs->count : 1);
  for (int16_t i = 0; list && i < refs->count; ++i)
    if (DsAppendToColumnList(list, DsGetColumn(refs->sheets[i], refs->columns[i])) != 0) DsFreeColumnList(&list);
  return list;
}

int DsNameColumn(int32_t sheet, int32_t column, const char* name) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  // A name that another existing column has is left unset, yet the result is still 0. The column
  // itself is excepted, so giving it its own name again goes through.
  if (name && *name && DsPlaceNamed(found, name, column, true) != 0) return 0;
  return DsSetColumnName(sheet, column, name);
}

int32_t DsRowCopyWidth(int32_t sheet, int32_t toSheet) {
  if (!DsFindSheet(sheet) || !DsFindSheet(toSheet)) return kDsNoSuchSheet;
  int16_t last = 0;
  return DsGetLastColumn(sheet, &last) == 0 ? last : 0;
}

int DsClearColumnValues(int32_t sheet, int32_t column) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  if (column < 1 || column > found->count || !found->columns[column - 1].exists) return kDsNoSuchColumn;
  // Only the values go; the slot keeps its name and type and still exists.
  DsReleaseObject(&found->columns[column - 1].values);
  return 0;
}

int DsClearDataSheet(int32_t sheet) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  int code = DsSetSlotCount(found, 0);
  // The index holds column numbers, which mean nothing once the slots are gone; the next look-up
  // by name builds a new one.
  DsForgetNameIndex(found);
  return code;
}
