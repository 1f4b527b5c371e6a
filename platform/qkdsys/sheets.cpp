// Data sets, data sheets and the columns they hold.
#include <cmath>
#include <cstring>

#include "dsys_internal.h"
#include "qkutl.h"

namespace {

// The largest value of int16_t, the type in which sheet numbers are handed back to callers.
constexpr int32_t kLastSheet = 32767;

// One range of sheet numbers and the position within it. The ranges of the two sets don't overlap,
// so a sheet number alone identifies a sheet across both.
struct DataSetState {
  int32_t first;
  int32_t last;
  int32_t lastIssued;  // numbers are handed out in turn, so a removed sheet's number comes back late
  int32_t current;     // 0: none
};

// Indexed directly by sheet number; null marks a free number and entry 0 stays unused. A sheet in
// this table is owned by it until DsRemoveDataSheet takes it out.
DsSheet* g_sheets[kLastSheet + 1];
DataSetState g_sets[3] = {{}, {1, kDsFirstSecondSheet - 1, 0, 0}, {kDsFirstSecondSheet, kLastSheet, 0, 0}};
int g_initCount = 0;
DsCallback g_callback = nullptr;

// Searches upwards from the number after the last issued one and wraps at the end of the range.
// With a range of 1 to 10 and lastIssued 10, start is 11, and (11 - 1 + 0) % 10 leads back to 1.
// Returns 0 when every number is taken, which can't be mistaken for a sheet.
int32_t NewSheetNumber(const DataSetState& set) {
  int32_t span = set.last - set.first + 1;
  int32_t start = set.lastIssued < set.first ? set.first : set.lastIssued + 1;
  for (int32_t k = 0; k < span; ++k) {
    int32_t n = set.first + (start - set.first + k) % span;
    if (!g_sheets[n]) return n;
  }
  return 0;
}

// Column numbers count from 1, array positions from 0. The slot is returned even if no column
// exists in it, so callers that need a column must test exists as well.
DsColumnEntry* SlotOf(DsSheet* sheet, int32_t column) {
  return column >= 1 && column <= sheet->count ? &sheet->columns[column - 1] : nullptr;
}

// Gives up the slot's use of its values before the reset wipes the pointer. The slot itself stays,
// so the columns after it keep their numbers.
void EmptySlot(DsColumnEntry* slot) {
  DsReleaseObject(&slot->values);
  *slot = DsColumnEntry{};
}

int32_t LastExisting(const DsSheet* sheet) {
  for (int32_t c = sheet->count; c >= 1; --c)
    if (sheet->columns[c - 1].exists) return c;
  return 0;
}

// Overwrites the slot without releasing anything, so it must not hold values; both callers pass
// slots where no column exists. The values stay null until CellForWriting makes them at the first
// write.
void MakeExisting(const DsSheet* sheet, DsColumnEntry* slot, char type) {
  *slot = DsColumnEntry{};
  slot->exists = true;
  slot->type = type;
  DsGiveDefaultFormat(sheet, slot);
}

// The writable cell of a sheet's column, lengthening the column when the row
// lies beyond its end.
int CellForWriting(int32_t sheet, int32_t column, int32_t row, char type, unsigned char** cell) {
  int code = 0;
  DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  if (!slot) return code;
  if (slot->type != type) return kDsTypeMismatch;
  if (row < 1) return kDsBadRow;
  // A column just created has no values yet, so an empty one is made here and lengthened below
  // like any other.
  if (!slot->values && !(slot->values = DsMakeColumn(0, type, 0))) return kDsOutOfMemory;
  if (slot->values->useCount > 1) {
    // Others keep the values they hold; the sheet writes its own copy.
    COL* copy = DsCopyColumn(slot->values);
    if (!copy) return kDsOutOfMemory;
    // Plain counting is enough, since the test above showed at least one other use that keeps the
    // old values alive.
    --slot->values->useCount;
    slot->values = copy;
  }
  COL* values = slot->values;
  // Must come after the copy, or the other holders would see their column grow. Writing row 10 of
  // a column of length 3 lengthens it to 10, and the rows in between get the type's fill value.
  if (row > values->length && DsResizeColumn(values, row, DsVectorFill(type)) != 0) return kDsOutOfMemory;
  *cell = DsWritableCell(values, row - 1);
  return *cell ? 0 : kDsOutOfMemory;
}

}  // namespace

// ---------------------------------------------------------------- lifetime

int DsInit() {
  // Calls are counted, and the matching last DsExit does the clean-up.
  ++g_initCount;
  return 0;
}

// Does nothing while other users remain, or when DsInit hasn't been called.
void DsExit() {
  if (g_initCount == 0 || --g_initCount > 0) return;
  // Tries every number; the code returned for a free one is of no interest.
  for (int32_t n = 1; n <= kLastSheet; ++n) DsRemoveDataSheet(n, 0);
  // With lastIssued back at 0, NewSheetNumber starts again at the first number of each range.
  for (DataSetState& set : g_sets) set.lastIssued = set.current = 0;
  DsFreeKeptBlocks();
  g_callback = nullptr;
  DsSetNameCompare(nullptr);
}

DsCallback DsSetCallback(DsCallback callback) {
  DsCallback previous = g_callback;
  g_callback = callback;
  return previous;
}

// ---------------------------------------------------------------- data sets

bool DsIsDataSet(uint16_t dataSet) { return dataSet == kDsMainSet || dataSet == kDsSecondSet; }

// Nothing is created: both data sets exist from the start, and this just translates a kind into
// the set's number.
int DsOpenDataSet(int kind, uint16_t* dataSet) {
  if (!dataSet || (kind != kDsMainKind && kind != kDsSecondKind)) return kDsInternal;
  *dataSet = kind == kDsMainKind ? kDsMainSet : kDsSecondSet;
  return 0;
}

// Checks the number and nothing else; the sheets stay until they are removed or the last DsExit
// runs.
int DsCloseDataSet(uint16_t dataSet) { return DsIsDataSet(dataSet) ? 0 : kDsInternal; }

// ---------------------------------------------------------------- sheets

DsColumnEntry* DsExistingSlot(int32_t sheet, int32_t column, int* code) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) {
    *code = kDsNoSuchSheet;
    return nullptr;
  }
  DsColumnEntry* slot = SlotOf(found, column);
  if (!slot || !slot->exists) {
    *code = kDsNoSuchColumn;
    return nullptr;
  }
  *code = 0;
  return slot;
}

DsSheet* DsFindSheet(int32_t number) { return number >= 1 && number <= kLastSheet ? g_sheets[number] : nullptr; }

// The sheet is in no table and has no number yet. Its caller owns it and must pass it to
// DsAttachSheet, DsReplaceSheetContents or DsFreeDetachedSheet. Zeroed memory gives it an empty
// name and no columns.
DsSheet* DsNewDetachedSheet() {
  auto* sheet = static_cast<DsSheet*>(UtlAllocZeroed(sizeof(DsSheet)));
  if (sheet) {
    sheet->currentColumn = 1;
    sheet->currentRow = 1;
    DsGetDefaultFormat('F', &sheet->floatDefault, nullptr);
    DsGetDefaultFormat('S', &sheet->textDefault, nullptr);
  }
  return sheet;
}

// Doesn't touch g_sheets, so a sheet that was attached must be taken out of the table first, as
// DsRemoveDataSheet does.
void DsFreeDetachedSheet(DsSheet* sheet) {
  if (!sheet) return;
  for (int32_t c = 0; c < sheet->count; ++c) DsReleaseObject(&sheet->columns[c].values);
  UtlFree(sheet->columns);
  DsForgetNameIndex(sheet);
  UtlFree(sheet);
}

// Sets the number of slots, releasing the values of those cut off. New slots hold no column. If
// memory runs out, the sheet is unchanged.
int DsSetSlotCount(DsSheet* sheet, int32_t count) {
  if (count < 0) return kDsBadArgument;
  if (count > kDsMaxColumns) return kDsTooManyColumns;
  if (count > sheet->capacity) {
    // Doubles so that adding columns one by one doesn't reallocate each time: capacity 8 and count
    // 9 give 16, while count 40 gives 40. The line below caps the result at kDsMaxColumns, which
    // count has already been checked against.
    int32_t capacity = sheet->capacity * 2 > count ? sheet->capacity * 2 : count;
    if (capacity > kDsMaxColumns) capacity = kDsMaxColumns;
    auto* grown = static_cast<DsColumnEntry*>(
        UtlRealloc(sheet->columns, static_cast<uint32_t>(capacity) * sizeof(DsColumnEntry)));
    if (!grown) return kDsOutOfMemory;
    sheet->columns = grown;
    sheet->capacity = capacity;
  }
  // Memory added by the reallocation has no defined content, and this gives the new slots their
  // empty state. Both loops need the old count, so it is updated after them.
  for (int32_t c = sheet->count; c < count; ++c) sheet->columns[c] = DsColumnEntry{};
  for (int32_t c = count; c < sheet->count; ++c) EmptySlot(&sheet->columns[c]);
  sheet->count = count;
  return 0;
}

// Indexes g_sets unchecked, so callers must pass a valid data set. Unnamed sheets don't match, and
// of several sheets with the name, the lowest number wins.
DsSheet* DsFindSheetNamed(uint16_t dataSet, const char* name) {
  const DataSetState& set = g_sets[dataSet];
  for (int32_t n = set.first; n <= set.last; ++n) {
    DsSheet* sheet = g_sheets[n];
    if (sheet && sheet->name[0] && DsCompareNames(sheet->name, name) == 0) return sheet;
  }
  return nullptr;
}

// Hands the sheet over to the table and makes it the current one of its set. On failure nothing
// has changed and the caller still owns the sheet.
int DsAttachSheet(DsSheet* sheet, uint16_t dataSet, int16_t* number) {
  DataSetState& set = g_sets[dataSet];
  int32_t n = NewSheetNumber(set);
  if (n == 0) return kDsNoFreeSheetNumber;
  sheet->number = static_cast<int16_t>(n);
  sheet->dataSet = dataSet;
  g_sheets[n] = sheet;
  set.lastIssued = set.current = n;
  *number = static_cast<int16_t>(n);
  return 0;
}

// Moves the name and columns of a detached sheet into an existing one, which keeps its number, so
// numbers held by callers stay valid. The source is used up.
void DsReplaceSheetContents(DsSheet* target, DsSheet* source) {
  for (int32_t c = 0; c < target->count; ++c) DsReleaseObject(&target->columns[c].values);
  UtlFree(target->columns);
  std::memcpy(target->name, source->name, sizeof target->name);
  target->columns = source->columns;
  target->count = source->count;
  target->capacity = source->capacity;
  DsForgetNameIndex(target);
  DsForgetNameIndex(source);
  // Frees just the structure; the column array and its values now belong to the target and must
  // not be released here.
  UtlFree(source);
  g_sets[target->dataSet].current = target->number;
}

// A data set of 0 asks for the checks on the name alone, without the search for a sheet that
// already has it.
int DsCheckSheetName(const char* name, uint16_t dataSet) {
  if (dataSet != 0 && !DsIsDataSet(dataSet)) return kDsInternal;
  if (!name || !*name) return kDsBadSheetName;
  if (std::strlen(name) >= kDsNameSize) return kDsSheetNameTooLong;
  // The second data set's sheets are found by number, and a scope's local
  // sheet has the same name in every call, so only the main set is unique.
  if (dataSet == kDsMainSet && DsFindSheetNamed(dataSet, name)) return kDsSheetNameInUse;
  return 0;
}

int DsNewDataSheet(uint16_t dataSet, const char* name, int16_t* sheet, int32_t /*reserved*/) {
  if (!DsIsDataSet(dataSet) || !sheet) return kDsInternal;
  // A null or empty name is accepted and gives an unnamed sheet, although DsCheckSheetName would
  // refuse it.
  bool named = name && *name;
  if (named) {
    if (int code = DsCheckSheetName(name, dataSet)) return code;
  }
  DsSheet* made = DsFaultDue(DsFault::kNewDataSheet) ? nullptr : DsNewDetachedSheet();
  if (!made) return kDsOutOfMemory;
  if (named) std::strcpy(made->name, name);
  if (int code = DsAttachSheet(made, dataSet, sheet)) {
    DsFreeDetachedSheet(made);
    return code;
  }
  return 0;
}

// Clears the table entry and the current number before freeing, so neither can lead to the freed
// sheet.
int DsRemoveDataSheet(int32_t sheet, int /*mode*/) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  g_sheets[sheet] = nullptr;
  DataSetState& set = g_sets[found->dataSet];
  if (set.current == sheet) set.current = 0;
  DsFreeDetachedSheet(found);
  return 0;
}

int DsGetCurrentDataSheet(uint16_t dataSet, int16_t* sheet, int /*flag*/) {
  if (!DsIsDataSet(dataSet) || !sheet) return kDsInternal;
  DataSetState& set = g_sets[dataSet];
  // When the current sheet is gone, the lowest-numbered one left in the set takes its place and is
  // remembered: with sheets 3 and 7 left, that is 3.
  if (set.current == 0 || !g_sheets[set.current]) {
    set.current = 0;
    for (int32_t n = set.first; n <= set.last && set.current == 0; ++n)
      if (g_sheets[n]) set.current = n;
  }
  if (set.current == 0) return kDsNoCurrentSheet;
  *sheet = static_cast<int16_t>(set.current);
  return 0;
}

int DsSheetExists(int32_t sheet) { return DsFindSheet(sheet) != nullptr; }

int DsSheetNameByNumber(int32_t sheet, char* name) {
  if (!name) return kDsInternal;
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  // The caller's buffer must have room for kDsNameSize bytes, terminator included.
  std::strcpy(name, found->name);
  return 0;
}

int DsRenameSheet(int32_t sheet, const char* name, int /*mode*/) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  // Passes 0 because the search for a clash has to leave out the sheet being renamed, which is
  // done below.
  if (int code = DsCheckSheetName(name, 0)) return code;
  // Its own name in other letters is no clash.
  DsSheet* holder = found->dataSet == kDsMainSet ? DsFindSheetNamed(kDsMainSet, name) : nullptr;
  if (holder && holder != found) return kDsSheetNameInUse;
  std::strcpy(found->name, name);
  return 0;
}

int32_t DsFindSheetByName(uint16_t dataSet, const char* name) {
  if (!DsIsDataSet(dataSet) || !name || !*name) return kDsNoSuchSheet;
  DsSheet* found = DsFindSheetNamed(dataSet, name);
  return found ? found->number : kDsNoSuchSheet;
}

// Visits the sheets in rising order of number and hands back the first non-zero result of the
// callback, stopping there. The table is read afresh at each step, so the callback may remove
// sheets.
int DsForEachSheet(uint16_t dataSet, DsSheetCallback callback, void* data) {
  if (!DsIsDataSet(dataSet) || !callback) return kDsInternal;
  const DataSetState& set = g_sets[dataSet];
  for (int32_t n = set.first; n <= set.last; ++n) {
    if (!g_sheets[n]) continue;
    if (int result = callback(n, data)) return result;
  }
  return 0;
}

// ---------------------------------------------------------------- columns of sheets

COL* DsGetColumn(int32_t sheet, int32_t column) {
  int code = 0;
  DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  return slot ? slot->values : nullptr;
}

// The slot shares the column instead of copying it; CellForWriting separates the two when the
// sheet is written to. The slot takes over the column's type but keeps its name and format.
int DsStoreColumn(int32_t sheet, int32_t column, COL* col) {
  int code = 0;
  DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  if (!slot) return code;
  // At UINT16_MAX one more use would wrap the count to 0, so the column is refused.
  if (!col || !DsIsColumnType(col->type) || col->useCount == UINT16_MAX || DsFaultDue(DsFault::kStoreColumn))
    return kDsNoSuchColumn;
  if (slot->values == col) return 0;
  // The new use first: the old column may be the same values held twice.
  ++col->useCount;
  COL* old = slot->values;
  slot->values = col;
  slot->type = col->type;
  DsReleaseObject(&old);
  return 0;
}

int DsColumnExists(int32_t sheet, int32_t column) {
  int code = 0;
  return DsExistingSlot(sheet, column, &code) != nullptr;
}

int DsFindColumnByName(int32_t sheet, const char* name) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  return DsPlaceNamed(found, name, 0, true);
}

// Skips empty slots at the end: with 5 slots and columns in 1 and 3, this gives 3 while
// DsGetColumnCount gives 5. Returns -1 if there is no column at all.
int DsGetLastColumn(int32_t sheet, int16_t* column) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  if (!column) return kDsInternal;
  int32_t last = LastExisting(found);
  if (last == 0) return -1;
  *column = static_cast<int16_t>(last);
  return 0;
}

int32_t DsGetColumnCount(int32_t sheet) {
  DsSheet* found = DsFindSheet(sheet);
  return found ? found->count : kDsNoSuchSheet;
}

int DsSetColumnCount(int32_t sheet, int32_t count) {
  DsSheet* found = DsFindSheet(sheet);
  return found ? DsSetSlotCount(found, count) : kDsNoSuchSheet;
}

// Returns the new column's number, not 0, on success. It goes right after the last existing
// column, reusing empty slots there: with 5 slots and the last column in 3, it becomes 4 and the
// count stays 5.
int DsAppendColumn(int32_t sheet, char type) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  if (!DsIsColumnType(type)) return kDsBadArgument;
  int32_t column = LastExisting(found) + 1;
  if (column > kDsMaxColumns) return kDsTooManyColumns;
  if (column > found->count) {
    if (int code = DsSetSlotCount(found, column)) return code;
  }
  MakeExisting(found, SlotOf(found, column), type);
  return column;
}

// Asking for a column that already exists with the same type succeeds and changes nothing. Another
// type is allowed only while the column has no rows. A number beyond the end adds empty slots in
// between.
int DsCreateColumn(int32_t sheet, int32_t column, char type) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  if (!DsIsColumnType(type)) return kDsBadType;
  if (column < 1) return kDsBadColumnNumber;
  if (column > kDsMaxColumns) return kDsTooManyColumns;
  if (column > found->count) {
    if (int code = DsSetSlotCount(found, column)) return code;
  }
  // Looked up after DsSetSlotCount, which may have moved the array.
  DsColumnEntry* slot = SlotOf(found, column);
  if (!slot->exists) {
    MakeExisting(found, slot, type);
    return 0;
  }
  if (slot->type == type) return 0;
  if (slot->values && slot->values->length > 0) return kDsTypeMismatch;
  // Even values of length 0 carry the old type, so they go, and the next write makes new ones. The
  // column's name is kept.
  DsReleaseObject(&slot->values);
  slot->type = type;
  DsGiveDefaultFormat(found, slot);
  return 0;
}

int DsClearColumn(int32_t sheet, int32_t column) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  DsColumnEntry* slot = SlotOf(found, column);
  if (!slot) return kDsNoSuchColumn;
  EmptySlot(slot);
  return 0;
}

// Closes the gap, so later columns move down by one number, whereas DsClearColumn leaves an empty
// slot.
int DsDeleteColumn(int32_t sheet, int32_t column) {
  DsSheet* found = DsFindSheet(sheet);
  if (!found) return kDsNoSuchSheet;
  DsColumnEntry* slot = SlotOf(found, column);
  if (!slot) return kDsNoSuchColumn;
  EmptySlot(slot);
  // With 5 slots and column 2 deleted, the 3 entries behind it move down. Emptying the slot first
  // matters, as its pointer to the values is overwritten here.
  std::memmove(slot, slot + 1, static_cast<size_t>(found->count - column) * sizeof(DsColumnEntry));
  --found->count;
  // The former last entry still repeats pointers that moved down, so it is reset without releasing
  // them.
  found->columns[found->count] = DsColumnEntry{};
  DsForgetNameIndex(found);
  return 0;
}

int DsRemoveColumn(int32_t sheet, int32_t column) { return DsClearColumn(sheet, column); }

int DsGetColumnName(int32_t sheet, int32_t column, char* name) {
  if (!name) return kDsInternal;
  int code = 0;
  DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  if (!slot) return code;
  std::strcpy(name, slot->name);
  return 0;
}

int DsSetColumnName(int32_t sheet, int32_t column, const char* name) {
  int code = 0;
  DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  if (!slot) return code;
  // A null name clears the column's name.
  if (!name) name = "";
  if (std::strlen(name) >= kDsNameSize) return kDsColumnNameTooLong;
  DsNameSlot(DsFindSheet(sheet), column, name);
  return 0;
}

int DsGetColumnType(int32_t sheet, int32_t column, char* type) {
  if (!type) return kDsInternal;
  int code = 0;
  DsColumnEntry* slot = DsExistingSlot(sheet, column, &code);
  if (!slot) return code;
  *type = slot->type;
  return 0;
}

int DsSetCellFloat(int32_t sheet, int32_t column, int32_t row, float value) {
  unsigned char* cell = nullptr;
  if (int code = CellForWriting(sheet, column, row, 'F', &cell)) return code;
  uint32_t bits = UtlFloatBits(value);
  // The three listed patterns are stored as they are; any other NaN becomes kUtlMissingBits.
  // Copying bits instead of the float keeps the pattern exact.
  if (std::isnan(value) && bits != kUtlMissingBits && bits != kUtlAutoBits && bits != kUtlDataBits)
    bits = kUtlMissingBits;
  std::memcpy(cell, &bits, sizeof bits);
  return 0;
}

int DsSetCellString(int32_t sheet, int32_t column, int32_t row, const char* text) {
  unsigned char* cell = nullptr;
  // An 'F' column is refused with kDsTypeMismatch, not converted.
  if (int code = CellForWriting(sheet, column, row, 'S', &cell)) return code;
  DsPutTextCell(cell, text);
  return 0;
}
