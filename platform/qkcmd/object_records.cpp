// Stored records of command objects. A record is
//
//   u16   length n of the run-time class name
//   n     the class name's bytes
//   u16   schema, 0
//   ...   the object's Serialize: its classes' version words (most derived
//         first), then the framework's part:
//           archive string   instance name
//           u16              state word
//           tagged entries   u16 id and the value, repeated, ended by id 0
//           u32              child count
//           per child        archive string role, the child's record
//
// A load reads the whole tree into new objects; only a complete tree is
// given back. A class the registry does not know, an attribute the catalogue
// does not know, or bytes that end early fail the load with message 346
// naming what was wrong; the objects read so far are dropped.
#include <map>
#include <string>

#include "catalogue_internal.h"
#include "qkcmd.h"

namespace {

std::map<std::string, const CRuntimeClass*>& Classes() {
  static std::map<std::string, const CRuntimeClass*> classes;
  return classes;
}

// Records nest; a damaged one must not run the stack out.
constexpr int kMaxDepth = 64;
int g_depth = 0;

struct DepthGuard {
  DepthGuard() {
    if (++g_depth > kMaxDepth) {
      --g_depth;
      throw CQkRecordError("its objects nest deeper than " + std::to_string(kMaxDepth) + " levels");
    }
  }
  ~DepthGuard() { --g_depth; }
};

}  // namespace

void CmdRegisterObjectClass(const CRuntimeClass* runtimeClass) {
  if (!runtimeClass || !runtimeClass->m_lpszClassName) return;
  Classes().emplace(runtimeClass->m_lpszClassName, runtimeClass);
  WinRegisterClass(runtimeClass);
}

void CmdUnregisterObjectClass(const CRuntimeClass* runtimeClass) {
  if (!runtimeClass || !runtimeClass->m_lpszClassName) return;
  auto it = Classes().find(runtimeClass->m_lpszClassName);
  if (it != Classes().end() && it->second == runtimeClass) Classes().erase(it);
  WinUnregisterClass(runtimeClass);
}

CQkCmdObject* CmdCreateObjectOfClass(const char* runtimeClassName) {
  if (!runtimeClassName) return nullptr;
  auto it = Classes().find(runtimeClassName);
  if (it == Classes().end() || !it->second->m_pfnCreateObject) return nullptr;
  return static_cast<CQkCmdObject*>(it->second->m_pfnCreateObject());
}

void CmdStoreTaggedEntries(CArchive& archive, CQkCmdObject* object) {
  if (object) object->SerializeAttribute(archive, 0);
}

int CmdStoreRecord(CArchive& archive, CQkCmdObject* object) {
  const CRuntimeClass* runtimeClass = object ? object->GetRuntimeClass() : nullptr;
  if (!runtimeClass || !runtimeClass->m_lpszClassName) return 0;
  std::string_view name = runtimeClass->m_lpszClassName;
  archive.WriteUInt16(static_cast<uint16_t>(name.size()));
  archive.Write(name.data(), name.size());
  archive.WriteUInt16(0);
  object->Serialize(archive);
  return 1;
}

CQkCmdObject* CmdLoadRecordOrThrow(CArchive& archive) {
  DepthGuard depth;
  uint16_t length = archive.ReadUInt16();
  std::string name(length, '\0');
  archive.ReadAll(name.data(), length);
  archive.ReadUInt16();  // schema
  CQkCmdObject* object = CmdCreateObjectOfClass(name.c_str());
  if (!object) throw CQkRecordError("it holds an object of the unknown class \"" + name + "\"");
  // No reference is held while the object is read: a failure deletes it
  // with the children it got so far.
  try {
    object->Serialize(archive);
  } catch (...) {
    delete object;
    throw;
  }
  return object;
}

CQkCmdObject* CmdLoadRecord(CArchive& archive) {
  if (!archive.IsLoading()) return nullptr;
  try {
    return CmdLoadRecordOrThrow(archive);
  } catch (const CQkRecordError& error) {
    UtlReportMessage(346, std::string("ERROR: The object record cannot be read: ") + error.what() + ".");
  } catch (const CArchiveException&) {
    UtlReportMessage(346, "ERROR: The object record cannot be read: it ends before its last object.");
  }
  return nullptr;
}
