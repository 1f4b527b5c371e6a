// Whole columns copied, moved and appended between places of sheets. A copy
// hands the destination a use of the source's column object, so it costs
// the same for any length; names follow the places, not the columns.
#include <cstring>

#include "dsys_internal.h"
#include "qkutl.h"

namespace {

// The slot of an existing column, or null with the code.
DsColumnEntry* SourceSlot(int32_t sheet, int32_t column, int* code) {
  DsSheet* found = DsFindSheet(sheet);
  *code = found ? kDsNoSuchColumn : kDsNoSuchSheet;
  if (!found || column < 1 || column > found->count || !found->columns[column - 1].exists) return nullptr;
  *code = 0;
  return &found->columns[column - 1];
}

// Makes the sheet hold the place (it need not hold a column); 0 or a code.
int MakePlace(DsSheet* sheet, int32_t column) {
  if (column < 1) return kDsBadColumnNumber;
  if (column > kDsMaxColumns) return kDsTooManyColumns;
  return column > sheet->count ? DsSetSlotCount(sheet, column) : 0;
}

// A new use of the column object, or a fresh handle on the same values when
// it has as many uses as it can count; null when memory is short.
COL* NewUse(COL* values) {
  if (!values) return nullptr;
  if (values->useCount < UINT16_MAX) {
    ++values->useCount;
    return values;
  }
  return DsCopyColumn(values);
}

// The copy, or with move the move, of (sheet, column) to (toSheet, toColumn).
int CopyPlace(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn, bool move) {
  int code = 0;
  if (!SourceSlot(sheet, column, &code)) return code;
  DsSheet* destination = DsFindSheet(toSheet);
  if (!destination) return kDsNoSuchSheet;
  if (sheet == toSheet && column == toColumn) return 0;
  // Growing the destination may move the source's slots too.
  if ((code = MakePlace(destination, toColumn)) != 0) return code;
  DsSheet* source = DsFindSheet(sheet);
  DsColumnEntry* from = &source->columns[column - 1];
  DsColumnEntry* to = &destination->columns[toColumn - 1];

  COL* values = move ? from->values : NewUse(from->values);
  if (from->values && !values) return kDsOutOfMemory;
  if (move) from->values = nullptr;
  DsReleaseObject(&to->values);
  to->values = values;
  to->type = from->type;
  std::memcpy(to->format, from->format, sizeof to->format);
  to->exists = true;

  char name[kDsNameSize];
  std::strcpy(name, from->name);
  bool taken = false;
  if (!to->name[0] && name[0]) {
    // In a move the source place's own name is no clash. The name goes back
    // as it was, so the index entry stays right.
    if (move) from->name[0] = 0;
    taken = DsPlaceNamed(destination, name, toColumn, false) == 0;
    if (move) std::strcpy(from->name, name);
    if (taken) DsNameSlot(destination, toColumn, name);
  }
  if (move) {
    *from = DsColumnEntry{};
    if (!taken) std::strcpy(from->name, name);
  }
  return 0;
}

}  // namespace

int DsCopyColumnTo(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn) {
  if (DsFaultDue(DsFault::kCopyColumnTo)) return kDsOutOfMemory;
  return CopyPlace(sheet, column, toSheet, toColumn, false);
}

int DsMoveColumnTo(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn) {
  if (DsFaultDue(DsFault::kMoveColumnTo)) return kDsOutOfMemory;
  return CopyPlace(sheet, column, toSheet, toColumn, true);
}

int DsAppendColumnValues(int32_t sheet, int32_t column, int32_t toSheet, int32_t toColumn, int /*mode*/) {
  int code = 0;
  const DsColumnEntry* from = SourceSlot(sheet, column, &code);
  if (!from) return code;
  DsSheet* destination = DsFindSheet(toSheet);
  if (!destination) return kDsNoSuchSheet;
  const char type = from->type;
  const bool sourceHolds = from->values && from->values->length > 0;
  // The checks come before the place is made, so a refusal changes nothing.
  if (toColumn >= 1 && toColumn <= destination->count) {
    const DsColumnEntry& to = destination->columns[toColumn - 1];
    bool destinationHolds = to.exists && to.values && to.values->length > 0;
    if (destinationHolds && !sourceHolds) return 0;
    if (destinationHolds && to.type != type) return kDsTypeMismatch;
  }
  if ((code = MakePlace(destination, toColumn)) != 0) return code;
  COL* values = DsFindSheet(sheet)->columns[column - 1].values;  // the slots may have moved
  DsColumnEntry* to = &destination->columns[toColumn - 1];
  if (!to->exists || !to->values || to->values->length == 0) {
    COL* shared = NewUse(values);
    if (values && !shared) return kDsOutOfMemory;
    DsReleaseObject(&to->values);
    to->values = shared;
    bool made = !to->exists;
    to->type = type;
    to->exists = true;
    if (made) DsGiveDefaultFormat(destination, to);
    return 0;
  }
  // The source is read through a handle of its own, which keeps its values
  // as they were while the destination (perhaps the same column) grows;
  // other holders of the destination keep theirs, the sheet writes a copy.
  COL* reading = DsCopyColumn(values);
  COL* target = to->values->useCount > 1 ? DsCopyColumn(to->values) : to->values;
  code = reading && target ? DsAppendCells(target, reading) : kDsOutOfMemory;
  DsFreeColumn(&reading);
  if (target != to->values) {
    if (code == 0) {
      --to->values->useCount;
      to->values = target;
    } else {
      DsFreeColumn(&target);
    }
  }
  return code;
}
