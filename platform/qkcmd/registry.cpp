// The registry of types and property pages: listing and unlisting, type ids
// by name, default objects and the creation of objects by type.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_internal.h"
#include "qkcmd.h"

// Gives the free functions below references to the listing state kept inside types and pages. They
// both read and set it through these, so listed flag, id and slot have to be changed together.
struct CmdRegistryAccess {
  static bool& Listed(CQkTypeDefinition* type) { return type->listed_; }
  static int32_t& Id(CQkTypeDefinition* type) { return type->typeId_; }
  static CQkCmdObject*& Default(CQkTypeDefinition* type) { return type->defaultObject_; }
  static bool& Listed(CQkPropertyPageDef* page) { return page->listed_; }
};

namespace {

// Slots and reserved share one index and must grow together. The pointers in slots and pages are
// not owned: the destructors of types and pages take themselves out.
struct Registry {
  // Ids are slots: a slot keeps its id while its type stays listed, and for
  // good when CmdRegisterType gave its name an id (reserved).
  std::vector<CQkTypeDefinition*> slots;
  std::vector<std::string> reserved;  // per slot; empty when not reserved
  std::vector<CQkPropertyPageDef*> pages;
  uint16_t generation = 1;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

// Marks ids cached by callers as stale after a listing change. The counter goes from 65535 to 1,
// leaving out 0, so a zero-filled cache never matches.
void Moved() {
  if (++Reg().generation == 0) Reg().generation = 1;
}

// Abstract types hold slots but are passed over here, so their names neither clash with others nor
// lead to an id.
CQkTypeDefinition* FindListedType(std::string_view name) {
  if (name.empty()) return nullptr;
  for (CQkTypeDefinition* type : Reg().slots)
    if (type && !type->IsAbstract() && CmdEqualsFolded(type->GetTypeName(), name)) return type;
  return nullptr;
}

// Returns the number it reports, so a caller can report and leave in one statement.
int Refuse(const std::string& text) {
  UtlReportMessage(75, text);
  return 75;
}

// The command of a listed type or kind 20 page: a name that is known, in
// any case, is refused.
int CheckCommandName(const std::string& name) {
  if (name.empty()) return 0;
  if (CmdCommandExistsFolded(name.c_str())) return Refuse("the command name \"" + name + "\" is known already");
  return 0;
}

// While this is null, or when it returns an empty role, CmdCreateObject uses the object's kind
// name as the role.
CmdChildRoleHandler g_childRole = nullptr;

}  // namespace

// ---------------------------------------------------------------- type definitions

CQkTypeDefinition::CQkTypeDefinition(const char* typeName, const char* commandName, const QKPARAMLIST* params,
                                     CQkTypeDefinition* base, int, QkObjectFactory factory, int,
                                     CmdCommandHandler handler, uint16_t version)
    : typeName_(typeName ? typeName : ""),
      commandName_(commandName ? commandName : ""),
      params_(params),
      base_(base),
      factory_(factory),
      handler_(handler),
      version_(version) {}

// The slot is emptied but not removed, since removing it would shift the ids of all later types. A
// reserved name stays beside it, ready for the type's return.
CQkTypeDefinition::~CQkTypeDefinition() {
  if (listed_) {
    if (!IsAbstract()) CmdUnfeed(typeId_, commandName_);
    auto& slots = Reg().slots;
    if (typeId_ >= 0 && static_cast<size_t>(typeId_) < slots.size()) slots[static_cast<size_t>(typeId_)] = nullptr;
    if (!commandName_.empty()) CmdUnregisterCommand(commandName_.c_str());
    listed_ = false;
    Moved();
  }
  if (defaultObject_) std::exchange(defaultObject_, nullptr)->ReleaseReference();
}

bool CQkTypeDefinition::DerivesFrom(const CQkTypeDefinition* type) const {
  for (const CQkTypeDefinition* t = this; t; t = t->base_)
    if (t == type) return true;
  return false;
}

// Every refusal comes before the first change, so a type refused with 75 leaves the registry as it
// was. Abstract types skip the name and command checks.
int CmdListType(CQkTypeDefinition* type) {
  if (!type) return Refuse("a null type definition cannot be listed");
  if (CmdRegistryAccess::Listed(type)) return Refuse("the type \"" + type->GetTypeName() + "\" is listed already");
  if (!type->IsAbstract()) {
    if (CQkTypeDefinition* known = FindListedType(type->GetTypeName())) {
      if (known->GetTypeName() == type->GetTypeName())
        return Refuse("the type name \"" + type->GetTypeName() + "\" is taken");
      return Refuse("the type name \"" + type->GetTypeName() + "\" differs from \"" + known->GetTypeName() +
                    "\" only in case");
    }
    if (int refused = CheckCommandName(type->GetCommandName())) return refused;
  }
  auto& slots = Reg().slots;
  auto& reserved = Reg().reserved;
  // A name that was given an id before keeps it.
  size_t slot = slots.size();
  // With three slots in use, CmdRegisterType("Axis") reserves id 3. A type "axis" listed later
  // finds slot 3 empty with a matching name and takes it, where it would otherwise get a new slot
  // at the end. Abstract types don't enter this loop and get a new slot.
  for (size_t i = 0; !type->IsAbstract() && i < slots.size(); ++i)
    if (!slots[i] && CmdEqualsFolded(reserved[i], type->GetTypeName())) slot = i;
  if (slot == slots.size()) {
    slots.push_back(nullptr);
    reserved.emplace_back();
  }
  slots[slot] = type;
  // The id must be set before CmdFeedType, which reads it from the type to register the class.
  CmdRegistryAccess::Id(type) = static_cast<int32_t>(slot);
  CmdRegistryAccess::Listed(type) = true;
  // A type without a handler of its own gets the generic CmdRunSetCommand.
  if (!type->IsAbstract() && !type->GetCommandName().empty())
    CmdRegisterCommand(type->GetCommandName().c_str(), type->GetHandler() ? type->GetHandler() : CmdRunSetCommand);
  CmdFeedType(type, "");
  Moved();
  return 0;
}

// ---------------------------------------------------------------- pages

CQkPropertyPageDef::CQkPropertyPageDef(int kind, CQkTypeDefinition* type, const char* caption, QkPageHandler handler)
    : kind_(kind), type_(type), caption_(caption ? caption : ""), handler_(handler) {}

CQkPropertyPageDef::~CQkPropertyPageDef() {
  if (!listed_) return;
  auto& pages = Reg().pages;
  pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
  // Only handler pages registered a command, so only they take one back. The id -1 tells CmdUnfeed
  // that there is no class to unregister.
  if (kind_ == kCmdPageHandler && type_ && !type_->GetCommandName().empty()) {
    CmdUnfeed(-1, type_->GetCommandName());
    CmdUnregisterCommand(type_->GetCommandName().c_str());
  }
  listed_ = false;
  // The class keeps its type name when its caption goes.
  if (kind_ == kCmdPageCaption && type_ && type_->GetTypeId() >= 0 && CmdGetTypeDefinition(type_->GetTypeId()) == type_)
    CmdFeedType(type_, "");
  Moved();
}

// Returns 0, or 75 with nothing changed. A handler page brings its type's command into use
// although that type need not be listed itself.
int CmdListPage(CQkPropertyPageDef* page) {
  if (!page || !page->GetType()) return Refuse("a page needs a type definition");
  if (CmdRegistryAccess::Listed(page)) return Refuse("the page is listed already");
  if (page->GetKind() != kCmdPageCaption && page->GetKind() != kCmdPageHandler)
    return Refuse("pages are of kind 1 or 20");
  if (page->GetKind() == kCmdPageHandler) {
    const std::string& command = page->GetType()->GetCommandName();
    if (command.empty()) return Refuse("a kind 20 page needs a command name");
    // Folded comparison also keeps a page's command from sharing a name with a listed type, which
    // CheckCommandName alone would not notice.
    if (FindListedType(command)) return Refuse("the command name \"" + command + "\" names a type");
    if (int refused = CheckCommandName(command)) return refused;
    CmdRegisterCommand(command.c_str(),
                       page->GetType()->GetHandler() ? page->GetType()->GetHandler() : CmdRunSetCommand);
  }
  Reg().pages.push_back(page);
  CmdRegistryAccess::Listed(page) = true;
  // A caption is passed on only while its type holds its slot, so the type has to be listed before
  // its caption page.
  CQkTypeDefinition* type = page->GetType();
  if (page->GetKind() == kCmdPageHandler)
    CmdFeedLegacyCommand(type);
  else if (type->GetTypeId() >= 0 && CmdGetTypeDefinition(type->GetTypeId()) == type)
    CmdFeedType(type, page->GetCaption());
  Moved();
  return 0;
}

uint16_t CmdGetRegistryGeneration() { return Reg().generation; }

// ---------------------------------------------------------------- look-ups

int32_t CmdGetTypeId(const char* typeName) {
  if (!typeName || !*typeName) return -1;
  if (CQkTypeDefinition* type = FindListedType(typeName)) return type->GetTypeId();
  const auto& reserved = Reg().reserved;
  for (size_t i = 0; i < reserved.size(); ++i)
    if (!reserved[i].empty() && CmdEqualsFolded(reserved[i], typeName)) return static_cast<int32_t>(i);
  return -1;
}

int32_t CmdRegisterType(const char* typeName) {
  if (!typeName || !*typeName) return -1;
  if (int32_t known = CmdGetTypeId(typeName); known >= 0) {
    auto& name = Reg().reserved[static_cast<size_t>(known)];
    // The name of a type that is listed already becomes reserved here, so its id outlasts the
    // type's removal.
    if (name.empty()) name = typeName;
    return known;
  }
  // The generation stays unchanged: a new reservation moves no existing id, and failed look-ups
  // are not cached.
  Reg().slots.push_back(nullptr);
  Reg().reserved.emplace_back(typeName);
  return static_cast<int32_t>(Reg().slots.size() - 1);
}

// Null stands for an id out of range as well as for a slot that is empty or only reserved.
CQkTypeDefinition* CmdGetTypeDefinition(int32_t typeId) {
  auto& slots = Reg().slots;
  return typeId >= 0 && static_cast<size_t>(typeId) < slots.size() ? slots[static_cast<size_t>(typeId)] : nullptr;
}

// Abstract types are skipped because CmdListType registers no command for them.
CQkTypeDefinition* CmdFindTypeByCommand(const char* commandName) {
  if (!commandName || !*commandName) return nullptr;
  for (CQkTypeDefinition* type : Reg().slots)
    if (type && !type->IsAbstract() && CmdEqualsFolded(type->GetCommandName(), commandName)) return type;
  return nullptr;
}

// Finds the page listed first for the type, whichever of the two kinds it is.
CQkPropertyPageDef* CmdFindPage(const CQkTypeDefinition* type) {
  for (CQkPropertyPageDef* page : Reg().pages)
    if (page->GetType() == type) return page;
  return nullptr;
}

CQkPropertyPageDef* CmdFindPageByCommand(const char* commandName) {
  if (!commandName || !*commandName) return nullptr;
  for (CQkPropertyPageDef* page : Reg().pages)
    if (page->GetKind() == kCmdPageHandler && CmdEqualsFolded(page->GetType()->GetCommandName(), commandName))
      return page;
  return nullptr;
}

// The result is in id order and includes abstract types. Empty slots are left out, so a position
// in it is not an id.
std::vector<CQkTypeDefinition*> CmdListedTypes() {
  std::vector<CQkTypeDefinition*> types;
  for (CQkTypeDefinition* type : Reg().slots)
    if (type) types.push_back(type);
  return types;
}

std::vector<CQkPropertyPageDef*> CmdListedPages() { return Reg().pages; }

// ---------------------------------------------------------------- objects

CQkCmdObject* CmdGetDefaultObject(int32_t typeId, int create) {
  CQkTypeDefinition* type = CmdGetTypeDefinition(typeId);
  if (!type) return nullptr;
  // A reference to the type's own pointer, so that the assignment below stores the new object in
  // the type.
  CQkCmdObject*& object = CmdRegistryAccess::Default(type);
  if (!object && create == 1 && type->GetFactory()) {
    object = type->GetFactory()();
    if (object) object->AddReference();
  }
  return object;
}

int CmdDropDefaultObject(int32_t typeId) {
  CQkTypeDefinition* type = CmdGetTypeDefinition(typeId);
  if (!type || !CmdRegistryAccess::Default(type)) return 0;
  // The pointer is cleared before the release, so code run by the object's destruction no longer
  // finds it as the default.
  std::exchange(CmdRegistryAccess::Default(type), nullptr)->ReleaseReference();
  return 1;
}

// Without a parent the object comes back with no reference taken here, and position is ignored.
CQkCmdObject* CmdCreateObject(int32_t typeId, CQkCmdObject* parent, const char* name, int position, int32_t, int32_t,
                              int32_t, int32_t) {
  CQkTypeDefinition* type = CmdGetTypeDefinition(typeId);
  if (!type || !type->GetFactory()) return nullptr;
  CQkCmdObject* object = type->GetFactory()();
  if (!object) return nullptr;
  if (!parent) {
    if (name && *name) object->SetObjectName(name);
    return object;
  }
  // Holds the object through the role handler and AddChild, either of which may take and release
  // references.
  UtlRef<CQkCmdObject> hold(object);
  std::string role = g_childRole ? g_childRole(parent, object) : std::string();
  if (role.empty()) role = object->GetKindName();
  return parent->AddChild(object, role, name ? name : "", position) ? object : nullptr;
}

CmdChildRoleHandler CmdSetChildRoleHandler(CmdChildRoleHandler handler) { return std::exchange(g_childRole, handler); }

// The cache pair is id and generation. Starting from {0, 0} at generation 5, the look-up finds,
// say, 12 and stores {12, 5}; later calls skip the name search until a listing change makes the
// generation 6. An unknown name is not cached, so it is looked up again each time.
CQkCmdObject* CmdCreateObjectByClassName(const char* typeName, uint16_t cache[2], const char* text1, const char*) {
  int32_t typeId = -1;
  uint16_t generation = CmdGetRegistryGeneration();
  if (cache && cache[1] == generation) {
    typeId = cache[0];
  } else {
    typeId = CmdGetTypeId(typeName);
    if (cache && typeId >= 0) {
      cache[0] = static_cast<uint16_t>(typeId);
      cache[1] = generation;
    }
  }
  CQkCmdObject* object = CmdCreateObject(typeId, nullptr, text1, -1);
  // The caller receives a reference here and has to release it, unlike with CmdCreateObject.
  if (object) object->AddReference();
  return object;
}
