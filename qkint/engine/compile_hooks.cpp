#include "engine/compile_hooks.h"

void EmitLineNumber(InterpContext*, int) {}

int FindUnitVariable(CodeUnit*, Token*) { return 0; }

int FindGlobalScalar(const char*) { return -1; }

int FindSheetBindingInScopes(CodeUnit*, const char*, int* binding, int* sheet, int*) {
  if (binding) *binding = -1;
  if (sheet) *sheet = -5;
  return 0;
}

const char* GetOperandName(CodeUnit*, const VariableRecord*) { return nullptr; }
