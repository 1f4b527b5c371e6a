// Cells by row, row counts of whole sheets, reference checks, inserted
// places and appended empty rows: what the transpose, fill and unstack
// commands ask of a sheet.
#include <cstring>

#include "dsys_internal.h"

namespace {

// The cell of a 1-based row, found by division: no walk over the blocks.
int ReadableCell(int32_t sheet, int32_t column, int32_t row, char type, const unsigned char** cell) {
  int code = 0;
  const DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  if (!slot) return code;
  if (slot->type != type) return kDsTypeMismatch;
  const COL* values = slot->values;
  // A column without values has no rows, so each row number is refused.
  if (!values || row < 1 || row > values->length) return kDsBadRow;
  uint32_t per = DsCellsPerBlock(type);
  // If a block held 100 cells, row 205 would be in block 2 at cell 4. The pointer leads into the
  // column's own store, so the callers copy the cell out at once.
  uint32_t i = static_cast<uint32_t>(row - 1) / per;
  *cell = DsBlockCells(values->store->blocks[i]) + (static_cast<uint32_t>(row - 1) - i * per) * DsCellSize(type);
  return 0;
}

// Folds the lengths of the existing columns with pick. The first one is taken as it is, since a
// minimum that started from 0 would stay 0. A column without values counts as 0 rows: 4, none and
// 7 give a minimum of 0 and a maximum of 7.
template <class Pick>
int32_t SheetLength(int32_t sheet, Pick pick) {
  const DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  bool any = false;
  int32_t length = 0;
  for (int32_t c = 0; c < found->count; ++c) {
    const DsColumnEntry& slot = found->columns[c];
    if (!slot.exists) continue;
    int32_t own = slot.values ? slot.values->length : 0;
    length = any ? pick(length, own) : own;
    any = true;
  }
  return length;
}

int AppendEmpty(int32_t sheet, int32_t column, int32_t n, char type) {
  int code = 0;
  DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  if (!slot) return code;
  if (slot->type != type) return kDsTypeMismatch;
  if (n < 0) return kDsBadArgument;
  // Done before the test for n of 0, so even an append of nothing leaves the slot with a column of
  // length 0.
  if (!slot->values && !(slot->values = DsMakeColumn(0, type, 0))) return kDsOutOfMemory;
  if (int64_t{slot->values->length} + n > INT32_MAX) return kDsBadArgument;
  if (n == 0) return 0;
  if (slot->values->useCount > 1) {
    // Other holders keep what they hold; the sheet lengthens its own copy.
    COL* copy = DsCopyColumn(slot->values);
    // The shared column's use is given up only once the copy exists, so a failure here leaves the
    // sheet as it was.
    if (!copy) return kDsOutOfMemory;
    --slot->values->useCount;
    slot->values = copy;
  }
  return DsResizeColumn(slot->values, slot->values->length + n, DsVectorFill(type));
}

}  // namespace

// Gives 1 when each reference exists, 0 for a null or empty list, and kDsNoSuchColumn at the first
// one missing.
int DsCheckColumnRefs(const ColumnRefList* list) {
  if (!list || list->count == 0) return 0;
  for (int16_t i = 0; i < list->count; ++i)
    if (!DsColumnExists(list->sheets[i], list->columns[i])) return kDsNoSuchColumn;
  return 1;
}

int32_t DsGetSheetCommonRows(int32_t sheet) {
  return SheetLength(sheet, [](int32_t a, int32_t b) { return a < b ? a : b; });
}

int32_t DsGetSheetRowCount(int32_t sheet) {
  return SheetLength(sheet, [](int32_t a, int32_t b) { return a > b ? a : b; });
}

int DsGetFloatValue(int32_t sheet, int32_t column, int32_t row, float* value) {
  if (!value) return kDsInternal;
  const unsigned char* cell = nullptr;
  if (int code = ReadableCell(sheet, column, row, 'F', &cell)) return code;
  std::memcpy(value, cell, sizeof *value);
  return 0;
}

// The buffer must have room for kDsTextCellSize bytes, as the whole cell is copied whatever the
// text's length; the last byte is then forced to zero.
int DsGetTextValue(int32_t sheet, int32_t column, int32_t row, char* text) {
  if (!text) return kDsInternal;
  const unsigned char* cell = nullptr;
  if (int code = ReadableCell(sheet, column, row, 'S', &cell)) return code;
  std::memcpy(text, cell, kDsTextCellSize);
  text[kDsTextCellSize - 1] = '\0';
  return 0;
}

int DsInsertEmptyColumn(int32_t sheet, int32_t column) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  if (column < 1) return kDsBadColumnNumber;
  // With 5 slots, column 3 makes 6 and moves the later ones up, while column 9 makes 9 and moves
  // none.
  int32_t count = (column > found->count ? column : found->count + 1);
  if (count > kDsMaxColumns) return kDsTooManyColumns;
  int32_t before = found->count;
  if (int code = DsSetSlotCount(found, count)) return code;
  if (column <= before) {
    std::memmove(&found->columns[column], &found->columns[column - 1],
                 static_cast<size_t>(before - column + 1) * sizeof(DsColumnEntry));
    // Cleared without releasing anything, because the slot moved up now holds the old values
    // pointer.
    found->columns[column - 1] = DsColumnEntry{};
    // The index stores column numbers, and those from this place on have just gone up by one.
    DsForgetNameIndex(found);
  }
  return 0;
}

int DsAppendMissing(int32_t sheet, int32_t column, int32_t n) { return AppendEmpty(sheet, column, n, 'F'); }

int DsAppendEmptyTexts(int32_t sheet, int32_t column, int32_t n) { return AppendEmpty(sheet, column, n, 'S'); }
