// Maps by 16-bit id, and the application's private data formats.
#include <algorithm>
#include <cstdio>

#include "qkutl.h"

CQkIdMap::~CQkIdMap() {
  for (auto& entry : entries_) entry.second->ReleaseReference();
}

void CQkIdMap::SetAt(int16_t id, CQkObject* value) {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const auto& entry, int16_t key) { return entry.first < key; });
  if (value) value->AddReference();
  if (at != entries_.end() && at->first == id) {
    CQkObject* old = at->second;
    if (value)
      at->second = value;
    else
      entries_.erase(at);
    old->ReleaseReference();
    return;
  }
  if (value) entries_.insert(at, {id, value});
}

int UtlLookupById(const CQkIdMap* map, int16_t id, CQkObject** value) {
  if (!map) return 0;
  auto at = std::lower_bound(map->entries_.begin(), map->entries_.end(), id,
                             [](const auto& entry, int16_t key) { return entry.first < key; });
  if (at == map->entries_.end() || at->first != id) return 0;
  if (value) *value = at->second;
  return 1;
}

std::string UtlGetPrivateFormat(uint16_t first, uint16_t second) {
  char text[48];
  std::snprintf(text, sizeof text, "application/x-qk-kind-%08x", (static_cast<unsigned>(first) << 16) | second);
  return text;
}
