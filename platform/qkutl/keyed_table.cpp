#include <algorithm>
#include <vector>

#include "qkutl.h"

struct UtlKeyedTable {
  UtlKeyFn key;
  UtlKeyCompareFn compare;
  std::vector<void*> entries;  // kept in key order

  bool Less(const void* a, const void* b, bool partial) const { return compare(a, b, partial) == 0; }

  // First entry whose key is not before the given key.
  size_t LowerBound(const void* key, bool partial) const {
    size_t lo = 0, hi = entries.size();
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      if (Less(this->key(entries[mid]), key, partial)) lo = mid + 1; else hi = mid;
    }
    return lo;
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
  size_t at = table->LowerBound(key, false);
  if (at < table->entries.size() && table->compare(table->key(table->entries[at]), key, false) == 1)
    return kUtlKeyedDuplicate;
  table->entries.insert(table->entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
  if (index) *index = static_cast<uint32_t>(at);
  return 0;
}

int UtlKeyedTableLookup(UtlKeyedTable* table, const void* key, void** entry) {
  if (!table || !entry) return kUtlKeyedBadTable;
  *entry = nullptr;
  size_t at = table->LowerBound(key, false);
  if (at < table->entries.size() && table->compare(table->key(table->entries[at]), key, false) == 1) {
    *entry = table->entries[at];
    return 0;
  }
  return kUtlKeyedNotFound;
}

int UtlKeyedTableFind(UtlKeyedTable* table, const void* key, void** entries, uint32_t capacity,
                      uint32_t* found) {
  if (!table || !found) return kUtlKeyedBadTable;
  *found = 0;
  for (size_t at = table->LowerBound(key, true); at < table->entries.size(); ++at) {
    if (table->compare(table->key(table->entries[at]), key, true) != 1) break;
    if (entries && *found < capacity) entries[*found] = table->entries[at];
    ++*found;
  }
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
  // A copy, so the callback may remove the entry it is given.
  std::vector<void*> snapshot = table->entries;
  for (void* entry : snapshot) {
    if (int result = callback(entry, data)) return result;
  }
  return 0;
}
