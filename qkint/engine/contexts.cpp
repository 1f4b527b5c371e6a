#include <new>
#include <vector>

#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/user_functions.h"

namespace {

UtlKeyedTable* g_userFunctions = nullptr;
int g_userFunctionUsers = 0;

// Takes every function out of the table and frees it; the table goes only
// when all came out.
void FreeUserFunctionTable() {
  uint32_t count = 0;
  if (UtlGetEntryCount(g_userFunctions, &count) != 0) return;
  std::vector<void*> entries;
  entries.reserve(count);
  UtlForEachEntry(
      g_userFunctions,
      [](void* entry, void* data) {
        static_cast<std::vector<void*>*>(data)->push_back(entry);
        return 0;
      },
      &entries);
  bool allOut = true;
  for (void* entry : entries) {
    if (UtlKeyedTableRemove(g_userFunctions, entry) != 0) {
      allOut = false;
      continue;
    }
    auto* unit = static_cast<CodeUnit*>(entry);
    FreeFunctionDesc(&unit);
  }
  if (allOut) UtlDestroyKeyedTable(&g_userFunctions);
}

}  // namespace

UtlKeyedTable* GlobalUserFunctionTable() { return g_userFunctions; }

int GlobalUserFunctionUsers() { return g_userFunctionUsers; }

void FreeInterpGlobals() {
  if (g_userFunctions) FreeUserFunctionTable();
  FreeGlobalScalars();
}
