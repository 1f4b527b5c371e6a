#include "engine/code_unit.h"

#include <new>

#include "engine/core_table.h"
#include "engine/variables.h"
#include "qkutl.h"

CodeUnit* AllocCodeUnit() {
  void* memory = UtlAllocZeroed(sizeof(CodeUnit));
  return memory ? new (memory) CodeUnit() : nullptr;
}

void FreeFunctionDesc(CodeUnit** unit) {
  if (!unit || !*unit) return;
  CodeUnit* u = *unit;
  ReleaseVariableTable(&u->variables);
  for (CORE_TABLE** table : {&u->parameterNames, &u->code, &u->symbols, &u->scopeStack, &u->scopeBindings,
                             &u->namePool, &u->stringTemporaries, &u->savedSheets})
    FreeCORE_TABLE(table);
  u->~CodeUnit();
  UtlFree(u);
  *unit = nullptr;
}
