// Edits that reach past single cells: where a row lies among the blocks,
// rows inserted or deleted in every column of a sheet, and a column replaced
// whole.
//
// Rows are inserted and deleted on a copy of each column (sharing the
// original's blocks, or for a list of rows made anew in one pass), so a
// failure halfway leaves every column as it was; only when every copy is
// made do the sheet's columns take the new values.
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

struct Edit {
  DsColumnEntry* slot;
  COL* values;
};

void DropEdits(std::vector<Edit>& edits) {
  for (Edit& edit : edits) DsFreeColumn(&edit.values);
}

// Every edited copy is made: the sheet's columns take the new values.
void CommitEdits(std::vector<Edit>& edits) {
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
}

// The cells of `column` into `copy` with an empty cell before, or without,
// each listed 0-based row below `reach`, in one pass over both. Runs between
// listed rows go by memcpy; the copy's blocks are fetched once each. False
// when memory is short.
template <size_t kCell>
bool CopyAroundRows(const COL* column, COL* copy, const std::vector<int64_t>& rows, size_t reach, int32_t k) {
  const int64_t length = column->length;
  const int64_t per = DsCellsPerBlock(column->type);
  const unsigned char fill = DsVectorFill(column->type);
  unsigned char* out = nullptr;
  int64_t room = 0, written = 0;
  // Locals, so that the stores of cells need not reload them.
  const int64_t* const list = rows.data();
  size_t next = 0;
  int64_t listed = reach > 0 ? list[0] : length;
  for (int64_t start = 0; start < length; start += per) {
    const int64_t end = std::min(length, start + per);
    const unsigned char* in = CellForReading(column, start, per, kCell);
    for (int64_t row = start; row < end;) {
      const bool empty = row == listed;
      if (empty) {
        listed = ++next < reach ? list[next] : length;
        if (k < 0) {
          ++row;
          in += kCell;
          continue;
        }
      }
      // An empty cell when one goes in here, then the run up to the next
      // listed row inside this source block.
      int64_t run = std::min(listed, end) - row;
      for (bool gap = empty; gap || run > 0;) {
        if (room == 0) {
          // The copy's blocks are its own: each is fetched once.
          out = DsWritableCell(copy, static_cast<int32_t>(written));
          if (!out) return false;
          room = per - written % per;
        }
        int64_t n = 1;
        if (gap) {
          std::memset(out, fill, kCell);
          gap = false;
        } else if (run == 1) {
          std::memcpy(out, in, kCell);
          in += kCell;
          run = 0;
        } else {
          n = std::min(run, room);
          std::memcpy(out, in, static_cast<size_t>(n) * kCell);
          in += n * kCell;
          run -= n;
        }
        out += n * kCell;
        room -= n;
        written += n;
      }
      row = std::min(listed, end);
    }
  }
  return true;
}

// The column with an empty row inserted before, or without, each listed
// 0-based row below `reach` (the rows it holds), in a new column; 0 or
// kDsOutOfMemory (nothing made).
int RowListCopy(const COL* column, const std::vector<int64_t>& rows, size_t reach, int32_t k, COL** edited) {
  const int64_t newLength = column->length + (k > 0 ? int64_t(reach) : -int64_t(reach));
  COL* copy = DsMakeColumn(static_cast<int32_t>(newLength), column->type, DsVectorFill(column->type), false);
  if (!copy) return kDsOutOfMemory;
  bool done = DsCellSize(column->type) == 4 ? CopyAroundRows<4>(column, copy, rows, reach, k)
                                            : CopyAroundRows<kDsTextCellSize>(column, copy, rows, reach, k);
  if (!done) {
    DsFreeColumn(&copy);
    return kDsOutOfMemory;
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

  std::vector<Edit> edits;
  auto dropEdits = [&edits] { DropEdits(edits); };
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
  CommitEdits(edits);
  return 0;
}

int DsInsertDeleteRowList(int32_t sheet, const int32_t* rows, int32_t count, int32_t k) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  if ((k != 1 && k != -1) || count < 0 || (count > 0 && !rows)) return kDsBadArgument;
  std::vector<int64_t> at;
  at.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    if (rows[i] < 1 || (i > 0 && rows[i] <= rows[i - 1])) return kDsBadArgument;
    at.push_back(int64_t{rows[i]} - 1);
  }
  if (count == 0) return 0;
  if (DsFaultDue(DsFault::kInsertDeleteRowList)) return kDsOutOfMemory;

  std::vector<Edit> edits;
  for (int32_t c = 0; c < found->count; ++c) {
    DsColumnEntry& slot = found->columns[c];
    const COL* values = slot.values;
    if (!slot.exists || !values) continue;
    // The listed rows this column holds.
    size_t reach = static_cast<size_t>(std::lower_bound(at.begin(), at.end(), int64_t{values->length}) - at.begin());
    if (reach == 0) continue;
    if (k > 0 && int64_t{values->length} + int64_t(reach) > std::numeric_limits<int32_t>::max()) {
      DropEdits(edits);
      return kDsBadArgument;
    }
    COL* edited = nullptr;
    if (int code = RowListCopy(values, at, reach, k, &edited)) {
      DropEdits(edits);
      return code;
    }
    edits.push_back({&slot, edited});
  }
  CommitEdits(edits);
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
    slot->type = col->type;
    DsGiveDefaultFormat(found, slot);
  }
  slot->type = col->type;
  COL* old = slot->values;
  slot->values = col;
  if (old == col) --col->useCount;  // the sheet held it already: the caller's use goes
  else DsReleaseObject(&old);
  return 0;
}

int DsIsValidSheetName(const char* name) { return DsCheckSheetName(name, 0) == 0; }
