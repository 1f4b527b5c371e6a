#include <algorithm>
#include <vector>

#include "qkutl.h"

// Entries stay in insertion order and every search is linear: the compare
// may change between an insert and a look-up (the interpreter switches name
// compares at run time), and a sorted order would then miss entries. Walks
// and partial finds sort a copy by the compare in force at that moment.
struct UtlKeyedTable {
  UtlKeyFn key;
  UtlKeyCompareFn compare;
  std::vector<void*> entries;

  bool Matches(const void* entry, const void* probe, bool partial) const {
    return compare(key(entry), probe, partial) == 1;
  }
  void SortByKey(std::vector<void*>& list) const {
    std::stable_sort(list.begin(), list.end(),
                     [this](void* a, void* b) { return compare(key(a), key(b), false) == 0; });
  }
};

int UtlNewKeyedTable(UtlKeyedTable** table, UtlKeyFn key, UtlKeyCompareFn compare, int initialSize) {
  if (!table || !key || !compare) return kUtlKeyedBadTable;
  auto* made = new (std::nothrow) UtlKeyedTable{key, compare, {}};
  if (!made) return 20046;
  if (initialSize > 0) made->entries.reserve(static_cast<size_t>(initialSize));
  *table = made;
  return 0;
}

int UtlDestroyKeyedTable(UtlKeyedTable** table) {
  if (!table || !*table) return kUtlKeyedBadTable;
  delete *table;
  *table = nullptr;
  return 0;
}

int UtlKeyedTableInsert(UtlKeyedTable* table, void* entry, uint32_t* index) {
  if (!table || !entry) return kUtlKeyedBadTable;
  const void* key = table->key(entry);
  for (void* other : table->entries)
    if (table->Matches(other, key, false)) return kUtlKeyedDuplicate;
  table->entries.push_back(entry);
  if (index) *index = static_cast<uint32_t>(table->entries.size() - 1);
  return 0;
}

int UtlKeyedTableLookup(UtlKeyedTable* table, const void* key, void** entry) {
  if (!table || !entry) return kUtlKeyedBadTable;
  *entry = nullptr;
  for (void* candidate : table->entries) {
    if (table->Matches(candidate, key, false)) {
      *entry = candidate;
      return 0;
    }
  }
  return kUtlKeyedNotFound;
}

int UtlKeyedTableFind(UtlKeyedTable* table, const void* key, void** entries, uint32_t capacity,
                      uint32_t* found) {
  if (!table || !found) return kUtlKeyedBadTable;
  std::vector<void*> matches;
  for (void* candidate : table->entries)
    if (table->Matches(candidate, key, true)) matches.push_back(candidate);
  table->SortByKey(matches);
  *found = static_cast<uint32_t>(matches.size());
  for (uint32_t i = 0; entries && i < matches.size() && i < capacity; ++i) entries[i] = matches[i];
  return 0;
}

int UtlKeyedTableRemove(UtlKeyedTable* table, void* entry) {
  if (!table || !entry) return kUtlKeyedBadTable;
  auto it = std::find(table->entries.begin(), table->entries.end(), entry);
  if (it == table->entries.end()) return kUtlKeyedNotFound;
  table->entries.erase(it);
  return 0;
}

const void* UtlKeyedTableKey(const UtlKeyedTable* table, const void* entry) {
  return table && entry ? table->key(entry) : nullptr;
}

int UtlGetEntryCount(const UtlKeyedTable* table, uint32_t* count) {
  if (!table || !count) return kUtlKeyedBadTable;
  *count = static_cast<uint32_t>(table->entries.size());
  return 0;
}

int UtlForEachEntry(UtlKeyedTable* table, UtlEntryCallback callback, void* data) {
  if (!table || !callback) return kUtlKeyedBadTable;
  // A sorted copy, so the callback may remove the entry it is given.
  std::vector<void*> snapshot = table->entries;
  table->SortByKey(snapshot);
  for (void* entry : snapshot) {
    if (int result = callback(entry, data)) return result;
  }
  return 0;
}
