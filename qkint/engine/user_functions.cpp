#include "engine/user_functions.h"

#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/strings.h"

namespace {

UtlKeyedTable* CurrentTable() {
  InterpContext* context = CurrentContext();
  return context && context->userFunctions ? context->userFunctions : GlobalUserFunctionTable();
}

}  // namespace

const void* UserFunctionKeyOf(const void* entry) {
  return static_cast<const UserFunctionKey*>(static_cast<const CodeUnit*>(entry));
}

int CompareUserFunctionKeys(const void* first, const void* second, bool namesOnly) {
  auto* a = static_cast<const UserFunctionKey*>(first);
  auto* b = static_cast<const UserFunctionKey*>(second);
  int order = NameCompare(a->name.c_str(), b->name.c_str());
  if (order == 0 && !namesOnly) order = a->parameterLetters.compare(b->parameterLetters);
  return order < 0 ? 0 : order == 0 ? 1 : 2;
}

int FindUserFunction(const char* name, std::vector<CodeUnit*>* found) {
  found->clear();
  UtlKeyedTable* table = CurrentTable();
  if (!table) return 1;
  UserFunctionKey probe{name, {}};
  uint32_t count = 0;
  int status = UtlKeyedTableFind(table, &probe, nullptr, 0, &count);
  if (status == 0 && count > 0) {
    std::vector<void*> entries(count);
    status = UtlKeyedTableFind(table, &probe, entries.data(), count, &count);
    for (uint32_t i = 0; status == 0 && i < count; ++i) found->push_back(static_cast<CodeUnit*>(entries[i]));
  }
  if (status != 0) {
    UtlReportMessage(status, name);
    return 0;
  }
  return 1;
}

int CountUserFunctions(const char* name) {
  std::vector<CodeUnit*> found;
  return FindUserFunction(name, &found) ? static_cast<int>(found.size()) : 0;
}
