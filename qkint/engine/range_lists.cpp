/*
 * Turns parsed row items into lists of row ranges, then counts, walks, inserts or deletes the rows
 * they name. A list holds three parallel arrays for sheet, first row and last row, with one count
 * and one capacity for all three. A range may run downwards, with first above last, so the code
 * that uses ranges handles both directions. Failures are reported here and reach the caller as
 * null or 0.
 */
#include "engine/range_lists.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/column_lists.h"
#include "engine/context.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

// The caller's pointer is replaced only on success. The byte size is computed from n as size_t, so
// n must not be negative.
template <class T>
bool ResizeArray(T** array, int32_t n) {
  void* block = *array;
  if (UtlReallocByRef(&block, static_cast<uint32_t>(size_t(n) * sizeof(T)))) return false;
  *array = static_cast<T*>(block);
  return true;
}

// A sheet has as many rows as its longest column.
int32_t SheetRowCount(int32_t sheet) {
  // A sheet whose last column cannot be read counts as having 0 rows, and columns that are not
  // there are skipped.
  int16_t last = 0;
  if (DsGetLastColumn(sheet, &last) != 0) return 0;
  int32_t rows = 0;
  for (int32_t c = 1; c <= last; ++c) {
    const COL* column = DsGetColumn(sheet, c);
    if (column && column->length > rows) rows = column->length;
  }
  return rows;
}

}  // namespace

ColRowRangeList* NewColRowRangeList(int32_t n) {
  int32_t capacity = n < 1 ? 2 : n;
  // The record has to start zeroed: ResizeArray reads the array pointers, and after a partial
  // failure FreeColRowRangeList is given whichever of them were made.
  auto* list = static_cast<ColRowRangeList*>(UtlAllocZeroed(sizeof(ColRowRangeList)));
  bool made = list && ResizeArray(&list->sheets, capacity) && ResizeArray(&list->firstRows, capacity) &&
              ResizeArray(&list->lastRows, capacity);
  if (!made) {
    FreeColRowRangeList(list);
    UtlReportMessage(20046, "", GetCurrentLine(), kUtlNoPosition);
    return nullptr;
  }
  list->capacity = capacity;
  return list;
}

void FreeColRowRangeList(ColRowRangeList* list) {
  if (!list) return;
  UtlFree(list->sheets);
  UtlFree(list->firstRows);
  UtlFree(list->lastRows);
  UtlFree(list);
}

int ResizeColRowRangeList(ColRowRangeList* list, int32_t n) {
  int32_t capacity = n <= 0 ? 1 : n;
  if (list->count > n) list->count = n > 0 ? n : 0;
  if (!ResizeArray(&list->sheets, capacity) || !ResizeArray(&list->firstRows, capacity) ||
      !ResizeArray(&list->lastRows, capacity)) {
    UtlReportMessage(20046, "", GetCurrentLine(), kUtlNoPosition);
    return 0;
  }
  // Set only after all three arrays were resized, so a failure while growing leaves the old,
  // smaller capacity in force.
  list->capacity = capacity;
  return 1;
}

int AddColRowRange(ColRowRangeList* list, int16_t sheet, int32_t first, int32_t last) {
  // Grows while one slot is still free: with capacity 10, adding the tenth range (count 9) first
  // resizes to 19.
  if (list->count >= list->capacity - 1 && !ResizeColRowRangeList(list, list->count + 10)) return 0;
  list->sheets[list->count] = sheet;
  list->firstRows[list->count] = first;
  list->lastRows[list->count] = last;
  ++list->count;
  return 1;
}

ColRowRangeList* MakeColRowRangeList(const COLLIST* items, int append, int existingRows) {
  if (!items || items->count == 0) {
    UtlReportMessage(228, "", GetCurrentLine(), GetCurrentColumn());
    return nullptr;
  }
  ColRowRangeList* list = NewColRowRangeList(10);
  if (!list) return nullptr;
  int32_t first = 0;
  int32_t last = 0;
  int message = 0;
  std::string kept;
  for (int32_t i = 0; i < items->count; ++i) {
    int16_t sheet = items->sheets[i];
    if (sheet < 0) {
      message = kDsNoCurrentSheet;
      break;
    }
    int32_t rows = SheetRowCount(sheet);
    int kind = items->kinds[i];
    // After the last item the lookahead gives a kind that ends no range, so a range start in final
    // position stays a single row.
    int nextKind = i + 1 < items->count ? items->kinds[i + 1] : int(kItemUnparsed);
    int32_t nextNumber = i + 1 < items->count ? items->numbers[i + 1] : -1;
    switch (kind) {
      case kItemNumber:
        first = last = items->numbers[i];
        break;
      case kItemNumberStart:
      case kItemEndRangeStart:
        // A range start takes its end with it; without one it is a single
        // row, and the next item is read for itself.
        first = last = kind == kItemNumberStart ? items->numbers[i] : rows;
        if (nextKind == kItemNumberEnd) last = nextNumber;
        else if (nextKind == kItemEndRangeEnd) last = rows;
        // The end was used up together with its start, so the loop must not meet it again as an
        // item of its own.
        if (nextKind == kItemNumberEnd || nextKind == kItemEndRangeEnd) ++i;
        break;
      case kItemEnd:
        first = last = existingRows ? rows + (append ? 1 : 0) : -1;
        break;
      case kItemAll:
        first = 1;
        last = rows;
        break;
      default:
        kept = items->texts[i] ? items->texts[i] : "";
        break;
    }
    // Without existingRows a first of -1 passes, because it stands for the end; with it, anything
    // below 1 becomes row 1.
    if (existingRows ? first <= 0 : first == 0 || first < -1) first = 1;
    if (!AddColRowRange(list, sheet, first, last)) {
      message = 20046;
      break;
    }
  }
  if (message != 0) {
    // A command must not act on part of the rows it was given.
    UtlReportMessage(message, kept, GetCurrentLine(), GetCurrentColumn());
    FreeColRowRangeList(list);
    return nullptr;
  }
  return list;
}

ColRowRangeList* ColRowRangeListFromCOLLIST(const COLLIST* list, int append) {
  return MakeColRowRangeList(list, append, 1);
}

int32_t CountRowsInRanges(const ColRowRangeList* list) {
  int64_t rows = 0;
  // The difference is taken in 64 bits so that extreme rows cannot overflow. Ranges 3 to 7 and 9
  // to 8 give 5 + 2 = 7 rows; the total is capped at INT32_MAX.
  for (int32_t i = 0; list && i < list->count; ++i) rows += std::llabs(int64_t{list->lastRows[i]} - list->firstRows[i]) + 1;
  return static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX));
}

// Ranges 3 to 5 and 9 to 8, walked forwards from row 3, give 4, 5, 9, 8 and then 0. Backwards from
// 8 they give 9, 5, 4, 3.
int NextRowInRanges(ColRowRangeList* list, int32_t* row, int16_t* sheet) {
  if (!list || list->current < 0 || list->current >= list->count) return 0;
  int32_t r = list->current;
  const bool backwards = list->backwards != 0;
  const int32_t end = backwards ? list->firstRows[r] : list->lastRows[r];
  // The end is found by equality alone, so *row must start within the current range.
  if (*row == end) {
    const int32_t final = backwards ? 0 : list->count - 1;
    if (r == final) return 0;
    r += backwards ? -1 : 1;
    list->current = r;
    *row = backwards ? list->lastRows[r] : list->firstRows[r];
  } else {
    const int32_t start = backwards ? list->lastRows[r] : list->firstRows[r];
    *row += start < end ? 1 : -1;
  }
  *sheet = list->sheets[r];
  return 1;
}

int InsertDeleteRowRanges(const ColRowRangeList* list, char mode) {
  struct Rows {
    int16_t sheet;
    int32_t low;
    int32_t high;
  };
  std::vector<Rows> ranges;
  for (int32_t i = 0; list && i < list->count; ++i) {
    const int32_t first = list->firstRows[i], last = list->lastRows[i];
    ranges.push_back({list->sheets[i], std::min(first, last), std::max(first, last)});
  }
  // Per sheet from the highest lower row down: a range done never moves the
  // rows of one still to do, whatever order the user named them in.
  std::stable_sort(ranges.begin(), ranges.end(), [](const Rows& a, const Rows& b) {
    return a.sheet != b.sheet ? a.sheet < b.sheet : a.low > b.low;
  });
  // Only deletion merges: inserting the same range twice inserts its rows twice.
  if (mode == 'D') {
    // Rows named twice are deleted once.
    std::vector<Rows> merged;
    for (const Rows& range : ranges) {
      // Low rows fall within a sheet, so this range starts no higher than the one before it and
      // joins it when it overlaps or touches. After 5 to 8, the range 3 to 4 qualifies (4 >= 5 -
      // 1) and makes 3 to 8.
      if (!merged.empty() && merged.back().sheet == range.sheet && range.high >= merged.back().low - 1) {
        merged.back().low = range.low;
        // The maximum is needed because a range that starts lower can also reach further: 2 to 20
        // after 5 to 8 must end at 20.
        merged.back().high = std::max(merged.back().high, range.high);
      } else {
        merged.push_back(range);
      }
    }
    ranges.swap(merged);
  }
  for (const Rows& range : ranges) {
    if (UtlPollUserBreak()) {
      UtlReportMessage(20273, "", GetCurrentLine(), kUtlNoPosition);
      return 0;
    }
    const int64_t rows = int64_t{range.high} - range.low + 1;
    // Capping at INT32_MAX also keeps -k within 32 bits.
    const int32_t k = static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX));
    const int code = DsInsertDeleteRows(range.sheet, range.low, mode == 'D' ? -k : k);
    if (code < 0) {
      UtlReportMessage(code, "", GetCurrentLine(), kUtlNoPosition);
      return 0;
    }
  }
  return 1;
}
