// Row cursors: runs of rows of float columns read into, and written from,
// records of one float per column. A run is copied block by block, so a row
// costs the same anywhere in a column.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "dsys_internal.h"
#include "qkutl.h"

// Moves rows between float columns of equal length and a packed array of records, keeping a
// position that each transfer advances. Open checks the columns and copies their pointers, and
// Transfer does both directions, locking one block of one column at a time. The cursor takes no
// use of the columns and notes their length only once, so they must outlive it and keep their
// length while it is open.
struct DsRowCursor {
  std::vector<COL*> columns;
  int32_t length = 0;
  int32_t row = 1;  // the next row, 1-based
};

namespace {

DsRowCursor* Open(COL* const* columns, int32_t count, int* status) {
  int code = 0;
  if (!columns || count < 1) code = kDsInternal;
  for (int32_t i = 0; i < count && code == 0; ++i) {
    if (!columns[i]) code = kDsInternal;
    else if (columns[i]->type != 'F') code = kDsTypeMismatch;
    else if (columns[i]->length != columns[0]->length) code = kDsBadArgument;
  }
  DsRowCursor* cursor = nullptr;
  if (code == 0) {
    cursor = new (std::nothrow) DsRowCursor;
    try {
      // The pointers are copied, so the caller's array, or the parameter whose address
      // DsOpenRowCursor passes, is not needed after this.
      if (cursor) cursor->columns.assign(columns, columns + count);
    } catch (const std::bad_alloc&) {
      delete cursor;
      cursor = nullptr;
    }
    if (!cursor) code = kDsOutOfMemory;
  }
  if (status) *status = code;
  if (cursor) cursor->length = columns[0]->length;
  return cursor;
}

// Copies n rows from the position between the columns and the records.
template <bool kWrite>
int Transfer(DsRowCursor* cursor, int32_t n, float* records) {
  if (!cursor || !records) return kDsInternal;
  // The rows left, found by subtraction so that a large n cannot overflow: length 10 at row 8
  // leaves 3, and at row 11 none.
  if (n < 0 || n > cursor->length - (cursor->row - 1)) return kDsBadElement;
  const size_t stride = cursor->columns.size();
  const int32_t per = static_cast<int32_t>(DsCellsPerBlock('F'));
  const int32_t start = cursor->row - 1;  // 0-based
  int32_t done = 0;
  while (done < n) {
    const int32_t row0 = start + done;
    const int32_t block = row0 / per;
    const int32_t at = row0 % per;
    // A run ends at the block's edge or the last row wanted. If a block held 100 cells, 10 rows
    // from 0-based row 95 would go as 5 and 5.
    const int32_t run = std::min(per - at, n - done);
    for (size_t c = 0; c < stride; ++c) {
      COL* column = cursor->columns[c];
      // Records are interleaved: with 3 columns, column 1 of the third record is at records[7],
      // which is 1 + 2 * 3.
      float* record = records + size_t(done) * stride + c;
      if constexpr (kWrite) {
        auto* cells = static_cast<float*>(DsLockBlock(column, block));
        if (!cells) return kDsOutOfMemory;
        for (int32_t k = 0; k < run; ++k) cells[at + k] = record[size_t(k) * stride];
        DsUnlockBlock(column, block);
      } else {
        const auto* cells = static_cast<const float*>(DsLockBlockForReading(column, block));
        if (!cells) return kDsInternal;
        for (int32_t k = 0; k < run; ++k) record[size_t(k) * stride] = cells[at + k];
        DsUnlockBlock(column, block);
      }
    }
    done += run;
    if constexpr (kWrite) cursor->row += run;  // what was written stays written
  }
  // A read moves the position only when all n rows are in, so a failed one can be repeated from
  // the same row.
  if constexpr (!kWrite) cursor->row += n;
  return 0;
}

}  // namespace

DsRowCursor* DsOpenRowCursor(COL* vector, int* status) { return Open(&vector, 1, status); }

DsRowCursor* DsOpenListRowCursor(const ColumnList* list, int* status) {
  if (!list) {
    if (status) *status = kDsInternal;
    return nullptr;
  }
  return Open(list->columns, list->count, status);
}

int DsSetCursorRow(DsRowCursor* cursor, int32_t row) {
  if (!cursor) return kDsInternal;
  // One past the last row is allowed: it is where a cursor stands after the final row.
  if (row < 1 || row > cursor->length + 1) return kDsBadElement;
  cursor->row = row;
  return 0;
}

int32_t DsGetCursorRow(const DsRowCursor* cursor) { return cursor ? cursor->row : 0; }

int DsReadCursorRows(DsRowCursor* cursor, int32_t n, float* records) { return Transfer<false>(cursor, n, records); }

int DsWriteCursorRows(DsRowCursor* cursor, int32_t n, const float* records) {
  return Transfer<true>(cursor, n, const_cast<float*>(records));
}

void DsCloseRowCursor(DsRowCursor** cursor) {
  if (!cursor) return;
  delete *cursor;
  *cursor = nullptr;
}
