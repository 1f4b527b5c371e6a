// The information model: classes, commands, subcommands, records of values
// and named value sets, as the information built-ins read them, filled from
// the registry and the catalogue.
#include <charconv>
#include <map>
#include <string>

#include "catalogue_internal.h"
#include "qkcmd.h"

struct CmdInfoAccess {
  static UtlRef<CQkCmdObject>& Object(CQkInfoRecord* r) { return r->object_; }
  static UtlRef<CQkCommandDefinition>& Definition(CQkInfoRecord* r) { return r->definition_; }
  static UtlRef<CQkSubcommandList>& List(CQkInfoRecord* r) { return r->list_; }
  static UtlRef<CQkValueIterator>& Values(CQkInfoRecord* r) { return r->values_; }
};

namespace {

// ---------------------------------------------------------------- subcommands

CmdSubcommand SubcommandOf(const CmdAttributeRow& row) {
  CmdSubcommand sub;
  sub.number = static_cast<int16_t>(row.id);
  sub.name = row.keyword;
  if ((row.form == CmdTextForm::Enumeration || row.form == CmdTextForm::Color || row.form == CmdTextForm::Coded) &&
      row.table) {
    const CmdTableText* texts = nullptr;
    int n = CmdGetTableTexts(row.table, &texts);
    for (int i = 0; i < n; ++i)
      if (!texts[i].synonym) sub.value.options.push_back(texts[i].text);
    if (!sub.value.options.empty()) {
      sub.flags |= kCmdSubOptionList;
      sub.value.kind = kCmdValueOptionList;
    }
  }
  if (row.hasRange) {
    sub.flags |= kCmdSubRange;
    if (!sub.value.kind) sub.value.kind = kCmdValueRange;
    sub.value.low = static_cast<float>(row.low);
    sub.value.high = static_cast<float>(row.high);
  }
  if (row.flags & kCmdAttrSynonym) sub.flags |= kCmdSubSynonym;
  if (row.flags & kCmdAttrNoLongerUsed) sub.flags |= kCmdSubNoLongerUsed;
  if (row.flags & kCmdAttrRequired) sub.flags2 |= kCmdSubRequired;
  return sub;
}

// A type's Set command: Name, then the attributes in page order.
class TypeDefinition : public CQkCommandDefinition {
 public:
  explicit TypeDefinition(CQkTypeDefinition* type) : CQkCommandDefinition(type->GetCommandName()), type_(type) {}

  CQkSubcommandList* MakeSubcommandList(CQkCmdObject* object) override {
    auto* list = new CQkSubcommandList;
    list->subcommands.push_back(SubcommandOf(*CmdFindAttribute(1165)));
    CQkCmdObject* source = object ? object : CmdGetDefaultObject(type_->GetTypeId(), 1);
    for (uint16_t id : CmdGetPageOrder(source))
      if (const CmdAttributeRow* row = CmdFindAttribute(id)) list->subcommands.push_back(SubcommandOf(*row));
    return list;
  }

  int GetValue(CQkCmdObject* object, const CmdSubcommand& subcommand, CString* text) override {
    if (!object) object = CmdGetDefaultObject(type_->GetTypeId(), 1);
    if (!object) return 0;
    if (subcommand.number == 1165) {
      *text = object->GetPath();
      return 1;
    }
    CQkAttrValue record(static_cast<uint16_t>(subcommand.number));
    if (!record.Fill(object)) return 0;
    *text = record.WriteText();
    return 1;
  }

 private:
  CQkTypeDefinition* type_;
};

// A command of the older command set: its parameters.
class ParameterDefinition : public CQkCommandDefinition {
 public:
  explicit ParameterDefinition(CQkTypeDefinition* type) : CQkCommandDefinition(type->GetCommandName()) {
    const QKPARAMLIST* params = type->GetParameterList();
    for (int k = 0; params && k < params->count && params->ids[k]; ++k)
      if (const CmdAttributeRow* row = CmdFindAttribute(params->ids[k])) {
        subcommands.push_back(SubcommandOf(*row));
        values.push_back(CQkAttrValue(row->id).WriteText());
      }
  }
};

struct Overrides {
  std::map<std::string, std::pair<UtlRef<CQkCommandDefinition>, int>> byName;  // folded names
};

Overrides& Defined() {
  static Overrides overrides;
  return overrides;
}

CQkCommandEntry* MakeEntry(const std::string& name) {
  auto* entry = new CQkCommandEntry;
  entry->name = name;
  auto& byName = Defined().byName;
  auto it = byName.find(CmdFoldCase(name));
  if (it != byName.end()) {
    entry->definition = it->second.first;
    entry->typeWord = it->second.second;
  } else if (CQkTypeDefinition* type = CmdFindTypeByCommand(name.c_str())) {
    entry->definition = UtlRef<CQkCommandDefinition>(new TypeDefinition(type));
  } else if (CQkPropertyPageDef* page = CmdFindPageByCommand(name.c_str())) {
    entry->definition = UtlRef<CQkCommandDefinition>(new ParameterDefinition(page->GetType()));
  }
  return entry;
}

// ---------------------------------------------------------------- walks

std::vector<CmdClassEntry> Classes() {
  std::vector<CmdClassEntry> classes;
  for (CQkTypeDefinition* type : CmdListedTypes()) {
    if (type->IsAbstract()) continue;
    CQkPropertyPageDef* page = CmdFindPage(type);
    std::string display = page && !page->GetCaption().empty() ? page->GetCaption() : type->GetTypeName();
    classes.push_back({type->GetTypeId(), type->GetTypeName(), display, false});
  }
  return classes;
}

std::vector<CmdClassEntry>& ClassWalk() {
  static std::vector<CmdClassEntry> walk;
  return walk;
}
bool g_walking = false;

std::vector<CmdValueSetEntry>& RegisteredSets() {
  static std::vector<CmdValueSetEntry> sets;
  return sets;
}

bool g_setsChanged = true;

// Built again only after a set was registered, so what the look-ups give
// stays valid until then.
std::vector<CmdValueSetEntry>& AllSets() {
  static std::vector<CmdValueSetEntry> all;
  if (!g_setsChanged) return all;
  g_setsChanged = false;
  all.clear();
  for (int t = 1; t <= CmdGetTextTableCount(); ++t) {
    if (!*CmdTextTableValueSet(t)) continue;
    CmdValueSetEntry entry;
    entry.name = CmdTextTableValueSet(t);
    entry.descriptor.kind = kCmdValueOptionList;
    const CmdTableText* texts = nullptr;
    int n = CmdGetTableTexts(t, &texts);
    for (int i = 0; i < n; ++i)
      if (!texts[i].synonym) entry.descriptor.options.push_back(texts[i].text);
    all.push_back(std::move(entry));
  }
  for (const CmdValueSetEntry& entry : RegisteredSets()) all.push_back(entry);
  return all;
}

std::string FormatG(float value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::general, 6);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

// ---------------------------------------------------------------- subcommand lists and values

int16_t CmdNextSubcommand(const CQkSubcommandList* list, int* position) {
  if (!list || !position || *position < 0 || static_cast<size_t>(*position) >= list->subcommands.size()) return 0;
  return list->subcommands[static_cast<size_t>((*position)++)].number;
}

int CmdCountSubcommands(const CQkSubcommandList* list) {
  return list ? static_cast<int>(list->subcommands.size()) : 0;
}

const CmdSubcommand* CmdGetSubcommand(const CQkSubcommandList* list, int16_t number) {
  if (!list) return nullptr;
  for (const CmdSubcommand& sub : list->subcommands)
    if (sub.number == number) return &sub;
  return nullptr;
}

int CQkValueIterator::NextValue(CString* text) {
  if (next >= values.size()) return 0;
  if (text) *text = values[next];
  ++next;
  return 1;
}

CQkSubcommandList* CQkCommandDefinition::MakeSubcommandList(CQkCmdObject*) {
  auto* list = new CQkSubcommandList;
  list->subcommands = subcommands;
  return list;
}

int CQkCommandDefinition::GetValue(CQkCmdObject*, const CmdSubcommand& subcommand, CString* text) {
  for (size_t i = 0; i < subcommands.size() && i < values.size(); ++i)
    if (subcommands[i].number == subcommand.number) {
      *text = values[i];
      return 1;
    }
  return 0;
}

int CQkInfoRecord::GetSubcommandValue(int16_t number, CString* text, const CmdSubcommand* subcommand) {
  if (!definition_ || !text) return 0;
  const CmdSubcommand* sub = subcommand ? subcommand : CmdGetSubcommand(list_.get(), number);
  return sub ? definition_->GetValue(object_.get(), *sub, text) : 0;
}

CQkOptionHolder* CmdNewOptionHolder() { return new CQkOptionHolder; }

// ---------------------------------------------------------------- records

namespace {

CQkInfoRecord* MakeRecord(CQkCommandDefinition* definition, CQkCmdObject* object) {
  if (!definition) return nullptr;
  auto* record = new CQkInfoRecord;
  CmdInfoAccess::Definition(record) = UtlRef<CQkCommandDefinition>(definition);
  CmdInfoAccess::Object(record) = UtlRef<CQkCmdObject>(object);
  CQkSubcommandList* list = definition->MakeSubcommandList(object);
  CmdInfoAccess::List(record) = UtlRef<CQkSubcommandList>(list);
  auto* values = new CQkValueIterator;
  CmdInfoAccess::Values(record) = UtlRef<CQkValueIterator>(values);
  for (const CmdSubcommand& sub : list ? list->subcommands : std::vector<CmdSubcommand>()) {
    CString text;
    values->values.push_back(definition->GetValue(object, sub, &text) ? text : std::string());
  }
  return record;
}

}  // namespace

CQkInfoRecord* CmdNewObjectCommandRecord(int, CQkCmdObject* object) {
  CQkTypeDefinition* type = object ? object->GetTypeDefinition() : nullptr;
  if (!type || type->IsAbstract()) return nullptr;
  UtlRef<CQkCommandDefinition> definition(new TypeDefinition(type));
  return MakeRecord(definition.get(), object);
}

CQkInfoRecord* CmdNewCommandRecord(int, int mode, CQkCommandEntry* command, CQkCommandDefinition* definition) {
  if (!definition && command) definition = command->GetCommandDefinition();
  CQkInfoRecord* record = MakeRecord(definition, nullptr);
  if (record) record->SetAccessMode(mode);
  return record;
}

// ---------------------------------------------------------------- classes and objects

int32_t CmdGetClassId(const char* name) { return CmdGetTypeId(name); }

CQkCmdObject* CmdFindObject(int32_t classId, const char* path, const char*, int, int) {
  CQkTypeDefinition* type = CmdGetTypeDefinition(classId);
  CQkCmdObject* root = CmdGetCurrentRoot();
  CQkCmdObject* object = type && root && path ? root->FindPath(path) : nullptr;
  return object && object->IsKindOf(type) ? object : nullptr;
}

CQkCommandManager* CmdGetCommandManager() {
  static CQkCommandManager manager;
  return &manager;
}

int CmdBeginClassWalk() {
  ClassWalk() = Classes();
  g_walking = true;
  return 1;
}

void CmdEndClassWalk() {
  ClassWalk().clear();
  g_walking = false;
}

int CmdFirstClass() {
  if (!g_walking) ClassWalk() = Classes();
  return ClassWalk().empty() ? 0 : 1;
}

int CmdNextClass(int position) {
  return position >= 1 && static_cast<size_t>(position) < ClassWalk().size() ? position + 1 : 0;
}

const CmdClassEntry* CmdGetClass(int position) {
  return position >= 1 && static_cast<size_t>(position) <= ClassWalk().size()
             ? &ClassWalk()[static_cast<size_t>(position - 1)]
             : nullptr;
}

// ---------------------------------------------------------------- commands

void CmdSetCommandDefinition(const char* name, CQkCommandDefinition* definition, int typeWord) {
  if (!name || !*name) return;
  auto& byName = Defined().byName;
  if (!definition && typeWord == kCmdCommandPlain) {
    byName.erase(CmdFoldCase(name));
    return;
  }
  byName[CmdFoldCase(name)] = {UtlRef<CQkCommandDefinition>(definition), typeWord};
}

CQkCommandEntry* CmdFindCommand(const char* name) {
  if (!name || !CmdCommandExistsFolded(name)) return nullptr;
  for (const std::string& known : CmdRegisteredCommandNames())
    if (CmdEqualsFolded(known, name)) return MakeEntry(known);
  return nullptr;
}

int CmdIsPropertyCommand(int typeWord) { return typeWord == kCmdCommandProperty ? 1 : 0; }

int CmdFirstCommand() { return CmdRegisteredCommandNames().empty() ? 0 : 1; }

int CmdNextCommand(int position) {
  return position >= 1 && static_cast<size_t>(position) < CmdRegisteredCommandNames().size() ? position + 1 : 0;
}

CQkCommandEntry* CmdGetCommand(int position) {
  std::vector<std::string> names = CmdRegisteredCommandNames();
  return position >= 1 && static_cast<size_t>(position) <= names.size()
             ? MakeEntry(names[static_cast<size_t>(position - 1)])
             : nullptr;
}

std::string CmdGetCommandName(const CQkCommandEntry* command) {
  if (!command) return "";
  CQkCommandDefinition* definition = command->GetCommandDefinition();
  return definition && !definition->GetDefinitionName().empty() ? definition->GetDefinitionName() : command->name;
}

// ---------------------------------------------------------------- value sets

void CmdRegisterValueSet(const char* name, const CmdValueDescriptor& descriptor) {
  if (!name || !*name) return;
  g_setsChanged = true;
  for (CmdValueSetEntry& entry : RegisteredSets())
    if (CmdEqualsFolded(entry.name, name)) {
      entry.descriptor = descriptor;
      return;
    }
  RegisteredSets().push_back({name, descriptor});
}

const CmdValueDescriptor* CmdFindValueSet(const char* name, int* kind) {
  if (kind) *kind = 0;
  if (!name) return nullptr;
  for (const CmdValueSetEntry& entry : AllSets())
    if (CmdEqualsFolded(entry.name, name)) {
      if (kind) *kind = entry.descriptor.kind;
      return &entry.descriptor;
    }
  return nullptr;
}

std::string CmdDescribeValueSet(const CmdValueDescriptor* descriptor, int kind) {
  if (!descriptor) return "";
  if (kind == kCmdValueRange) return FormatG(descriptor->low) + ".." + FormatG(descriptor->high);
  std::vector<std::string> options = descriptor->options;
  if (kind == kCmdValueOptionFunction && descriptor->function) {
    UtlRef<CQkOptionHolder> holder(CmdNewOptionHolder());
    if (descriptor->function(holder.get(), 0) == 1) options = holder->options;
  } else if (kind != kCmdValueOptionList) {
    return "";
  }
  std::string text;
  for (const std::string& option : options) text += (text.empty() ? "" : ", ") + option;
  return text;
}

int CmdFirstValueSet() { return AllSets().empty() ? 0 : 1; }

int CmdNextValueSet(int position) {
  return position >= 1 && static_cast<size_t>(position) < AllSets().size() ? position + 1 : 0;
}

const CmdValueSetEntry* CmdGetValueSet(int position) {
  auto& sets = AllSets();
  return position >= 1 && static_cast<size_t>(position) <= sets.size() ? &sets[static_cast<size_t>(position - 1)]
                                                                         : nullptr;
}
