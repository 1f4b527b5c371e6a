// Object insertion and the object command, which the owner of the objects
// carries out through the handlers it installs.
#include <utility>

#include "qkcmd.h"

namespace {

CmdInsertHandler g_insert = nullptr;
CmdObjectCommandHandler g_objectCommand = nullptr;

}  // namespace

// Returns the handler it replaces, so that a temporary owner can put the former one back.
CmdInsertHandler CmdSetInsertHandler(CmdInsertHandler handler) { return std::exchange(g_insert, handler); }

int CmdInsertNewObject(int16_t kind, CQkCmdObject* object, CQkCmdObject* parent, CQkCmdObject** inserted,
                       const char*, int16_t position, int16_t, int16_t, int16_t, int16_t, int16_t,
                       CQkChangeRecord** record, int32_t, int32_t) {
  // Both outputs are cleared before the first check, so a call that returns 0 leaves null in them.
  if (inserted) *inserted = nullptr;
  if (record) *record = nullptr;
  if (!object || !g_insert) return 0;
  // Kind 1 inserts a duplicate and leaves the caller's object alone; other kinds insert the object
  // itself.
  UtlRef<CQkCmdObject> made(kind == 1 ? object->Duplicate() : object);
  if (!made || !g_insert(made.get(), parent, position)) return 0;
  if (record) {
    *record = new CQkChangeRecord(made.get());
    (*record)->AddReference();
  }
  if (inserted) {
    // The caller gets a reference of its own, because the one in made ends with this function.
    made->AddReference();
    *inserted = made.get();
  }
  return 1;
}

CmdObjectCommandHandler CmdSetObjectCommandHandler(CmdObjectCommandHandler handler) {
  return std::exchange(g_objectCommand, handler);
}

int CmdRunObjectCommand(CQkCmdObject* object, const int16_t (&words)[8]) {
  return object && g_objectCommand ? g_objectCommand(object, words) : 0;
}
