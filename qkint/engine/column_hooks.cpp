/*
 * Finds the sheet and column a bare name stands for while a unit runs, weighing the unit's column
 * parameters against the columns of a sheet. A parameter that already refers to a column is
 * resolved as it is; one that holds a column object is first moved into the local temporary sheet
 * and its record rewritten as a reference. That move happens on the first look-up, so a mere
 * search can change the unit's variable record.
 */
#include "engine/column_hooks.h"

#include "engine/arguments.h"
#include "engine/code_unit.h"
#include "engine/data_sheets.h"
#include "engine/strings.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

// The parameter of that name, or -1.
int FindParamByName(const CodeUnit* unit, const char* name) {
  // A null unit has no parameters and gives -1; parameters without a name are passed over.
  for (uint32_t i = 0; unit && i < unit->parameterCount; ++i) {
    const char* parameter = ParameterName(unit, i);
    if (parameter && NameCompare(parameter, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Returns 0, the failure value of its callers, so that they can report and leave in one statement.
int ReportDataSystem(int code) {
  UtlReportMessage(code, "");
  return 0;
}

// The column a parameter holds goes into the scope's local temporary sheet
// under the parameter's name, and the parameter refers to it there from
// now on, so that later look-ups find the same column.
int StoreParameterColumn(CodeUnit* unit, VariableRecord* record, const char* name, int16_t* outSheet,
                         int16_t* column) {
  int16_t sheet = -1;
  if (!GetLocalTempSheet(unit, &sheet, 1)) return 0;
  if (sheet < 0) return ReportDataSystem(kDsNoSuchSheet);
  int added = DsAppendColumn(sheet, record->type);
  if (added < 0) return ReportDataSystem(added);
  if (int code = DsSetColumnName(sheet, added, name)) return ReportDataSystem(code);
  if (int code = DsStoreColumn(sheet, added, record->column)) return ReportDataSystem(code);
  // The sheet took a use of its own; the parameter's goes.
  DsReleaseObject(&record->column);
  // The record changes kind after the sheet calls have succeeded, so a failure above leaves the
  // parameter holding its object.
  record->kindFlags = kVarColumnRef | kVarFlagNamed;
  record->scope = kScopeArgument;
  record->refFlags = kVarRefColumnOnly | kVarRefColumnNumber | kVarRefHasSheet | kVarRefSheetNumber;
  record->sheetPart = sheet;
  record->columnPart = static_cast<int16_t>(added);
  *outSheet = sheet;
  *column = static_cast<int16_t>(added);
  return 1;
}

}  // namespace

int ResolveScriptColumnName(CodeUnit* unit, int16_t sheet, const char* name, int16_t* outSheet, int16_t* column) {
  *outSheet = sheet;
  *column = -1;
  auto inSheet = [&] {
    int found = DsFindColumnByName(sheet, name);
    if (found <= 0) return 0;
    *column = static_cast<int16_t>(found);
    return 1;
  };
  bool scriptLocal = sheet >= kDsFirstSecondSheet;
  if (scriptLocal && inSheet()) return 1;
  int parameter = FindParamByName(unit, name);
  // A script-local sheet was searched above, so a second search is needed just for the other
  // sheets.
  if (parameter < 0) return scriptLocal ? 0 : inSheet();

  VariableRecord* record = UnitVariable(unit, static_cast<uint32_t>(parameter));
  if (!record || record->scope != kScopeArgument) {
    UtlReportMessage(75, "");
    return 0;
  }
  // From here on the parameter hides a sheet column of the same name: a failure gives 0 and does
  // not fall back to the sheet.
  if (record->type != 'F' && record->type != 'S') return 0;
  switch (VariableKind(*record)) {
    case kVarColumnRef: {
      ColumnRefTarget target;
      if (ResolveColumnRef(unit, record, &target, false, false) != 1) return 0;
      *outSheet = static_cast<int16_t>(target.sheet);
      *column = static_cast<int16_t>(target.column);
      return 1;
    }
    case kVarObject: return StoreParameterColumn(unit, record, name, outSheet, column);
    default: return 0;
  }
}
