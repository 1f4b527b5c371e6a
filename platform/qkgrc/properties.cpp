// The properties operation: an object's items by page section, handed to
// whatever dialog the host registered.
#include <set>

#include "qkgrc.h"

namespace {

// Sorts an object's attribute items into sections and hands them to the provider held in
// g_provider. Sections after the first follow the groups in the parameter lists of the object's
// type chain, base type first. Without a provider or an object, the completion is called at once
// with 0.
QkPropertiesProvider g_provider = nullptr;

}  // namespace

QkPropertiesProvider QkSetPropertiesProvider(QkPropertiesProvider provider) {
  QkPropertiesProvider previous = g_provider;
  g_provider = provider;
  return previous;
}

int QkOpenProperties(CQkCmdObject* object, int option, QkPropertiesCompletion completion, void* context) {
  if (!g_provider || !object) {
    if (completion) completion(0, context);
    return 0;
  }
  std::vector<UtlRef<CQkAttrItem>> items = CmdGetItems(object);
  std::vector<QkPropertySection> sections(1, QkPropertySection{0, {}});
  std::set<uint16_t> placed;
  // An id goes to the first section that asks for it, and placed refuses it afterwards. That is
  // why section 0 asks last: it gets what no group took.
  auto take = [&](QkPropertySection& section, uint16_t id) {
    for (auto& item : items)
      if (item->GetId() == id && placed.insert(id).second) section.items.push_back(item);
  };
  std::vector<CQkTypeDefinition*> chain;
  for (CQkTypeDefinition* t = object->GetTypeDefinition(); t; t = t->GetBase()) chain.insert(chain.begin(), t);
  for (CQkTypeDefinition* type : chain) {
    const QKPARAMLIST* params = type->GetParameterList();
    for (int k = 0; params && k < params->count && params->ids[k]; ++k) {
      uint16_t id = params->ids[k];
      const CmdAttributeRow* row = CmdFindAttribute(id);
      if (row && row->kind == CmdAttrKind::Group) {
        QkPropertySection section{id, {}};
        for (uint16_t member : CmdExpandGroup(id)) take(section, member);
        sections.push_back(std::move(section));
      }
    }
  }
  for (auto& item : items) take(sections[0], item->GetId());
  return g_provider(object, option, sections, completion, context);
}
