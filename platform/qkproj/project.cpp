// The current project: its objects by type and instance name.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "qkproj.h"
#include "qkutl.h"

namespace {

// Names match with only A to Z folded, so "Part1" equals "PART1" in every locale and other bytes
// must be identical. The second name must not be null, as its length is read first.
bool SameName(const std::string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < n; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::unique_ptr<CQkProject> g_current;

}  // namespace

// A reference on each object for the iterator's lifetime lets a walk go on while the project drops
// objects. Next adds none, so a pointer it returns needs its own reference to outlive the
// iterator.
CQkProjectIterator::CQkProjectIterator(std::vector<CQkObject*> objects) : objects_(std::move(objects)) {
  for (CQkObject* object : objects_) object->AddReference();
}

CQkProjectIterator::~CQkProjectIterator() {
  for (CQkObject* object : objects_) object->ReleaseReference();
}

CQkObject* CQkProjectIterator::Next() { return next_ < objects_.size() ? objects_[next_++] : nullptr; }

CQkProject::~CQkProject() {
  places_.clear();
  // The entries are moved out before the releases, so code run by a release finds no
  // half-destroyed list.
  for (Entry& entry : std::exchange(entries_, {})) entry.object->ReleaseReference();
}

const CQkProject::Entry* CQkProject::EntryOf(const CQkObject* object) const {
  auto found = places_.find(object);
  return found == places_.end() ? nullptr : &entries_[found->second];
}

int CQkProject::AddObject(const char* type, const char* name, CQkObject* object, const char* path) {
  // An object is held once: adding it again returns 0 and takes no second reference.
  if (!type || !object || EntryOf(object)) return 0;
  object->AddReference();
  places_[object] = entries_.size();
  entries_.push_back({type, name ? name : "", path ? path : "", object});
  return 1;
}

int CQkProject::RemoveObject(CQkObject* object) {
  auto found = places_.find(object);
  if (found == places_.end()) return 0;
  size_t at = found->second;
  places_.erase(found);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  // Erasing shifts the later entries down, so their stored indexes must follow. Removing index 1
  // of 4 turns 2 and 3 into 1 and 2.
  for (size_t i = at; i < entries_.size(); ++i) places_[entries_[i].object] = i;
  // Released last, because this may destroy the object and both containers must have forgotten it
  // by then.
  object->ReleaseReference();
  return 1;
}

CQkObject* CQkProject::FindObject(const char* type, const char* name) const {
  if (!type || !name) return nullptr;
  for (const Entry& entry : entries_)
    if (entry.type == type && SameName(entry.name, name)) return entry.object;
  return nullptr;
}

CQkProjectIterator* CQkProject::GetObjectsOfType(const char* type) const {
  if (!type) return nullptr;
  std::vector<CQkObject*> objects;
  for (const Entry& entry : entries_)
    if (entry.type == type) objects.push_back(entry.object);
  return objects.empty() ? nullptr : new CQkProjectIterator(std::move(objects));
}

const char* CQkProject::GetObjectName(const CQkObject* object) const {
  const Entry* entry = EntryOf(object);
  // The text belongs to the entry, so adding or removing objects can invalidate the pointer.
  return entry ? entry->name.c_str() : "";
}

const char* CQkProject::GetObjectPath(const CQkObject* object) const {
  const Entry* entry = EntryOf(object);
  return entry ? entry->path.c_str() : "";
}

int CQkProject::SetObjectPath(const CQkObject* object, const char* path) {
  auto* entry = const_cast<Entry*>(EntryOf(object));
  if (!entry) return 0;
  entry->path = path ? path : "";
  return 1;
}

CQkProject* ProjGetCurrentProject() { return g_current.get(); }
// Takes ownership of the project and deletes the one it replaces.
void ProjSetCurrentProject(CQkProject* project) { g_current.reset(project); }
