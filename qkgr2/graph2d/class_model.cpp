// Registration of the plug-in's classes with the command library.
#include "class_model.h"

// Builds missing bases first, since a definition is constructed with a pointer to its base's.
// Later calls return the existing one. The new definition has no holder yet; QkRegisterClass adds
// it.
CQkTypeDefinition* QkBuildTypeDefinition(QkClassRecord* record) {
  if (!record->type) {
    CQkTypeDefinition* base = record->base ? QkBuildTypeDefinition(record->base) : nullptr;
    // Counted once per derived definition built, not per call, to match the single release when
    // that definition is destroyed.
    if (base) ++record->base->typeHolders;
    record->type = new CQkTypeDefinition(record->typeName, record->commandName, record->params, base, 0,
                                         record->factory, 0, CmdRunSetCommand, 1);
  }
  return record->type;
}

namespace {

// Drops one holder of the record's type definition; the last one destroys it
// and lets go of the base's.
void ReleaseTypeDefinition(QkClassRecord* record) {
  if (--record->typeHolders > 0 || !record->type) return;
  delete record->type;
  record->type = nullptr;
  // Only after the delete, so a base outlives what was built on it. A registered base with two
  // derived definitions has 3 holders and goes with the third release.
  if (record->base) ReleaseTypeDefinition(record->base);
}

}  // namespace

void QkRegisterClass(QkClassRecord* record) {
  CmdRegisterObjectClass(record->runtimeClass);
  CmdListType(QkBuildTypeDefinition(record));
  ++record->typeHolders;
  if (record->caption && !record->page) {
    record->page = new CQkPropertyPageDef(kCmdPageCaption, record->type, record->caption, nullptr);
    CmdListPage(record->page);
  }
}

void QkUnregisterClass(QkClassRecord* record) {
  // The page was built with the type definition, so it goes first.
  delete record->page;
  record->page = nullptr;
  ReleaseTypeDefinition(record);
  // The record goes with the library: the class library must not keep it.
  CmdUnregisterObjectClass(record->runtimeClass);
}

void QkRegisterClasses(QkClassRecord* const* records, int count) {
  for (int i = 0; i < count; ++i) QkRegisterClass(records[i]);
}

void QkUnregisterClasses(QkClassRecord* const* records, int count) {
  for (int i = count - 1; i >= 0; --i) QkUnregisterClass(records[i]);
}

bool QkIsOwnAttribute(const uint16_t* ownIds, uint16_t id) {
  for (int i = 0; ownIds && ownIds[i]; ++i)
    if (ownIds[i] == id) return true;
  return false;
}

// Returns -1 only for an id that is not its own, which sends the caller to the base class. A null
// record, or an own id without a handler, gives 0 and stops there.
int QkExchangeOwnAttribute(CQkCmdObject* object, const QKCMDMAP_ENTRY* entries, const uint16_t* ownIds,
                           CQkAttrValue* record, int get) {
  if (!record) return 0;
  uint16_t id = record->GetAttributeId();
  if (!QkIsOwnAttribute(ownIds, id)) return -1;
  // Id 5 looks for entry 10005 to get and 20005 to set.
  uint32_t wanted = id + (get ? kCmdGetAttribute : kCmdSetAttribute);
  for (const QKCMDMAP_ENTRY* e = entries; e && (e->id || e->handler); ++e)
    if (e->id == wanted && e->zero == 0 && e->handler) return e->handler(object, record->GetValue());
  return 0;
}
