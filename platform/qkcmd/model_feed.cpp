// How the registry fills the information model. A listed type is a class
// (its type name, its page's caption as display name) whose objects are
// found by path from the current document's root; its Set command is a
// command whose subcommands are Name and the type's attributes in page
// order, named by keyword. A command of the older command set offers its
// parameters. The catalogue's enumerations are value sets.
#include <string>
#include <vector>

#include "catalogue_internal.h"
#include "qkcmd.h"

namespace {

CmdSubcommand SubcommandOf(const CmdAttributeRow& row) {
  CmdSubcommand sub;
  sub.number = static_cast<int16_t>(row.id);
  sub.name = row.keyword;
  if ((row.form == CmdTextForm::Enumeration || row.form == CmdTextForm::Color || row.form == CmdTextForm::Coded) &&
      row.table) {
    const CmdTableText* texts = nullptr;
    int n = CmdGetTableTexts(row.table, &texts);
    for (int i = 0; i < n; ++i)
      if (!texts[i].synonym) sub.values.options.push_back(texts[i].text);
    if (!sub.values.options.empty()) {
      sub.flags |= kCmdSubOptionList;
      sub.values.kind = kCmdOptionListValues;
    }
  }
  if (row.hasRange && !sub.values.kind) {
    sub.flags |= kCmdSubRange;
    sub.values.kind = kCmdRangeValues;
    sub.values.low = static_cast<float>(row.low);
    sub.values.high = static_cast<float>(row.high);
  }
  if (row.flags & kCmdAttrSynonym) sub.flags |= kCmdSubSynonym;
  if (row.flags & kCmdAttrNoLongerUsed) sub.flags |= kCmdSubNoLongerUsed;
  sub.required = (row.flags & kCmdAttrRequired) != 0;
  sub.value = row.id == 1165 ? std::string() : CQkAttrValue(row.id).WriteText();
  return sub;
}

void AddOnce(std::vector<CmdSubcommand>* list, uint16_t id, bool attributesOnly) {
  const CmdAttributeRow* row = CmdFindAttribute(id);
  if (!row || (attributesOnly && row->kind != CmdAttrKind::Attribute)) return;
  for (const CmdSubcommand& known : *list)
    if (known.number == static_cast<int16_t>(id)) return;
  list->push_back(SubcommandOf(*row));
}

// Name, then the parameter lists of the type chain from the base down, groups
// standing for their members.
std::vector<CmdSubcommand> TypeSubcommands(const CQkTypeDefinition* type) {
  std::vector<CmdSubcommand> list;
  AddOnce(&list, 1165, false);
  std::vector<const CQkTypeDefinition*> chain;
  for (const CQkTypeDefinition* t = type; t; t = t->GetBase()) chain.insert(chain.begin(), t);
  for (const CQkTypeDefinition* t : chain) {
    const QKPARAMLIST* params = t->GetParameterList();
    for (int k = 0; params && k < params->count && params->ids[k]; ++k) {
      const CmdAttributeRow* row = CmdFindAttribute(params->ids[k]);
      if (row && row->kind == CmdAttrKind::Group)
        for (uint16_t member : CmdExpandGroup(row->id)) AddOnce(&list, member, true);
      else
        AddOnce(&list, params->ids[k], true);
    }
  }
  return list;
}

// An object of the tree as the model sees it.
class ObjectView : public CQkInfoObject {
 public:
  ObjectView(int32_t classId, CQkCmdObject* object)
      : CQkInfoObject(classId, object->GetPath(), CmdGetCurrentDocument()), object_(object) {}
  int GetValue(const CmdSubcommand& subcommand, std::string* text) override {
    if (subcommand.number == 1165) {
      *text = object_->GetPath();
      return 1;
    }
    CQkAttrValue record(static_cast<uint16_t>(subcommand.number));
    if (!record.Fill(object_.get())) return 0;
    *text = record.WriteText();
    return 1;
  }

 private:
  UtlRef<CQkCmdObject> object_;
};

// The view last handed out: callers take their own reference at once.
UtlRef<CQkInfoObject> g_lastView;

CQkInfoObject* FindObject(const CmdClassInfo& info, const char* name) {
  CQkTypeDefinition* type = CmdGetTypeDefinition(info.id);
  if (!type) return nullptr;
  CQkCmdObject* object = nullptr;
  if (!name) {
    object = CmdGetDefaultObject(info.id, 0);
  } else if (CQkCmdObject* root = CmdGetCurrentRoot()) {
    object = root->FindPath(name);
    if (object && !object->IsKindOf(type)) object = nullptr;
  }
  if (!object) return nullptr;
  g_lastView = UtlRef<CQkInfoObject>(new ObjectView(info.id, object));
  return g_lastView.get();
}

void RegisterValueSets() {
  for (int t = 1; t <= CmdGetTextTableCount(); ++t) {
    const char* name = CmdTextTableValueSet(t);
    if (!*name) continue;
    CmdValueSet values;
    values.kind = kCmdOptionListValues;
    const CmdTableText* texts = nullptr;
    int n = CmdGetTableTexts(t, &texts);
    for (int i = 0; i < n; ++i)
      if (!texts[i].synonym) values.options.push_back(texts[i].text);
    CmdRegisterValueSet(name, values);
  }
}

void RegisterCommand(const std::string& name, std::vector<CmdSubcommand> subcommands) {
  auto definition = std::make_shared<CmdCommandDefinition>();
  definition->name = name;
  definition->subcommands = std::move(subcommands);
  CmdCommandInfo info;
  info.name = name;
  info.definition = definition;
  CmdRegisterCommandInfo(info);
}

}  // namespace

void CmdFeedType(const CQkTypeDefinition* type, const std::string& displayName) {
  if (!type || type->IsAbstract()) return;
  RegisterValueSets();
  CmdClassInfo info;
  info.id = type->GetTypeId();
  info.name = type->GetTypeName();
  info.displayName = displayName.empty() ? type->GetTypeName() : displayName;
  info.subcommands = TypeSubcommands(type);
  info.finder = FindObject;
  CmdRegisterClass(info);
  if (!type->GetCommandName().empty()) RegisterCommand(type->GetCommandName(), info.subcommands);
}

void CmdFeedLegacyCommand(const CQkTypeDefinition* type) {
  if (!type || type->GetCommandName().empty()) return;
  RegisterValueSets();
  std::vector<CmdSubcommand> list;
  const QKPARAMLIST* params = type->GetParameterList();
  for (int k = 0; params && k < params->count && params->ids[k]; ++k) AddOnce(&list, params->ids[k], false);
  RegisterCommand(type->GetCommandName(), std::move(list));
}

void CmdUnfeed(int32_t typeId, const std::string& commandName) {
  if (typeId >= 0) CmdUnregisterClass(typeId);
  if (!commandName.empty()) CmdUnregisterCommandInfo(commandName.c_str());
  // A view of an object of a type that goes must not outlive it unseen.
  g_lastView = UtlRef<CQkInfoObject>();
}
