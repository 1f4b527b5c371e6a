#include "engine/compile_hooks.h"

void EmitLineNumber(InterpContext*, int) {}

int FindSheetBindingInScopes(CodeUnit*, const char*, int* binding, int* sheet, int*) {
  if (binding) *binding = -1;
  if (sheet) *sheet = -5;
  return 0;
}
