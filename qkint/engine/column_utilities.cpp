/*
 * Tests the values of whole columns, makes named columns, deletes listed ones, builds labels and
 * writes rows of mixed types through the data system's calls. The value tests share one walk that
 * locks a block at a time and stops at the first hit. Both deletions go through one routine that
 * sorts the caller's own list, so it comes back reordered. The float check uses the labels in its
 * messages.
 */
#include "engine/column_utilities.h"

#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "engine/context.h"
#include "engine/strings.h"
#include "engine/variables.h"
#include "qkutl.h"

namespace {

constexpr size_t kLabelLimit = 40;

bool IsNotFinite(float value) { return (UtlFloatBits(value) & 0x7F800000u) == 0x7F800000u; }

// 1 at the first value the test picks, 0 when none, -1 after 75.
template <class Test>
int AnyValue(const COL* column, Test test) {
  int32_t blocks = DsGetBlockCount(column);
  for (int32_t b = 0; b < blocks; ++b) {
    const auto* values = static_cast<const float*>(DsLockBlockForReading(column, b));
    if (!values) {
      UtlReportMessage(75, "", kUtlNoPosition, kUtlNoPosition);
      return -1;
    }
    int32_t n = DsGetBlockLength(column, b);
    // A hit ends the loop instead of returning at once, so that the block is unlocked first.
    bool found = false;
    for (int32_t i = 0; i < n && !found; ++i) found = test(values[i]);
    DsUnlockBlock(column, b);
    if (found) return 1;
  }
  return 0;
}

// The pairs in ascending column order (a heap sort, as the lists may be long).
void SortColumnPairs(ColumnRefList* list) {
  // Only the column number orders the pairs. Sheets may mix, since the order of removal matters
  // only within one sheet.
  auto less = [list](int a, int b) { return list->columns[a] < list->columns[b]; };
  auto swap = [list](int a, int b) {
    std::swap(list->columns[a], list->columns[b]);
    std::swap(list->sheets[a], list->sheets[b]);
  };
  auto sift = [&](int root, int end) {
    for (int child; (child = 2 * root + 1) < end; root = child) {
      if (child + 1 < end && less(child, child + 1)) ++child;
      if (!less(root, child)) return;
      swap(root, child);
    }
  };
  int n = list->count;
  for (int i = n / 2 - 1; i >= 0; --i) sift(i, n);
  for (int end = n - 1; end > 0; --end) {
    swap(0, end);
    sift(0, end);
  }
}

// Removes every listed column from the last to the first. A column listed
// twice goes once: removing it again would take the column that moved into
// its place.
template <class Remove>
void DropListed(ColumnRefList* list, Remove remove) {
  if (!list) return;
  SortColumnPairs(list);
  std::set<std::pair<int16_t, int16_t>> removed;
  // Going down keeps the remaining numbers valid: with columns 2 and 5 listed, removing 2 first
  // would shift 5 to 4.
  for (int i = list->count - 1; i >= 0; --i) {
    if (UtlPollUserBreak()) {
      UtlReportMessage(20273, "", kUtlNoPosition, kUtlNoPosition);
      return;
    }
    if (!removed.insert({list->sheets[i], list->columns[i]}).second) continue;
    remove(list->sheets[i], list->columns[i]);
  }
}

}  // namespace

const char* ColumnPartOfName(const char* text) {
  const char* backslash = std::strchr(text, '\\');
  return backslash ? backslash + 1 : text;
}

int NewNamedColumn(int32_t sheet, const char* name, char type, int* error) {
  int kind = 0;
  // The name is checked before the append, so a refused name adds no column. The error is written
  // only on failure.
  int status = CheckColumnNameText(name, &kind);
  if (status == 0 && kind == 1) status = 55;  // a pattern cannot name a new column
  int column = status == 0 ? DsAppendColumn(sheet, type) : -1;
  if (status == 0 && column < 0) status = column;
  if (status == 0) status = DsSetColumnName(sheet, column, name);
  if (status != 0) {
    *error = status;
    return -1;
  }
  return column;
}

int COLHasMissing(const COL* column) { return AnyValue(column, IsNotFinite); }

int COLAllPositive(const COL* column) {
  // The negated test also picks NaN, which compares false with everything. 0 counts as not
  // positive, and an empty column passes.
  int any = AnyValue(column, [](float value) { return !(value > 0.0f); });
  return any < 0 ? -1 : !any;
}

void DropColumnsInList(ColumnRefList* list) {
  DropListed(list, [](int16_t sheet, int16_t column) { DsDeleteColumn(sheet, column); });
}

void DropUnboundColumnsInList(ColumnRefList* list) {
  // No script variable holds a sheet's column by reference yet, so every
  // listed column goes.
  DropListed(list, [](int16_t sheet, int16_t column) { DsRemoveColumn(sheet, column); });
}

void JoinSheetAndColumnText(std::string* out, int32_t sheet, const char* text) {
  out->clear();
  if (!text || !*text) return;
  // A backslash after the first character means that the text already names its sheet: data\x is
  // kept whole and uncut.
  if (std::strchr(text + 1, '\\')) {
    out->assign(text);
    return;
  }
  char sheetName[kDsNameSize + 8] = "";
  if (DsSheetNameByNumber(sheet, sheetName) != 0) UtlReportMessage(kDsNoCurrentSheet, "");
  std::string joined = std::string(sheetName) + "\\" + text;
  *out = CutToCharacter(joined, kLabelLimit);
}

int GetColumnLabel(int32_t sheet, int32_t column, std::string* label) {
  char name[kDsNameSize];
  if (int status = DsGetColumnName(sheet, column, name)) {
    UtlReportMessage(status, "", kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
  std::string text = name[0] ? name : std::to_string(column);
  JoinSheetAndColumnText(label, sheet, text.c_str());
  return 1;
}

int WriteArrayToRow(int32_t sheet, int32_t row, int32_t count, const char* letters, const void* values) {
  // The values lie packed without padding: with the letters FS the float is at byte 0 and the text
  // at byte 4. They are copied out with memcpy because a float after a text may be unaligned.
  const auto* next = static_cast<const char*>(values);
  bool oneLetter = std::strlen(letters) == 1;
  for (int32_t c = 1; c <= count; ++c) {
    char letter = oneLetter ? letters[0] : letters[c - 1];
    int status = 177;
    // A place without a column gets one of the type written there.
    if (letter == 'F' || letter == 'S') status = DsColumnExists(sheet, c) ? 0 : DsCreateColumn(sheet, c, letter);
    if (status == 0 && letter == 'F') {
      float value;
      std::memcpy(&value, next, sizeof value);
      next += sizeof value;
      status = DsSetCellFloat(sheet, c, row, value);
    } else if (status == 0 && letter == 'S') {
      // The extra zero byte ends a text that fills its whole cell.
      char text[kDsTextCellSize + 1] = {};
      std::memcpy(text, next, kDsTextCellSize);
      next += kDsTextCellSize;
      status = DsSetCellString(sheet, c, row, text);
    }
    if (status != 0) {
      UtlReportMessage(status, "WriteArrayToRow");
      return 0;
    }
  }
  return 1;
}

int CheckFloatCOLs(const ColumnRefList* list) {
  int reported = 0;
  for (int i = 0; list && i < list->count; ++i) {
    char type = 0;
    // A column whose type cannot be read is reported like one of another type. The walk goes on
    // after a report, so each such column gets its own message; a null list gives 0.
    if (DsGetColumnType(list->sheets[i], list->columns[i], &type) == 0 && type == 'F') continue;
    std::string label;
    GetColumnLabel(list->sheets[i], list->columns[i], &label);
    UtlReportMessage(195, label, GetCurrentLine(), kUtlNoPosition);
    reported = 1;
  }
  return reported;
}

int16_t ShortFromFile(int16_t value) { return value; }
