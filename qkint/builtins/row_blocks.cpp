#include "builtins/row_blocks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/context.h"
#include "engine/strings.h"
#include "numerics/element_loop.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

constexpr int kBadArguments = 75;
constexpr uint32_t kMissingLong = 0x80000001u;

ElementLoopState& S = g_elementLoop;

// A text cell into another: at most 31 bytes, cut on a character boundary
// (a cell without a NUL stops there too), NULs after the text.
void CopyTextCell(char* to, const char* from) {
  const size_t length = CutLength(std::string_view(from, strnlen(from, kTextCellSize)), kTextCellSize - 1);
  std::memcpy(to, from, length);
  std::memset(to + length, 0, kTextCellSize - length);
}

int ReportCorrupted() {
  UtlReportMessage(kDsInternal, "data corrupted", GetCurrentLine(), kUtlNoPosition);
  return -1;
}

// Copies the cells of one block, from its position `from` to `to`, to or
// from the buffer, whose word pointer steps by `step` words a row.
void CopyCells(unsigned char* cells, int32_t from, int32_t to, uint32_t* words, ptrdiff_t step, bool text,
               bool toColumn) {
  if (text) {
    char* cell = reinterpret_cast<char*>(cells) + size_t(from) * kDsTextCellSize;
    for (int32_t k = from; k <= to; ++k, cell += kDsTextCellSize, words += step) {
      char* slot = reinterpret_cast<char*>(words);
      if (toColumn) CopyTextCell(cell, slot);
      else CopyTextCell(slot, cell);
    }
    return;
  }
  uint32_t* cell = reinterpret_cast<uint32_t*>(cells) + from;
  const int32_t n = to - from + 1;
  if (toColumn) {
    for (int32_t k = 0; k < n; ++k, words += step) cell[k] = *words;
  } else {
    for (int32_t k = 0; k < n; ++k, words += step) *words = cell[k];
  }
}

// The missing value of the column's type in the buffer's slots.
void FillMissing(uint32_t* words, int32_t stride, int32_t slots, char type) {
  for (int32_t k = 0; k < slots; ++k, words += stride) {
    if (type == 'S') std::memset(words, 0, kDsTextCellSize);
    else *words = type == 'L' ? kMissingLong : kUtlMissingBits;
  }
}

// What one column's copy does: the rows low..high it handles and what the
// caller's count, first and last become.
struct RowPlan {
  int32_t asked = 0, handled = 0;  // asked: the slots a read fills
  int32_t low = 0, high = 0;
  bool descending = false;
  int32_t lowBlock = 0, lowPos = 0, highBlock = -1, highPos = 0, per = 1;
  int32_t count = 0, first = 0, last = 0;  // the results
  int32_t From(int32_t block) const { return block == lowBlock ? lowPos : 0; }
  int32_t To(int32_t block) const { return block == highBlock ? highPos : per - 1; }
  void Give(int32_t* countOut, int32_t* firstOut, int32_t* lastOut) const {
    *countOut = count;
    *firstOut = first;
    *lastOut = last;
  }
};

int PlanRows(const COL* column, int32_t count, int32_t first, int32_t last, RowPlan* plan) {
  if (!column || first < 1 || last < 1 || count < 0) return kBadArguments;
  const uint32_t size = DsElementSize(column->type);
  if (size == 0) return kBadArguments;
  const int32_t length = column->length;
  *plan = RowPlan{};
  plan->count = count;
  if (first > length) {
    // Nothing to copy or fill, and the count stays.
    plan->first = plan->last = length;
    return 0;
  }
  plan->asked = count;
  last = std::min(last, length);
  plan->descending = last < first;
  const int32_t span = (plan->descending ? first - last : last - first) + 1;
  if (!plan->descending) {
    plan->low = first;
    plan->high = span > count ? first + count - 1 : last;
  } else if (span > count) {
    // At most count rows: the first row and those below it.
    plan->high = first;
    plan->low = first - count + 1;
  } else {
    plan->low = last;
    plan->high = first;
  }
  plan->handled = plan->high - plan->low + 1;
  if (plan->handled < count) plan->count = plan->handled;
  plan->first = plan->descending ? plan->low - 1 : plan->high + 1;
  plan->last = plan->high;
  if (plan->handled > 0 && (DsRowToBlock(plan->low, size, &plan->lowBlock, &plan->lowPos, &plan->per) != 0 ||
                            DsRowToBlock(plan->high, size, &plan->highBlock, &plan->highPos, &plan->per) != 0))
    return kBadArguments;
  return 0;
}

unsigned char* LockCells(COL* column, int32_t block, bool forWriting) {
  void* cells = forWriting ? DsLockBlock(column, block) : const_cast<void*>(DsLockBlockForReading(column, block));
  if (!cells) DsUnlockBlock(column, block);
  return static_cast<unsigned char*>(cells);
}

// ---------------------------------------------------------------- whole rows
// When the buffer holds whole rows of the list's columns (bases b, b + 1, ...,
// stride the column count) and the columns are word columns of one length,
// every column's copy handles the same rows: they go block by block across
// all the columns, one buffer row after another.

constexpr int32_t kMostRowColumns = 64;

bool HoldsWholeRows(const ColumnList* list, const int32_t* bases, int32_t stride) {
  const int32_t m = list ? list->count : 0;
  if (m < 2 || m > kMostRowColumns || stride != m) return false;
  for (int32_t c = 0; c < m; ++c) {
    const COL* column = list->columns[c];
    if (!column || DsElementSize(column->type) != 4 || column->length != list->columns[0]->length ||
        bases[c] != bases[0] + c)
      return false;
  }
  return true;
}

template <int M>
void RowsToBuffer(uint32_t* words, uint32_t* const* cells, int32_t from, int32_t n) {
  for (int32_t k = 0; k < n; ++k)
    for (int c = 0; c < M; ++c) words[size_t(k) * M + c] = cells[c][from + k];
}

template <int M>
void RowsFromBuffer(const uint32_t* words, uint32_t* const* cells, int32_t from, int32_t n) {
  for (int32_t k = 0; k < n; ++k)
    for (int c = 0; c < M; ++c) cells[c][from + k] = words[size_t(k) * M + c];
}

void RowsAcross(uint32_t* words, uint32_t* const* cells, int32_t m, int32_t from, int32_t n, bool toColumn) {
  switch (toColumn ? -m : m) {
    case 2: return RowsToBuffer<2>(words, cells, from, n);
    case 3: return RowsToBuffer<3>(words, cells, from, n);
    case 4: return RowsToBuffer<4>(words, cells, from, n);
    case -2: return RowsFromBuffer<2>(words, cells, from, n);
    case -3: return RowsFromBuffer<3>(words, cells, from, n);
    case -4: return RowsFromBuffer<4>(words, cells, from, n);
    default: break;
  }
  for (int32_t k = 0; k < n; ++k, words += m)
    for (int32_t c = 0; c < m; ++c) {
      if (toColumn) cells[c][from + k] = words[c];
      else words[c] = cells[c][from + k];
    }
}

// The whole-row copy of every column of the list; a descending range gives
// 1 and leaves everything to the column-by-column copy. A block that cannot
// be locked ends it as that copy would end: the columns before it have that
// block done too, and the report is the copy's and the caller's.
int CopyWholeRows(uint32_t* buffer, const ColumnList* list, int32_t base, int32_t* count, int32_t* first,
                  int32_t* last, int direction) {
  RowPlan plan;
  if (PlanRows(list->columns[0], *count, *first, *last, &plan) != 0 || plan.descending) return 1;
  const int32_t m = list->count;
  const bool toColumn = direction == kCopyToColumn;
  uint32_t* cells[kMostRowColumns];
  uint32_t* words = buffer + base;
  for (int32_t b = plan.lowBlock; plan.handled > 0 && b <= plan.highBlock; ++b) {
    const int32_t from = plan.From(b), n = plan.To(b) - from + 1;
    for (int32_t c = 0; c < m; ++c) {
      cells[c] = reinterpret_cast<uint32_t*>(LockCells(list->columns[c], b, toColumn));
      if (cells[c]) continue;
      for (int32_t done = 0; done < c; ++done)
        CopyCells(reinterpret_cast<unsigned char*>(cells[done]), from, from + n - 1, words + done, m, false, toColumn);
      ReportCorrupted();
      return ReportCorrupted();
    }
    RowsAcross(words, cells, m, from, n, toColumn);
    for (int32_t c = 0; c < m; ++c) DsUnlockBlock(list->columns[c], b);
    words += ptrdiff_t{n} * m;
  }
  if (!toColumn && plan.handled < plan.asked)
    for (int32_t c = 0; c < m; ++c)
      FillMissing(buffer + base + c + ptrdiff_t{plan.handled} * m, m, plan.asked - plan.handled, list->columns[c]->type);
  plan.Give(count, first, last);
  return 0;
}

// Writes the rows into every column of the list with one count for all; the
// caller's first and last get the last column's results. With growing, a
// column that ends before the higher of first and last is lengthened first.
int WriteColumns(const uint32_t* buffer, const ColumnList* list, const int32_t* bases, int32_t stride,
                 int32_t count, int32_t* first, int32_t* last, bool growing) {
  auto* words = const_cast<uint32_t*>(buffer);  // read only: direction 1 writes the columns
  if (!growing && HoldsWholeRows(list, bases, stride)) {
    const int result = CopyWholeRows(words, list, bases[0], &count, first, last, kCopyToColumn);
    if (result != 1) return result;
  }
  int32_t columnFirst = *first, columnLast = *last;
  for (int32_t i = 0; list && i < list->count; ++i) {
    columnFirst = *first;
    columnLast = *last;
    COL* column = list->columns[i];
    const int32_t row = std::max(columnFirst, columnLast);
    if (growing && column && row > column->length && DsSetColumnLength(column, row, 1) != 0) return -1;
    if (CopyCOLRowsStrided(words, column, bases[i], stride, &count, &columnFirst, &columnLast, kCopyToColumn) != 0)
      return ReportCorrupted();
  }
  *first = columnFirst;
  *last = columnLast;
  return 0;
}

// WriteArrayToCol's and ReadCOLToArray's walk: the array's cursor and the
// direction, beside the element-loop state.
const unsigned char* g_arrayFrom = nullptr;
unsigned char* g_arrayTo = nullptr;

void FloatsFromArray() {
  const size_t bytes = size_t(S.valuesInBlock) * 4;
  std::memcpy(S.sourceBlock, g_arrayFrom, bytes);
  g_arrayFrom += bytes;
}

void TextsFromArray() {
  char(*cells)[kTextCellSize] = TextCells(S.sourceBlock);
  for (int32_t k = 0; k < S.valuesInBlock; ++k, g_arrayFrom += kDsTextCellSize)
    CopyTextCell(cells[k], reinterpret_cast<const char*>(g_arrayFrom));
}

void FloatsToArray() {
  const size_t bytes = size_t(S.valuesInBlock) * 4;
  std::memcpy(g_arrayTo, S.sourceBlock, bytes);
  g_arrayTo += bytes;
}

void TextsToArray() {
  char(*cells)[kTextCellSize] = TextCells(S.sourceBlock);
  for (int32_t k = 0; k < S.valuesInBlock; ++k, g_arrayTo += kDsTextCellSize)
    CopyTextCell(reinterpret_cast<char*>(g_arrayTo), cells[k]);
}

}  // namespace

int CopyCOLRowsStrided(uint32_t* buffer, COL* column, int32_t base, int32_t stride, int32_t* count,
                       int32_t* first, int32_t* last, int direction) {
  if (direction != kCopyToColumn && direction != kCopyFromColumn) return kBadArguments;
  RowPlan plan;
  if (int code = PlanRows(column, *count, *first, *last, &plan)) return code;
  if (plan.handled > 0) {
    const bool toColumn = direction == kCopyToColumn;
    const bool text = column->type == 'S';
    // The buffer word of row low, and its step toward higher rows.
    const ptrdiff_t step = plan.descending ? -ptrdiff_t{stride} : ptrdiff_t{stride};
    uint32_t* words = buffer + base + (plan.descending ? ptrdiff_t{plan.handled - 1} * stride : 0);
    for (int32_t b = plan.lowBlock; b <= plan.highBlock; ++b) {
      unsigned char* cells = LockCells(column, b, toColumn);
      if (!cells) return ReportCorrupted();
      const int32_t from = plan.From(b), to = plan.To(b);
      CopyCells(cells, from, to, words, step, text, toColumn);
      DsUnlockBlock(column, b);
      words += ptrdiff_t{to - from + 1} * step;
    }
  }
  if (direction == kCopyFromColumn && plan.handled < plan.asked)
    FillMissing(buffer + base + ptrdiff_t{plan.handled} * stride, stride, plan.asked - plan.handled, column->type);
  plan.Give(count, first, last);
  return 0;
}

int WriteBlockToCOLs(const uint32_t* buffer, const ColumnList* list, const int32_t* bases, int32_t stride,
                     int32_t count, int32_t* first, int32_t* last) {
  return WriteColumns(buffer, list, bases, stride, count, first, last, false);
}

int WriteBlockToCOLsGrowing(const uint32_t* buffer, const ColumnList* list, const int32_t* bases, int32_t stride,
                            int32_t count, int32_t* first, int32_t* last) {
  return WriteColumns(buffer, list, bases, stride, count, first, last, true);
}

int ReadBlockFromCOLs(uint32_t* buffer, const ColumnList* list, const int32_t* bases, int32_t stride,
                      int32_t* count, int32_t* first, int32_t* last) {
  if (HoldsWholeRows(list, bases, stride)) {
    const int result = CopyWholeRows(buffer, list, bases[0], count, first, last, kCopyFromColumn);
    if (result != 1) return result;
  }
  int32_t lastCount = *count, lastFirst = *first, lastLast = *last;
  for (int32_t i = 0; list && i < list->count; ++i) {
    lastCount = *count;
    lastFirst = *first;
    lastLast = *last;
    if (CopyCOLRowsStrided(buffer, list->columns[i], bases[i], stride, &lastCount, &lastFirst, &lastLast,
                           kCopyFromColumn) != 0)
      return ReportCorrupted();
  }
  *count = lastCount;
  *first = lastFirst;
  *last = lastLast;
  return 0;
}

int WriteArrayToCol(int16_t sheet, int16_t* column, int32_t n, const void* values, char type) {
  int code = 0;
  COL* made = nullptr;
  if (!DsSheetExists(sheet)) {
    code = kDsNoCurrentSheet;
  } else {
    if (*column <= 0) {
      int16_t lastColumn = 0;
      if (DsGetLastColumn(sheet, &lastColumn) != 0) lastColumn = 0;
      *column = static_cast<int16_t>(lastColumn + 1);
    }
    made = DsNewColumn(n, type);
    if (!made) code = 20046;
  }
  if (code == 0) {
    g_arrayFrom = static_cast<const unsigned char*>(values);
    S.source = made;
    bool filled = true;
    if (type == 'F' || type == 'L') filled = ForEachBlockOfSourceCOL(FloatsFromArray, true);
    else if (type == 'S') filled = ForEachBlockOfSourceCOL(TextsFromArray, true);
    if (!filled) {
      // The walk has reported why it stopped.
      DsFreeColumn(&made);
      return 0;
    }
    code = DsReplaceColumn(sheet, *column, made);
    if (code == 0) return 1;
  }
  UtlReportMessage(code, "WriteArrayToCol", GetCurrentLine(), kUtlNoPosition);
  DsFreeColumn(&made);
  return 0;
}

int ReadCOLToArray(const COL* column, char type, void* array) {
  const uint32_t size = DsElementSize(type);
  if (!column || size == 0 || size != DsElementSize(column->type)) return 0;
  g_arrayTo = static_cast<unsigned char*>(array);
  S.source = const_cast<COL*>(column);
  return ForEachBlockOfSourceCOL(type == 'S' ? TextsToArray : FloatsToArray) ? 1 : 0;
}
