// Command objects: the exchange through the command map, the tree of named
// children, and the framework's part of storing and loading an object.
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue_internal.h"
#include "qkcmd.h"

namespace {

// GetChildRole returns a reference, so an index out of range needs an empty string that outlives
// the call.
const std::string kNoRole;

// Only A to Z are folded; other bytes pass through, so accented letters that differ in case count
// as different names.
std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

}  // namespace

// The children's names, case folded, so that a free number is found without
// walking the children for each number tried. A base's floor is a number
// below which every number is known to be taken; it only holds while names
// are added, so any name that goes away clears the floors.
struct CQkCmdObject::NameIndex {
  // Counts, not a plain set: AddChild lets two children carry the same name, and removing one of
  // them must leave the name taken.
  std::unordered_map<std::string, int> counts;
  std::unordered_map<std::string, int> floors;

  void Add(std::string_view name) { ++counts[Folded(name)]; }
  void Remove(std::string_view name) {
    auto it = counts.find(Folded(name));
    // FreeName tests whether a key is present, not its number, so a count that reaches zero has to
    // leave the map.
    if (it != counts.end() && --it->second == 0) counts.erase(it);
    floors.clear();
  }
};

// Returns base plus the smallest free number. The index is built on the first call and from then
// on kept in step by AddChild, RemoveChild and Rename. With children "Plot1" and "plot2", base
// "Plot" finds 1 and 2 taken and gives "Plot3".
std::string CQkCmdObject::FreeName(const std::string& base) {
  if (!names_) {
    names_ = new NameIndex;
    for (const Child& child : children_) names_->Add(child.object->name_);
  }
  std::string folded = Folded(base);
  int& floor = names_->floors[folded];
  for (int n = floor < 1 ? 1 : floor;; ++n) {
    std::string number = std::to_string(n);
    if (!names_->counts.count(folded + number)) {
      // The floor is the number handed out, not the one after it, because the caller may never use
      // the name.
      floor = n;
      return base + number;
    }
  }
}

// The owner's index has to lose the old name before name_ is overwritten. Every later change of an
// owned child's name must come through here, or FreeName works from stale counts.
void CQkCmdObject::Rename(std::string name) {
  if (owner_ && owner_->names_) {
    owner_->names_->Remove(name_);
    owner_->names_->Add(name);
  }
  name_ = std::move(name);
}

void CQkCmdObject::SetObjectName(std::string_view name) { Rename(std::string(name)); }

CQkCmdObject::CQkCmdObject() = default;

CQkCmdObject::~CQkCmdObject() {
  // The undo stack may hold children; it goes first.
  if (rootState_) CmdFreeRootState(std::exchange(rootState_, nullptr));
  // The list is emptied before any child is touched, and each child loses its owner before the
  // release, since a child that is held elsewhere lives on and must not point back here.
  std::vector<Child> children = std::move(children_);
  for (Child& child : children) {
    child.object->SetOwner(nullptr);
    child.object->ReleaseReference();
  }
  delete std::exchange(names_, nullptr);
}

// Getting and setting an attribute are two command numbers, each made by adding a base to the
// attribute's id; ExecuteCommand gets that number with the record's own value.
int CQkCmdObject::ExchangeAttribute(CQkAttrValue* record, CQkObject*, int get) {
  if (!record) return 0;
  uint32_t id = record->GetAttributeId() + (get ? kCmdGetAttribute : kCmdSetAttribute);
  // The sum is made in 32 bits so that one too large for a command number is refused here instead
  // of wrapping round to another command in the cast.
  if (id > 0xFFFF) return 0;
  QkCommandRecord command{static_cast<uint16_t>(id), record->GetValue()};
  return ExecuteCommand(&command);
}

// The name goes through Rename to keep an owner's index right. Children, owner and undo state stay
// as they are.
void CQkCmdObject::CopyBase(const CQkCmdObject& other) {
  Rename(other.name_);
  stateFlags_ = other.stateFlags_;
  instanceState_ = other.instanceState_;
}

const char* CQkCmdObject::GetKindName() {
  CQkTypeDefinition* type = GetTypeDefinition();
  return type ? type->GetTypeName().c_str() : "";
}

// The bracket gathers what is recorded inside it into one undo step. An attribute that either
// object cannot fill is passed over, and equal values are not applied again.
CQkCmdObject* CQkCmdObject::TakeOverAttributes(CQkCmdObject* other) {
  if (!other) return nullptr;
  if (other == this) return this;
  CmdBeginChange(this, 0);
  for (uint16_t id : CmdGetPageOrder(this)) {
    CQkAttrValue theirs(id);
    CQkAttrValue mine(id);
    if (theirs.Fill(other) && mine.Fill(this) && !theirs.SameValue(mine)) theirs.Apply(this, nullptr);
  }
  CmdEndChange(this, 0);
  return this;
}

int32_t CQkCmdObject::GetTypeId() {
  CQkTypeDefinition* type = GetTypeDefinition();
  return type ? type->GetTypeId() : -1;
}

// ---------------------------------------------------------------- tree

CQkCmdObject* CQkCmdObject::GetChild(int index) const {
  return index >= 0 && index < GetChildCount() ? children_[static_cast<size_t>(index)].object : nullptr;
}

const std::string& CQkCmdObject::GetChildRole(int index) const {
  return index >= 0 && index < GetChildCount() ? children_[static_cast<size_t>(index)].role : kNoRole;
}

int CQkCmdObject::IndexOfChild(const CQkCmdObject* child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].object == child) return static_cast<int>(i);
  return -1;
}

// Returns 0 and changes nothing when the child is null, is this object, has an owner already or is
// an ancestor. A given name is taken without a check for duplicates, so a caller that needs unique
// names looks first, as CmdInsertObject does.
int CQkCmdObject::AddChild(CQkCmdObject* child, std::string_view role, std::string_view name, int position) {
  if (!child || child == this || child->owner_) return 0;
  // An ancestor as a child would close a ring, and walks up the owners, such as GetPath, would not
  // end.
  for (CQkCmdObject* o = this; o; o = o->owner_)
    if (o == child) return 0;
  if (!name.empty()) {
    // Written directly, not through Rename: the child has no owner yet, so no index knows its old
    // name.
    child->name_ = name;
  } else if (child->name_.empty()) {
    CQkTypeDefinition* type = child->GetTypeDefinition();
    child->name_ = FreeName(type && !type->IsAbstract() ? type->GetTypeName() : std::string("Object"));
  }
  // A negative position, 0xFFFF or one past the end appends. With three children, 1 makes the new
  // one the second, while 3 and 7 both put it last.
  size_t at = position < 0 || position == 0xFFFF || static_cast<size_t>(position) > children_.size()
                  ? children_.size()
                  : static_cast<size_t>(position);
  // This count belongs to the list; RemoveChild or the destructor gives it back.
  child->AddReference();
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), Child{child, std::string(role)});
  if (names_) names_->Add(child->name_);
  child->SetOwner(this);
  // The identifier is the place at insertion, counted from 1. Siblings that move back are not
  // renumbered, so IndexOfChild tells the present place.
  child->SetIdentifier(static_cast<int16_t>(at + 1));
  return 1;
}

// The release comes last because it may destroy the child, whose name and owner are still needed
// before it. A caller that uses the child afterwards needs a reference of its own, as
// CmdDeleteObject takes.
int CQkCmdObject::RemoveChild(CQkCmdObject* child) {
  int i = IndexOfChild(child);
  if (i < 0) return 0;
  children_.erase(children_.begin() + i);
  if (names_) names_->Remove(child->name_);
  child->SetOwner(nullptr);
  child->ReleaseReference();
  return 1;
}

CQkCmdObject* CQkCmdObject::FindChildByName(std::string_view name) const {
  for (const Child& child : children_)
    if (CmdEqualsFolded(child.object->name_, name)) return child.object;
  return nullptr;
}

// The index counts from 1 among children of that role only: with roles Plot, AxisX, Plot, asking
// for "plot" and 2 gives the third child. Zero or less finds nothing.
CQkCmdObject* CQkCmdObject::FindChild(std::string_view role, int index) const {
  int n = 0;
  for (const Child& child : children_)
    if (CmdEqualsFolded(child.role, role) && ++n == index) return child.object;
  return nullptr;
}

// The text is tried as a type name first, and then derived types count too. A known type returns 1
// even when no child matches, whereas a role is known only if some child has it.
int CQkCmdObject::CountChildren(std::string_view typeOrRole, int* count) const {
  std::string name(typeOrRole);
  int32_t typeId = CmdGetTypeId(name.c_str());
  CQkTypeDefinition* type = typeId >= 0 ? CmdGetTypeDefinition(typeId) : nullptr;
  int n = 0;
  bool roleKnown = false;
  for (const Child& child : children_) {
    bool match;
    if (type) {
      match = child.object->IsKindOf(type);
    } else {
      match = CmdEqualsFolded(child.role, typeOrRole);
      roleKnown = roleKnown || match;
    }
    if (match) ++n;
  }
  if (count) *count = n;
  return type || roleKnown ? 1 : 0;
}

// Each part names a child of the object found before it. An empty part, as from a doubled or
// trailing backslash, gives null.
CQkCmdObject* CQkCmdObject::FindPath(std::string_view path) {
  if (path.empty()) return nullptr;
  CQkCmdObject* at = this;
  for (;;) {
    size_t cut = path.find('\\');
    std::string_view name = path.substr(0, cut);
    at = name.empty() ? nullptr : at->FindChildByName(name);
    if (!at || cut == std::string_view::npos) return at;
    path.remove_prefix(cut + 1);
  }
}

// The root's name is left out because FindPath starts with the root's children; the root's own
// path is therefore empty.
std::string CQkCmdObject::GetPath() const {
  std::string path;
  for (const CQkCmdObject* o = this; o && o->owner_; o = o->owner_)
    path = path.empty() ? o->name_ : o->name_ + "\\" + path;
  return path;
}

bool CQkCmdObject::IsKindOf(const CQkTypeDefinition* type) const {
  CQkTypeDefinition* mine = GetTypeDefinition();
  return mine && type && mine->DerivesFrom(type);
}

// ---------------------------------------------------------------- storage

void CQkCmdObject::SerializeVersion(CArchive& archive) {
  CQkTypeDefinition* type = GetTypeDefinition();
  // An object without a type definition stores and expects version 1.
  uint16_t version = type ? type->GetVersion() : 1;
  if (archive.IsStoring()) {
    archive.WriteUInt16(version);
  } else if (archive.ReadUInt16() != version) {
    // Another build's object is read all the same; the flag tells the framework.
    SetStateFlags(kCmdStateVersionMismatch);
  }
}

void CQkCmdObject::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive.WriteString(name_);
    archive.WriteUInt16(stateFlags_);
    // One call with id 0 stands for all attributes when storing. Whatever it writes must be pairs
    // of id and value, since loading reads pairs until it meets the 0 written next.
    SerializeAttribute(archive, 0);
    archive.WriteUInt16(0);
    // A child with no stored class is left out, count and role alike, so
    // that the record still reads back.
    std::vector<const Child*> stored;
    for (const Child& child : children_) {
      const CRuntimeClass* runtimeClass = child.object ? child.object->GetRuntimeClass() : nullptr;
      if (runtimeClass && runtimeClass->m_lpszClassName) stored.push_back(&child);
    }
    archive.WriteUInt32(static_cast<uint32_t>(stored.size()));
    for (const Child* child : stored) {
      archive.WriteString(child->role);
      CmdStoreRecord(archive, child->object);
    }
    return;
  }
  Rename(archive.ReadString());
  // Or-ed in, so that flags already set on this object survive the load.
  stateFlags_ |= archive.ReadUInt16();
  for (uint16_t id = archive.ReadUInt16(); id != 0; id = archive.ReadUInt16()) SerializeAttribute(archive, id);
  uint32_t count = archive.ReadUInt32();
  // Every child needs some bytes: a count beyond what is left is damage.
  if (count > archive.Remaining()) throw CArchiveException();
  for (uint32_t i = 0; i < count; ++i) {
    std::string role = archive.ReadString();
    CQkCmdObject* child = CmdLoadRecordOrThrow(archive);
    UtlRef<CQkCmdObject> hold(child);
    // A child stored with an empty name gets a free one in AddChild.
    AddChild(child, role, child->name_);
  }
}

int CQkCmdObject::SerializeAttribute(CArchive& archive, uint16_t id) {
  if (archive.IsStoring()) return 1;
  // No class of the chain took the id: skip its value by the catalogue.
  const CmdAttributeRow* row = CmdFindAttribute(id);
  // Without a usable row the length of the value is unknown, and nothing after it in the archive
  // could be found.
  if (!row || row->kind == CmdAttrKind::Group)
    throw CQkRecordError("it holds attribute " + std::to_string(id) + ", which the attribute catalogue does not know");
  // A negative size marks a value kept as strings: one for Text, four for the other types of that
  // sort.
  int size = CmdStreamSize(row->type);
  if (size >= 0) {
    archive.Skip(static_cast<size_t>(size));
  } else if (row->type == CmdValueType::Text) {
    archive.ReadString();
  } else {
    for (int i = 0; i < 4; ++i) archive.ReadString();
  }
  return 1;
}

// Creates the state on first use. Code that must not create one asks PeekRootState, which is how
// CmdApplyValue spots a root with nothing to keep or tell.
CmdRootState* CQkCmdObject::GetRootState() {
  if (!rootState_) rootState_ = CmdNewRootState(this);
  return rootState_;
}
