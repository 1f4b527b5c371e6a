// Edits that reach past single cells: where a row lies among the blocks,
// rows inserted or deleted in every column of a sheet, and a column replaced
// whole.
//
// Rows are inserted and deleted on a copy of each column that shares the
// original's blocks, so a failure halfway leaves every column as it was; only
// when every copy is made do the sheet's columns take the new values.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "dsys_internal.h"
#include "qkutl.h"

namespace {

// The cell of a 0-based row for reading, in a column not being written.
const unsigned char* CellForReading(const COL* column, int64_t row, int64_t per, size_t cell) {
  return DsBlockCells(column->store->blocks[row / per]) + static_cast<size_t>(row % per) * cell;
}

// Moves n cells from row `from` to row `to` (0-based) in chunks that stay
// inside one source and one target block, from the far end when the target
// lies after the source, so overlapping ranges move intact.
int MoveCells(COL* column, int64_t from, int64_t to, int64_t n) {
  const int64_t per = DsCellsPerBlock(column->type);
  const size_t cell = DsCellSize(column->type);
  for (int64_t left = n; left > 0;) {
    int64_t count, source, target;
    if (to > from) {
      const int64_t sourceEnd = from + left, targetEnd = to + left;
      count = std::min({left, sourceEnd - (sourceEnd - 1) / per * per, targetEnd - (targetEnd - 1) / per * per});
      source = sourceEnd - count;
      target = targetEnd - count;
    } else {
      source = from + (n - left);
      target = to + (n - left);
      count = std::min({left, per - source % per, per - target % per});
    }
    // The target first: making its block private may replace that block.
    unsigned char* into = DsWritableCell(column, static_cast<int32_t>(target));
    if (!into) return kDsOutOfMemory;
    std::memmove(into, CellForReading(column, source, per, cell), static_cast<size_t>(count) * cell);
    left -= count;
  }
  return 0;
}

// Sets n cells from the 0-based row on to the fill byte.
int FillCells(COL* column, int64_t row, int64_t n, unsigned char fill) {
  const int64_t per = DsCellsPerBlock(column->type);
  const size_t cell = DsCellSize(column->type);
  for (int64_t end = row + n; row < end;) {
    int64_t count = std::min(end - row, per - row % per);
    unsigned char* into = DsWritableCell(column, static_cast<int32_t>(row));
    if (!into) return kDsOutOfMemory;
    std::memset(into, fill, static_cast<size_t>(count) * cell);
    row += count;
  }
  return 0;
}

// The column's values with k rows inserted before the 0-based row (k > 0)
// or -k deleted from it, in a copy; 0 or kDsOutOfMemory (copy freed).
int EditedCopy(const COL* column, int64_t row, int64_t k, COL** edited) {
  COL* copy = DsCopyColumn(column);
  if (!copy) return kDsOutOfMemory;
  const int64_t length = column->length;
  const unsigned char fill = DsVectorFill(column->type);
  int code = 0;
  if (k > 0) {
    code = DsResizeColumn(copy, static_cast<int32_t>(length + k), fill);
    if (code == 0) code = MoveCells(copy, row, row + k, length - row);
    if (code == 0) code = FillCells(copy, row, k, fill);
  } else {
    const int64_t gone = std::min(-k, length - row);
    code = MoveCells(copy, row + gone, row, length - row - gone);
    if (code == 0) code = DsResizeColumn(copy, static_cast<int32_t>(length - gone), fill);
  }
  if (code != 0) {
    DsFreeColumn(&copy);
    return code;
  }
  *edited = copy;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- rows by block

uint32_t DsElementSize(char type) {
  switch (type) {
    case 'F':
    case 'L':
      return 4;
    case 'S':
      return kDsTextCellSize;
    default:
      return 0;
  }
}

int DsRowToBlock(int32_t row, uint32_t elementSize, int32_t* block, int32_t* position, int32_t* perBlock) {
  if (row < 1 || elementSize == 0 || elementSize > DsGetMaxBlockBytes() || !block || !position || !perBlock)
    return kDsBadArgument;
  const int32_t per = static_cast<int32_t>(DsGetMaxBlockBytes() / elementSize);
  *block = (row - 1) / per;
  *position = (row - 1) % per;
  *perBlock = per;
  return 0;
}

// ---------------------------------------------------------------- whole rows and columns

int DsInsertDeleteRows(int32_t sheet, int32_t row, int32_t k) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  if (row < 1) return kDsBadArgument;
  if (k == 0) return 0;
  const int64_t at = int64_t{row} - 1;

  struct Edit {
    DsColumnEntry* slot;
    COL* values;
  };
  std::vector<Edit> edits;
  auto dropEdits = [&edits] {
    for (Edit& edit : edits) DsFreeColumn(&edit.values);
  };
  for (int32_t c = 0; c < found->count; ++c) {
    DsColumnEntry& slot = found->columns[c];
    const COL* values = slot.values;
    if (!slot.exists || !values || values->length <= at) continue;
    if (k > 0 && int64_t{values->length} + k > std::numeric_limits<int32_t>::max()) {
      dropEdits();
      return kDsBadArgument;
    }
    COL* edited = nullptr;
    if (int code = EditedCopy(values, at, k, &edited)) {
      dropEdits();
      return code;
    }
    edits.push_back({&slot, edited});
  }

  for (Edit& edit : edits) {
    COL* held = edit.slot->values;
    if (held->useCount > 1) {
      // Other holders keep the values they had; the sheet holds the new ones.
      --held->useCount;
      edit.slot->values = edit.values;
      continue;
    }
    // The sheet's own column keeps its identity: it takes the new store and
    // the copy leaves with the old one.
    std::swap(held->store, edit.values->store);
    std::swap(held->length, edit.values->length);
    DsFreeColumn(&edit.values);
  }
  return 0;
}

int DsReplaceColumn(int32_t sheet, int32_t column, COL* col) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  if (column < 1) return kDsBadColumnNumber;
  if (column > kDsMaxColumns) return kDsTooManyColumns;
  if (!col || !DsIsColumnType(col->type) || DsFaultDue(DsFault::kStoreColumn)) return kDsNoSuchColumn;
  if (column > found->count) {
    if (int code = DsSetSlotCount(found, column)) return code;
  }
  DsColumnEntry* slot = &found->columns[column - 1];
  if (!slot->exists) {
    *slot = DsColumnEntry{};
    slot->exists = true;
  }
  slot->type = col->type;
  COL* old = slot->values;
  slot->values = col;
  if (old == col) --col->useCount;  // the sheet held it already: the caller's use goes
  else DsReleaseObject(&old);
  return 0;
}

int DsIsValidSheetName(const char* name) { return DsCheckSheetName(name, 0) == 0; }
