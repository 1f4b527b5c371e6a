// The SHOW listings of local and global scalars.
#include "engine/code_unit.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine/variables.h"

namespace {

// The letter alone decides how the bytes are read, and any letter other than 'f' and 'l' takes
// value as the characters themselves. Only that last case accepts null and prints nothing for it.
void PrintValue(char type, const void* value) {
  if (type == 'f')
    InterpPrintf("%f", static_cast<double>(*static_cast<const float*>(value)));
  else if (type == 'l')
    InterpPrintf("%d", *static_cast<const int32_t*>(value));
  else
    InterpPrintf("%s", value ? static_cast<const char*>(value) : "");
}

}  // namespace

// Walks the variable table in record order. The heading waits for the first record that passes
// both filters, so a null unit, an empty table and a table of skipped records all end in the "No
// Local Scalar Data" line.
void ShowLocalScalars(const CodeUnit* unit) {
  bool any = false;
  for (uint32_t i = 0; unit && unit->variables && i < unit->variables->count; ++i) {
    const VariableRecord& record = *CoreTableAt<VariableRecord>(unit->variables, i);
    if (record.scope == 0 || record.scope == kScopeTemporary) continue;
    char type = 0;
    void* value = nullptr;
    if (!GetScalarValueAddress(&record, &type, &value)) continue;
    if (!any) InterpPrintf("\n---------------Local Scalar Data----------------\n");
    any = true;
    const char* name = GetOperandName(unit, &record);
    InterpPrintf("Name: %s, ", name ? name : "");
    if (record.scope == kScopeArgument)
      InterpPrintf("Type: %c, Scope: Function Argument, ", type);
    else
      InterpPrintf("Type: %c, Scope: %d, ", type, record.scope);
    // The line ends here without reading the value of a scalar that has none yet.
    if (record.kindFlags & kVarFlagUninitialised) {
      InterpPrintf("Not Initialized\n");
      continue;
    }
    InterpPrintf("Value: ");
    PrintValue(type, value);
    InterpPrintf("\n");
  }
  if (!any) InterpPrintf("\n---------------No Local Scalar Data----------------\n");
}

void ShowGlobalScalars() {
  GlobalScalarTable* globals = GlobalScalars();
  // The table's count decides the heading in advance, whatever the entries turn out to hold.
  if (!globals || globals->offsets->count == 0) {
    InterpPrintf("---------------No Global Scalar Data----------------\n");
    return;
  }
  InterpPrintf("\n---------------Global Scalar Data----------------\n");
  for (uint32_t i = 0; i < globals->offsets->count; ++i) {
    // The table holds 16-bit offsets, which GlobalEntry turns into an address on each pass; an
    // offset that gives null is skipped.
    char* entry = GlobalEntry(*CoreTableAt<uint16_t>(globals->offsets, i));
    if (!entry) continue;
    char type = GlobalEntryLetter(entry);
    InterpPrintf("Name: %s, ", GlobalEntryName(entry));
    InterpPrintf("Type: %c, Value: ", type);
    if (type == 'f' || type == 'l')
      PrintValue(type, GlobalEntryValue(entry));
    else if (type == 's')
      PrintValue(type, GlobalEntryText(entry));
    else if (type == 0)
      InterpPrintf("DELETED");
    else
      InterpPrintf("illegal scalar type");
    InterpPrintf("\n");
  }
}

// A null unit is fine here: the local part then prints its "no data" line.
void ShowScalars(const CodeUnit* unit, bool globalOnly) {
  if (!globalOnly) ShowLocalScalars(unit);
  ShowGlobalScalars();
}
