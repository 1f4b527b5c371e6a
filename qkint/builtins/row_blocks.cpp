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

// Writes the rows into every column of the list with one count for all; the
// caller's first and last get the last column's results. With growing, a
// column that ends before the higher of first and last is lengthened first.
int WriteColumns(const uint32_t* buffer, const ColumnList* list, const int32_t* bases, int32_t stride,
                 int32_t count, int32_t* first, int32_t* last, bool growing) {
  auto* words = const_cast<uint32_t*>(buffer);  // read only: direction 1 writes the columns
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
  if (!column || *first < 1 || *last < 1 || *count < 0) return kBadArguments;
  if (direction != kCopyToColumn && direction != kCopyFromColumn) return kBadArguments;
  const uint32_t size = DsElementSize(column->type);
  if (size == 0) return kBadArguments;
  const int32_t length = column->length;
  if (*first > length) {
    *first = *last = length;
    return 0;
  }
  *last = std::min(*last, length);

  // The rows handled, low..high; the buffer holds them from the first row on.
  const int32_t asked = *count;
  const bool descending = *last < *first;
  const int32_t span = (descending ? *first - *last : *last - *first) + 1;
  int32_t low, high;
  if (!descending) {
    if (span > asked) *last = *first + asked - 1;
    low = *first;
    high = *last;
  } else if (span > asked) {
    // At most count rows: the first row and those below it.
    high = *first;
    low = *first - asked + 1;
  } else {
    low = *last;
    high = *first;
  }
  const int32_t handled = high - low + 1;
  if (handled < asked) *count = handled;

  const bool toColumn = direction == kCopyToColumn;
  const bool text = column->type == 'S';
  if (handled > 0) {
    int32_t lowBlock, lowPos, highBlock, highPos, per;
    if (DsRowToBlock(low, size, &lowBlock, &lowPos, &per) != 0 ||
        DsRowToBlock(high, size, &highBlock, &highPos, &per) != 0)
      return kBadArguments;
    // The buffer word of row low, and its step toward higher rows.
    const ptrdiff_t step = descending ? -ptrdiff_t{stride} : ptrdiff_t{stride};
    uint32_t* words = buffer + base + (descending ? ptrdiff_t{handled - 1} * stride : 0);
    for (int32_t b = lowBlock; b <= highBlock; ++b) {
      auto* cells = static_cast<unsigned char*>(
          toColumn ? DsLockBlock(column, b) : const_cast<void*>(DsLockBlockForReading(column, b)));
      if (!cells) {
        DsUnlockBlock(column, b);
        return ReportCorrupted();
      }
      const int32_t from = b == lowBlock ? lowPos : 0;
      const int32_t to = b == highBlock ? highPos : per - 1;
      CopyCells(cells, from, to, words, step, text, toColumn);
      DsUnlockBlock(column, b);
      words += ptrdiff_t{to - from + 1} * step;
    }
  }
  if (!toColumn && handled < asked)
    FillMissing(buffer + base + ptrdiff_t{handled} * stride, stride, asked - handled, column->type);

  *first = descending ? low - 1 : high + 1;
  *last = high;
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
