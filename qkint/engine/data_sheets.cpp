#include "engine/data_sheets.h"

#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine/strings.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

int SetCurrentDataSheet(int32_t sheet) {
  InterpContext* context = CurrentContext();
  if (!context || !DsSheetExists(sheet)) return kDsNoCurrentSheet;
  context->currentSheet = static_cast<int16_t>(sheet);
  return 0;
}

int FetchCurrentDataSheet() {
  InterpContext* context = CurrentContext();
  if (!context) return kDsNoCurrentSheet;
  if (context->currentSheet >= 0) return context->currentSheet;
  int16_t sheet = kNoSheet;
  if (int status = DsGetCurrentDataSheet(context->dataSet, &sheet, 1)) {
    UtlReportMessage(status, "");
    return kDsNoCurrentSheet;
  }
  context->currentSheet = sheet;
  return sheet;
}

int GetCurrentDataSheet() { return FetchCurrentDataSheet(); }

int CreateScopeDataSheets(CodeUnit* unit) {
  InterpContext* context = CurrentContext();
  if (!context || !unit || !unit->scopeBindings) return 1;
  for (uint32_t i = 0; i < unit->scopeBindings->count; ++i) {
    ScopeBinding binding = *CoreTableAt<ScopeBinding>(unit->scopeBindings, i);
    if (binding.sheet >= 0 || !IsScopeOpen(unit, binding.scope)) continue;
    const char* name = UnitPoolText(unit, binding.nameOffset);
    if (!name) name = "";
    int16_t sheet = kNoSheet;
    int status = binding.scope == 0 ? DsNewDataSheet(context->dataSet, name, &sheet, -1)
                                    : DsNewDataSheet(context->secondDataSet, nullptr, &sheet, -1);
    if (status != 0) {
      UtlReportMessage(status, name, context->line, kUtlNoPosition);
      return -1;
    }
    CoreTableAt<ScopeBinding>(unit->scopeBindings, i)->sheet = sheet;
    if (FoldedNameCompare(name, kScopeTempSheetName) == 0) SetCurrentDataSheet(sheet);
  }
  return 1;
}

int RemoveScopeDataSheets(CodeUnit* unit, int16_t id) {
  InterpContext* context = CurrentContext();
  int result = 1;
  for (uint32_t i = 0; unit && unit->scopeBindings && i < unit->scopeBindings->count; ++i) {
    ScopeBinding* binding = CoreTableAt<ScopeBinding>(unit->scopeBindings, i);
    if (binding->scope < id || binding->sheet < 0) continue;
    int status = DsRemoveDataSheet(binding->sheet, 0);
    binding->sheet = kNoSheet;
    if (status != 0) {
      UtlReportMessage(status, "", context ? context->line : kUtlNoPosition, kUtlNoPosition);
      result = -1;
    }
  }
  return result;
}
