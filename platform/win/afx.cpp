// Class-library stand-ins: the run-time class registry and the byte archive.
#include <algorithm>
#include <cstring>
#include <map>

#include "win/win.h"

namespace {
// Keeps a table of run-time classes by name, and turns values into archive bytes and back. The
// table is built on first use, so classes can register during static initialisation in any order.
// Numbers are stored low byte first whatever the machine, and floats go as their 32 bits. Writes
// append to stored_, while reads move at_ through the size_ bytes at data_; Read takes what is
// left, but the typed readers throw when there is too little.
std::map<std::string, const CRuntimeClass*>& Classes() {
  static std::map<std::string, const CRuntimeClass*> classes;
  return classes;
}
}  // namespace

void WinRegisterClass(const CRuntimeClass* runtimeClass) {
  // emplace leaves an existing entry alone, so the first class registered under a name keeps it.
  if (runtimeClass && runtimeClass->m_lpszClassName) Classes().emplace(runtimeClass->m_lpszClassName, runtimeClass);
}

void WinUnregisterClass(const CRuntimeClass* runtimeClass) {
  if (!runtimeClass || !runtimeClass->m_lpszClassName) return;
  auto it = Classes().find(runtimeClass->m_lpszClassName);
  // The pointer is compared as well, so a class that lost its name to an earlier one cannot remove
  // that one's entry.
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
  // Tested before reading, so a value cut short throws with the position unmoved.
  if (size_ - at_ < count) throw CArchiveException();
  Read(bytes, count);
}

void CArchive::WriteUInt16(uint16_t value) {
  const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  Write(bytes, 2);
}

void CArchive::WriteUInt32(uint32_t value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  Write(bytes, 4);
}

void CArchive::WriteFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  WriteUInt32(bits);
}

uint16_t CArchive::ReadUInt16() {
  BYTE bytes[2];
  ReadAll(bytes, 2);
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t CArchive::ReadUInt32() {
  BYTE bytes[4];
  ReadAll(bytes, 4);
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

float CArchive::ReadFloat() {
  uint32_t bits = ReadUInt32();
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

void CArchive::WriteString(std::string_view text) {
  size_t n = text.size();
  // The length takes one, three or seven bytes. 300 is written as FF 2C 01; 255 needs the long
  // form too, FF FF 00, because FF alone is the mark.
  if (n < 0xFF) {
    const BYTE length = static_cast<BYTE>(n);
    Write(&length, 1);
  } else {
    const BYTE mark = 0xFF;
    Write(&mark, 1);
    if (n < 0xFFFF) {
      WriteUInt16(static_cast<uint16_t>(n));
    } else {
      WriteUInt16(0xFFFF);
      WriteUInt32(static_cast<uint32_t>(n));
    }
  }
  Write(text.data(), n);
}

std::string CArchive::ReadString() {
  // The whole string is checked against the bytes left before anything is
  // taken, so a damaged length fails here and allocates nothing.
  size_t start = at_;
  try {
    BYTE first;
    ReadAll(&first, 1);
    size_t n = first;
    if (first == 0xFF) {
      n = ReadUInt16();
      if (n == 0xFFFF) n = ReadUInt32();
    }
    if (Remaining() < n) throw CArchiveException();
    std::string text(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return text;
  } catch (const CArchiveException&) {
    // The length bytes may already be consumed, so the position returns to the string's start
    // before the exception goes on.
    at_ = start;
    throw;
  }
}

void CArchive::Skip(size_t count) {
  if (Remaining() < count) throw CArchiveException();
  at_ += count;
}
