// Class-library stand-ins: the run-time class registry and the byte archive.
#include <algorithm>
#include <cstring>
#include <map>

#include "win/win.h"

namespace {
std::map<std::string, const CRuntimeClass*>& Classes() {
  static std::map<std::string, const CRuntimeClass*> classes;
  return classes;
}
}  // namespace

void WinRegisterClass(const CRuntimeClass* runtimeClass) {
  if (runtimeClass && runtimeClass->m_lpszClassName) Classes().emplace(runtimeClass->m_lpszClassName, runtimeClass);
}

void WinUnregisterClass(const CRuntimeClass* runtimeClass) {
  if (!runtimeClass || !runtimeClass->m_lpszClassName) return;
  auto it = Classes().find(runtimeClass->m_lpszClassName);
  if (it != Classes().end() && it->second == runtimeClass) Classes().erase(it);
}

const CRuntimeClass* WinFindClass(const char* name) {
  if (!name) return nullptr;
  auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : it->second;
}

void CArchive::Write(const void* bytes, size_t count) {
  const auto* b = static_cast<const BYTE*>(bytes);
  stored_.insert(stored_.end(), b, b + count);
}

size_t CArchive::Read(void* bytes, size_t count) {
  size_t n = std::min(count, size_ - at_);
  if (n) std::memcpy(bytes, data_ + at_, n);
  at_ += n;
  return n;
}

void CArchive::ReadAll(void* bytes, size_t count) {
  if (size_ - at_ < count) throw CArchiveException();
  Read(bytes, count);
}
