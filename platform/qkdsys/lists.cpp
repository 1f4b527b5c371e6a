// Lists of (sheet, column) references and of column handles. Counts are
// 16-bit, so a list holds at most 32767 entries.
#include <algorithm>
#include <cstdint>

#include "dsys_internal.h"
#include "qkutl.h"

namespace {

// Keeps two kinds of growable array, one of sheet and column number pairs and one of COL pointers,
// and builds result holders on the second kind. Both start at a clamped capacity and double when
// count meets it. Reference lists turn into column lists by way of DsGetColumn. Freeing a column
// list leaves the columns themselves alone, while a result holder has copies of its own, which
// DsFreeResultHolder releases before the array goes.
constexpr int32_t kMaxEntries = INT16_MAX;

// At least 1, because a capacity of 0 would stay 0 when doubled; 0 gives 1 and 40000 gives 32767.
int16_t StartCapacity(int32_t capacity) { return static_cast<int16_t>(std::clamp(capacity, 1, kMaxEntries)); }

// The next capacity of a full list, or 0 when it cannot grow.
int16_t GrownCapacity(int16_t capacity) {
  // The product is an int, so 20000 becomes 40000 without wrapping and is then cut to 32767; a
  // list that is full at 32767 gets 0.
  return capacity >= kMaxEntries ? 0 : static_cast<int16_t>(std::min(kMaxEntries, capacity * 2));
}

template <class T>
bool Regrow(T** array, int16_t capacity) {
  auto* grown = static_cast<T*>(UtlRealloc(*array, static_cast<uint32_t>(capacity) * sizeof(T)));
  if (!grown) return false;
  *array = grown;
  return true;
}

bool FitsInt16(int32_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

}  // namespace

ColumnRefList* DsNewColumnRefList(int32_t capacity) {
  auto* list = static_cast<ColumnRefList*>(UtlAllocZeroed(sizeof(ColumnRefList)));
  if (!list) return nullptr;
  list->capacity = StartCapacity(capacity);
  // Both pointers are null from the zeroed allocation, so the Regrow that later enlarges the
  // arrays also makes them here.
  if (!Regrow(&list->sheets, list->capacity) || !Regrow(&list->columns, list->capacity)) {
    DsFreeColumnRefList(list);
    return nullptr;
  }
  return list;
}

int DsAddColumnRef(ColumnRefList* list, int32_t sheet, int32_t column) {
  // Checked before the casts below, which would otherwise turn sheet 65537 into sheet 1.
  if (!list || !FitsInt16(sheet) || !FitsInt16(column)) return kDsInternal;
  if (list->count == list->capacity) {
    int16_t capacity = GrownCapacity(list->capacity);
    if (capacity == 0) return kDsInternal;
    // Both arrays grow before the capacity says so; a half-done growth only
    // leaves one array larger than needed.
    if (!Regrow(&list->sheets, capacity) || !Regrow(&list->columns, capacity)) return kDsOutOfMemory;
    list->capacity = capacity;
  }
  list->sheets[list->count] = static_cast<int16_t>(sheet);
  list->columns[list->count] = static_cast<int16_t>(column);
  ++list->count;
  return 0;
}

void DsFreeColumnRefList(ColumnRefList* list) {
  if (!list) return;
  UtlFree(list->sheets);
  UtlFree(list->columns);
  UtlFree(list);
}

// Lists columns 1 to count without asking whether they exist: sheet 3 with count 2 gives (3, 1)
// and (3, 2). A count of 0 gives an empty list.
ColumnRefList* DsRefsInSheet(int32_t sheet, int32_t count) {
  if (count < 0 || count > kMaxEntries) return nullptr;
  ColumnRefList* list = DsNewColumnRefList(count);
  for (int32_t c = 1; list && c <= count; ++c) {
    if (DsAddColumnRef(list, sheet, c) != 0) {
      DsFreeColumnRefList(list);
      list = nullptr;
    }
  }
  return list;
}

int DsForEachColumn(const ColumnRefList* list, DsColumnCallback callback, void* data) {
  if (!list || !callback) return kDsInternal;
  for (int16_t i = 0; i < list->count; ++i)
    if (int result = callback(list->sheets[i], list->columns[i], data)) return result;
  return 0;
}

ColumnList* DsNewColumnList(int32_t capacity) {
  auto* list = static_cast<ColumnList*>(UtlAllocZeroed(sizeof(ColumnList)));
  if (!list) return nullptr;
  list->capacity = StartCapacity(capacity);
  if (!Regrow(&list->columns, list->capacity)) {
    DsFreeColumnList(&list);
    return nullptr;
  }
  return list;
}

int DsAppendToColumnList(ColumnList* list, COL* column) {
  if (!list) return kDsInternal;
  if (list->count == list->capacity) {
    int16_t capacity = GrownCapacity(list->capacity);
    if (capacity == 0) return kDsInternal;
    if (!Regrow(&list->columns, capacity)) return kDsOutOfMemory;
    list->capacity = capacity;
  }
  list->columns[list->count++] = column;
  return 0;
}

void DsFreeColumnList(ColumnList** list) {
  if (!list || !*list) return;
  UtlFree((*list)->columns);
  UtlFree(*list);
  *list = nullptr;
}

// Null entries are skipped. Lengths 5, null, 5 give 5 with status 1; 5 and 7 give 0 with status 0,
// and so do an empty list and columns that are all of length 0.
int32_t DsGetCommonLength(const ColumnList* list, int* status) {
  if (!list) {
    *status = kDsBadArgument;
    return 0;
  }
  // -1 means no column seen yet, so a first column of length 0 is still compared with the ones
  // after it.
  int32_t length = -1;
  for (int16_t i = 0; i < list->count; ++i) {
    const COL* column = list->columns[i];
    if (!column) continue;
    if (length >= 0 && column->length != length) {
      *status = 0;
      return 0;
    }
    length = column->length;
  }
  *status = length > 0 ? 1 : 0;
  return length > 0 ? length : 0;
}

int DsColumnListFromRefs(const ColumnRefList* refs, ColumnList** list) {
  *list = nullptr;
  if (!refs) return kDsInternal;
  ColumnList* made = DsNewColumnList(refs->count);
  if (!made) return kDsOutOfMemory;
  for (int16_t i = 0; i < refs->count; ++i) {
    // Only the sheet is checked; whatever DsGetColumn returns for the column is appended, and the
    // list accepts null.
    if (!DsFindSheet(refs->sheets[i])) {
      DsFreeColumnList(&made);
      return kDsNoSuchSheet;
    }
    if (DsAppendToColumnList(made, DsGetColumn(refs->sheets[i], refs->columns[i])) != 0) {
      DsFreeColumnList(&made);
      return kDsOutOfMemory;
    }
  }
  *list = made;
  return 0;
}

ColumnList* DsGetSheetColumnList(int32_t sheet) {
  int32_t count = DsGetColumnCount(sheet);
  if (count < 0) return nullptr;
  ColumnList* list = DsNewColumnList(count);
  for (int32_t c = 1; list && c <= count; ++c)
    if (DsAppendToColumnList(list, DsGetColumn(sheet, c)) != 0) DsFreeColumnList(&list);
  return list;
}

int32_t DsCountImportColumns(int32_t /*sheet*/, const char* types, int32_t n) {
  // A given n wins over the letters, and one out of range gives 0. With n of 0 the F and S letters
  // count, so "FSxF" gives 3.
  if (n != 0) return n >= 1 && n <= kMaxEntries ? n : 0;
  int32_t letters = 0;
  for (const char* t = types ? types : ""; *t; ++t) letters += *t == 'F' || *t == 'S';
  return std::min(letters, kMaxEntries);
}

DsResultHolder* DsNewResultHolder(const ColumnList* list) {
  auto* holder = static_cast<DsResultHolder*>(UtlAllocZeroed(sizeof(DsResultHolder)));
  if (!holder) return nullptr;
  holder->columns = DsNewColumnList(list ? list->count : 1);
  if (!holder->columns || DsJoinResultHolder(holder, list) != 0) DsFreeResultHolder(&holder);
  return holder;
}

int DsJoinResultHolder(DsResultHolder* holder, const ColumnList* list) {
  if (!holder || !holder->columns) return kDsInternal;
  if (!list) return 0;
  ColumnList* own = holder->columns;
  const int16_t before = own->count, count = list->count;  // the list may be the holder's own
  // The count is fixed beforehand because each append to the holder's own list would lengthen the
  // walk; a holder of 2 columns joined to itself ends with 4.
  for (int16_t i = 0; i < count; ++i) {
    if (!list->columns[i]) continue;
    COL* copy = DsCopyColumn(list->columns[i]);
    if (!copy || DsAppendToColumnList(own, copy) != 0) {
      // A copy that was not appended is in no list yet, so it is released by itself; the appended
      // ones then go, newest first.
      if (copy) DsReleaseObject(&copy);
      while (own->count > before) DsReleaseObject(&own->columns[--own->count]);
      return kDsOutOfMemory;
    }
  }
  return 0;
}

void DsFreeResultHolder(DsResultHolder** holder) {
  if (!holder || !*holder) return;
  if (ColumnList* own = (*holder)->columns) {
    for (int16_t i = 0; i < own->count; ++i) DsReleaseObject(&own->columns[i]);
    DsFreeColumnList(&own);
  }
  UtlFree(*holder);
  *holder = nullptr;
}
