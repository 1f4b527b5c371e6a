// The per-sheet index of column names: an open-addressing table of column
// numbers keyed by the name with A-Z folded to a-z. It is built on the
// first look-up and kept up to date by DsNameSlot; when memory is short the
// look-ups scan the slots instead.
#include <cstring>

#include "dsys_internal.h"
#include "qkutl.h"

struct DsNameIndex {
  uint32_t mask;  // capacity - 1; the capacity is a power of two
  uint32_t used;  // entries, stale ones included
  int32_t* entries() { return reinterpret_cast<int32_t*>(this + 1); }  // 0 is an empty entry
};

namespace {

constexpr uint32_t kSmallestIndex = 16;

uint32_t NameHash(const char* name) {
  uint32_t hash = 2166136261u;
  for (const auto* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    unsigned char c = *p >= 'A' && *p <= 'Z' ? static_cast<unsigned char>(*p - 'A' + 'a') : *p;
    hash = (hash ^ c) * 16777619u;
  }
  return hash;
}

const char* SlotName(const DsSheet* sheet, int32_t column) {
  return column >= 1 && column <= sheet->count ? sheet->columns[column - 1].name : "";
}

// Adds the column's entry unless its chain holds it already; false when
// the table is more than half full afterwards.
bool Insert(DsNameIndex* index, const DsSheet* sheet, int32_t column) {
  int32_t* entries = index->entries();
  for (uint32_t i = NameHash(SlotName(sheet, column)) & index->mask;; i = (i + 1) & index->mask) {
    if (entries[i] == column) return true;
    if (entries[i] == 0) {
      entries[i] = column;
      ++index->used;
      return index->used * 2 <= index->mask + 1;
    }
  }
}

// An index of every named slot, with room to grow; null when memory is short.
DsNameIndex* Build(const DsSheet* sheet) {
  uint32_t named = 0;
  for (int32_t c = 0; c < sheet->count; ++c) named += sheet->columns[c].name[0] != 0;
  uint32_t capacity = kSmallestIndex;
  while (capacity < named * 4) capacity *= 2;
  auto* index = static_cast<DsNameIndex*>(UtlAllocZeroed(sizeof(DsNameIndex) + capacity * sizeof(int32_t)));
  if (!index) return nullptr;
  index->mask = capacity - 1;
  for (int32_t c = 1; c <= sheet->count; ++c)
    if (sheet->columns[c - 1].name[0]) Insert(index, sheet, c);
  return index;
}

bool Matches(const DsSheet* sheet, int32_t column, const char* name, int32_t except, bool existingOnly) {
  if (column == except || column < 1 || column > sheet->count) return false;
  const DsColumnEntry& slot = sheet->columns[column - 1];
  return slot.name[0] && (!existingOnly || slot.exists) && DsCompareNames(slot.name, name) == 0;
}

}  // namespace

void DsForgetNameIndex(DsSheet* sheet) {
  UtlFree(sheet->names);
  sheet->names = nullptr;
}

void DsNameSlot(DsSheet* sheet, int32_t column, const char* name) {
  if (column < 1 || column > sheet->count) return;
  std::strcpy(sheet->columns[column - 1].name, name ? name : "");
  if (!sheet->names || !sheet->columns[column - 1].name[0]) return;
  // A full table is built again from the slots, which drops stale entries.
  if (!Insert(sheet->names, sheet, column)) DsForgetNameIndex(sheet);
}

int32_t DsPlaceNamed(DsSheet* sheet, const char* name, int32_t except, bool existingOnly) {
  if (!name || !*name) return 0;
  if (!sheet->names) sheet->names = Build(sheet);
  int32_t found = 0;
  if (!sheet->names) {
    for (int32_t c = 1; c <= sheet->count && found == 0; ++c)
      if (Matches(sheet, c, name, except, existingOnly)) found = c;
    return found;
  }
  DsNameIndex* index = sheet->names;
  int32_t* entries = index->entries();
  for (uint32_t i = NameHash(name) & index->mask; entries[i] != 0; i = (i + 1) & index->mask) {
    int32_t c = entries[i];
    if ((found == 0 || c < found) && Matches(sheet, c, name, except, existingOnly)) found = c;
  }
  return found;
}
