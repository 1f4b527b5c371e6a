// Attribute items: the attributes an object answers, in page order, each
// with its value, a kind, a state and a flag word, for property pages and
// the information model.
#include <algorithm>

#include "catalogue_internal.h"
#include "qkcmd.h"

namespace {

// Tests by trial: a value record is filled from the object and thrown away. Unknown ids and rows
// of another kind, such as groups, are refused before the object is asked.
bool Answers(CQkCmdObject* object, uint16_t id) {
  const CmdAttributeRow* row = CmdFindAttribute(id);
  if (!row || row->kind != CmdAttrKind::Attribute) return false;
  CQkAttrValue record(id);
  return record.Fill(object) != 0;
}

// The earliest place of an id stays. The search comes before Answers, so an id already in the
// order is not filled again.
void Add(std::vector<uint16_t>* order, CQkCmdObject* object, uint16_t id) {
  if (std::find(order->begin(), order->end(), id) == order->end() && Answers(object, id)) order->push_back(id);
}

// The ids in the order the object stores them.
std::vector<uint16_t> StoredOrder(CQkCmdObject* object) {
  std::vector<uint16_t> ids;
  CArchive store;
  object->SerializeAttribute(store, 0);
  const std::vector<BYTE>& bytes = store.Stored();
  CArchive read(bytes.data(), bytes.size());
  // A stream that ends inside a value throws, and the ids read so far are kept.
  try {
    while (read.Remaining() >= 2) {
      uint16_t id = read.ReadUInt16();
      const CmdAttributeRow* row = CmdFindAttribute(id);
      // Without a row the length of the value is unknown, and the next id could not be found, so
      // reading stops here.
      if (!row) break;
      ids.push_back(id);
      // A size of 0 or more is skipped as bytes: with a size of 4, an id at offset 0 is followed
      // by the next at offset 6. A negative size means strings, one for Text and four for the
      // other such types.
      int size = CmdStreamSize(row->type);
      if (size >= 0)
        read.Skip(static_cast<size_t>(size));
      else
        for (int i = row->type == CmdValueType::Text ? 1 : 4; i > 0; --i) read.ReadString();
    }
  } catch (const CArchiveException&) {
  }
  return ids;
}

}  // namespace

std::vector<uint16_t> CmdGetPageOrder(CQkCmdObject* object) {
  std::vector<uint16_t> order;
  if (!object) return order;
  std::vector<CQkTypeDefinition*> chain;
  // Each base is put in front, so the parameters of the root type come first and those of the
  // object's own type last.
  for (CQkTypeDefinition* t = object->GetTypeDefinition(); t; t = t->GetBase()) chain.insert(chain.begin(), t);
  for (CQkTypeDefinition* type : chain) {
    const QKPARAMLIST* params = type->GetParameterList();
    // The list ends at its count or at the first zero id, whichever comes first.
    for (int k = 0; params && k < params->count && params->ids[k]; ++k) {
      uint16_t id = params->ids[k];
      const CmdAttributeRow* row = CmdFindAttribute(id);
      // A group takes no place itself; its members stand where it was.
      if (row && row->kind == CmdAttrKind::Group)
        for (uint16_t member : CmdExpandGroup(id)) Add(&order, object, member);
      else
        Add(&order, object, id);
    }
  }
  // Adds what the type definitions did not name; ids already placed do not move.
  for (uint16_t id : StoredOrder(object)) Add(&order, object, id);
  // Attributes the map answers but the object does not store come last.
  for (const QKCMDMAP* map = object->GetCommandMap(); map; map = map->base)
    for (const QKCMDMAP_ENTRY* e = map->entries; e && (e->id || e->handler); ++e)
      if (e->id > kCmdGetAttribute && e->id < kCmdSetAttribute) Add(&order, object, e->id - kCmdGetAttribute);
  return order;
}

std::vector<UtlRef<CQkAttrItem>> CmdGetItems(CQkCmdObject* object) {
  std::vector<UtlRef<CQkAttrItem>> items;
  for (uint16_t id : CmdGetPageOrder(object)) {
    UtlRef<CQkAttrItem> item(new CQkAttrItem(id));
    // The result is not tested, since CmdGetPageOrder lists only ids whose trial fill succeeded.
    item->Value().Fill(object);
    items.push_back(item);
  }
  return items;
}

// ---------------------------------------------------------------- items

CQkAttrItem::CQkAttrItem(uint16_t id) : value_(id) {}

// Points and spacings count as two components, colors and faces as a record. A value kind not
// named here is taken as a single value.
int16_t CQkAttrItem::GetKind() const {
  switch (value_.GetKind()) {
    case CQkAttrValue::kPoint:
    case CQkAttrValue::kSpacing:
      return kCmdItemTwoComponents;
    case CQkAttrValue::kText:
      return kCmdItemText;
    case CQkAttrValue::kColors:
    case CQkAttrValue::kFaces:
      return kCmdItemRecord;
    default:
      return kCmdItemSingle;
  }
}

// The id goes in through the constructor; value, state and flags must be copied one by one, so a
// new field needs a line here too.
CQkAttrItem* CQkAttrItem::Copy() {
  auto* copy = new CQkAttrItem(GetId());
  copy->value_.CopyValue(value_);
  copy->state_ = state_;
  copy->flags_ = flags_;
  return copy;
}

// Option 1 applies the value through a change record made for the object; any other option applies
// it directly. A null object gives 0.
int CQkAttrItem::Apply(CQkCmdObject* object, int option) {
  if (!object) return 0;
  if (option != 1) return value_.Apply(object, nullptr);
  UtlRef<CQkChangeRecord> record(new CQkChangeRecord(object));
  return record->Apply(&value_);
}
