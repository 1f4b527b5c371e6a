#include "engine/column_hooks.h"

#include "qkdsys.h"

int ResolveScriptColumnName(CodeUnit*, int16_t sheet, const char* name, int16_t* outSheet, int16_t* column) {
  *outSheet = sheet;
  *column = -1;
  int found = DsFindColumnByName(sheet, name);
  if (found <= 0) return 0;
  *column = static_cast<int16_t>(found);
  return 1;
}
