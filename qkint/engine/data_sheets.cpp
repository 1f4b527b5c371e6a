/*
 * Ties a unit's data-sheet variables to real sheets and tracks the context's current sheet.
 * Compiling appends bindings, each a pooled name with a scope and no sheet; CreateScopeDataSheets
 * fills in sheets for the scopes open at run time, and RemoveScopeDataSheets takes them back as
 * scopes close. Lookups by name walk the unit's scope stack from the innermost scope outwards, so
 * an inner variable hides an outer one of the same name. The current sheet is kept in the context
 * and asked of the data system only when none is recorded.
 */
#include "engine/data_sheets.h"

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine/opcodes.h"
#include "engine/strings.h"
#include "engine/symbols.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// Levels 0 and 2 accept a repeated binding; other values refuse it.
bool IsStrict(const CodeUnit* unit) { return unit->typeCheck != 0 && unit->typeCheck != 2; }

uint32_t BindingCount(const CodeUnit* unit) { return unit && unit->scopeBindings ? unit->scopeBindings->count : 0; }

ScopeBinding* BindingAt(const CodeUnit* unit, uint32_t i) { return CoreTableAt<ScopeBinding>(unit->scopeBindings, i); }

// A name the pool does not give becomes an empty string, so the name compares need no null test.
const char* BindingName(const CodeUnit* unit, const ScopeBinding& binding) {
  const char* name = UnitPoolText(unit, binding.nameOffset);
  return name ? name : "";
}

bool IsTempSheetName(const char* name) { return FoldedNameCompare(name, kScopeTempSheetName) == 0; }

int CurrentLine() {
  InterpContext* context = CurrentContext();
  return context ? context->line : kUtlNoPosition;
}

// The data system checks a variable's name: 1, or 0 after its message.
int CheckBindingName(const char* name) {
  int status = DsCheckSheetName(name, 0);
  if (status == 0) return 1;
  UtlReportMessage(status, name);
  return 0;
}

// A second binding of the name in one scope is accepted, or refused under
// strict checking; otherwise the binding is appended with no sheet yet.
int AppendBinding(CodeUnit* unit, const char* name, int16_t scope) {
  int binding = -1;
  int sheet = -1;
  // An existing binding is left as it is, so a repeated declaration keeps its sheet. A scope-0
  // binding whose sheet was removed is not found here, and a further one is appended.
  if (FindSheetBinding(unit, scope, name, &binding, &sheet)) {
    if (!IsStrict(unit)) return 1;
    UtlReportMessage(-12, name);
    return 0;
  }
  ScopeBinding made{scope, 0, kNoSheet};
  if (!unit->scopeBindings || !AppendUnitPoolText(unit, name, &made.nameOffset) ||
      !AppendCORE_TABLE(unit->scopeBindings, &made, 1))
    return 0;
  return 1;
}

// The open scopes of the unit, innermost first; scope 0 when none is open.
template <class Visit>
bool ForEachOpenScope(const CodeUnit* unit, Visit visit) {
  const CORE_TABLE* scopes = unit ? unit->scopeStack : nullptr;
  if (!scopes || scopes->count == 0) return visit(int16_t{0});
  // With 1 and 2 on the stack this visits 2, then 1; scope 0 gets a visit only if it is stacked
  // itself.
  for (uint32_t i = scopes->count; i-- > 0;)
    if (visit(*CoreTableAt<int16_t>(scopes, i))) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- bindings

int AddSheetBinding(CodeUnit* unit, const char* name, int16_t scope, bool emit) {
  if (!unit || !CheckBindingName(name)) return 0;
  // At run time CONSTANT_STRING pushes the name and SET_CURRENTDS takes it off again to find the
  // sheet, so the two must stay in this order.
  if (emit && !(PushCodeINDEX(unit->code, static_cast<uint16_t>(Instruction::CONSTANT_STRING)) &&
                PushCodeSTRING(unit->code, name) &&
                PushCodeINDEX(unit->code, static_cast<uint16_t>(Instruction::SET_CURRENTDS))))
    return 0;
  return AppendBinding(unit, name, scope);
}

int EnsureScopeTempBinding(CodeUnit* unit, int16_t scope) {
  if (!unit || scope == 0) return 1;
  for (uint32_t i = 0; i < BindingCount(unit); ++i)
    if (BindingAt(unit, i)->scope == scope) return 1;
  return CheckBindingName(kScopeTempSheetName) && AppendBinding(unit, kScopeTempSheetName, scope) ? 1 : 0;
}

int FindSheetBinding(const CodeUnit* unit, int16_t scope, const char* name, int* binding, int* sheet) {
  for (uint32_t i = 0; i < BindingCount(unit); ++i) {
    const ScopeBinding& entry = *BindingAt(unit, i);
    if (entry.scope != scope || NameCompare(BindingName(unit, entry), name) != 0) continue;
    *binding = static_cast<int>(i);
    // A scope-0 sheet the user removed is made anew by the next run.
    if (entry.scope == 0 && entry.sheet >= 0 && !DsSheetExists(entry.sheet)) continue;
    *sheet = entry.sheet;
    return 1;
  }
  return 0;
}

int FindSheetBindingInScopes(const CodeUnit* unit, const char* name, int* binding, int* sheet, int* scope) {
  int foundBinding = -1;
  // Starts at -5 so that callers can tell an unknown name from -1, a binding whose sheet is not
  // made yet.
  int foundSheet = kDsNoCurrentSheet;
  int foundScope = 0;
  bool found = ForEachOpenScope(unit, [&](int16_t id) {
    int index = -1;
    int number = -1;
    if (!FindSheetBinding(unit, id, name, &index, &number)) return false;
    foundBinding = index;
    foundSheet = number;
    foundScope = id;
    return true;
  });
  if (binding) *binding = foundBinding;
  if (sheet) *sheet = foundSheet;
  // Written only on a match; otherwise the caller's value stays.
  if (scope && found) *scope = foundScope;
  return found ? 1 : 0;
}

int FindColumnVariable(const char* name, int* sheet) {
  int binding = -1;
  *sheet = kDsNoCurrentSheet;
  if (CodeUnit* unit = CurrentUnit()) FindSheetBindingInScopes(unit, name, &binding, sheet, nullptr);
  return 0;
}

// Pass a real sheet number: kNoSheet would match the first binding of an open scope that has no
// sheet yet.
int SheetBindingOf(const CodeUnit* unit, int32_t sheet) {
  int found = -1;
  ForEachOpenScope(unit, [&](int16_t id) {
    for (uint32_t i = 0; i < BindingCount(unit); ++i) {
      const ScopeBinding& entry = *BindingAt(unit, i);
      if (entry.scope != id || entry.sheet != sheet) continue;
      found = static_cast<int>(i);
      return true;
    }
    return false;
  });
  return found;
}

int FindScopedDataSheet(const CodeUnit* unit, int32_t sheet, int* binding, int* scope) {
  // Sheet 8191 need only exist, whatever scopes are open; 8192 and up must be held by a binding of
  // an open scope.
  if (sheet < kDsFirstSecondSheet) {
    *binding = -1;
    *scope = 0;
    return DsSheetExists(sheet) ? 1 : 0;
  }
  int found = SheetBindingOf(unit, sheet);
  if (found < 0) return 0;
  *binding = found;
  *scope = BindingAt(unit, static_cast<uint32_t>(found))->scope;
  return 1;
}

int GetLocalTempSheet(CodeUnit* unit, int16_t* sheet, int16_t scope) {
  int binding = -1;
  int number = kNoSheet;
  if (FindSheetBinding(unit, scope, kScopeTempSheetName, &binding, &number)) {
    *sheet = static_cast<int16_t>(number);
    return 1;
  }
  InterpContext* context = CurrentContext();
  // AppendBinding may accept a binding that scope 1 already has instead of adding one, so the
  // lookup is repeated to get its index and any sheet it holds.
  if (!context || !unit || !CheckBindingName(kScopeTempSheetName) || !AppendBinding(unit, kScopeTempSheetName, 1) ||
      !FindSheetBinding(unit, 1, kScopeTempSheetName, &binding, &number))
    return 0;
  if (number < 0) {
    int16_t made = kNoSheet;
    if (int status = DsNewDataSheet(context->secondDataSet, kScopeTempSheetName, &made, -1)) {
      UtlReportMessage(status, kScopeTempSheetName, context->line, kUtlNoPosition);
      return 0;
    }
    // Stored in the binding too, so that the next lookup in scope 1 finds it and
    // RemoveScopeDataSheets can remove the sheet.
    BindingAt(unit, static_cast<uint32_t>(binding))->sheet = number = made;
  }
  *sheet = static_cast<int16_t>(number);
  return 1;
}

void ForgetSheetBindings(CodeUnit* unit) {
  // Only the recorded numbers go; the sheets themselves stay in the data system.
  for (uint32_t i = 0; i < BindingCount(unit); ++i) BindingAt(unit, i)->sheet = kNoSheet;
}

int CreateScopeDataSheets(CodeUnit* unit) {
  if (BindingCount(unit) == 0) return 1;  // every call of most functions
  InterpContext* context = CurrentContext();
  if (!context) return 1;
  for (uint32_t i = 0; i < BindingCount(unit); ++i) {
    ScopeBinding binding = *BindingAt(unit, i);
    // A scope-0 sheet outlives its run; one removed since is made anew.
    bool made = binding.sheet >= 0 && (binding.scope != 0 || DsSheetExists(binding.sheet));
    // Bindings of scopes not entered yet are passed over; RunEnterScope calls this again after it
    // has stacked a scope.
    if (made || !IsScopeOpen(unit, binding.scope)) continue;
    const char* name = BindingName(unit, binding);
    int16_t sheet = kNoSheet;
    int status = 0;
    if (binding.scope != 0) {
      status = DsNewDataSheet(context->secondDataSet, nullptr, &sheet, -1);
    } else if (int32_t existing = DsFindSheetByName(context->dataSet, name); existing >= 0) {
      // A second run of the script finds the sheet its first run made.
      sheet = static_cast<int16_t>(existing);
    } else {
      status = DsNewDataSheet(context->dataSet, name, &sheet, -1);
    }
    if (status != 0) {
      UtlReportMessage(status, name, context->line, kUtlNoPosition);
      // Bindings handled before the failure keep their sheets, so RemoveScopeDataSheets can still
      // remove them.
      return -1;
    }
    BindingAt(unit, i)->sheet = sheet;
    // When several open scopes get their temporary sheet in one call, the last in binding order
    // ends up current.
    if (IsTempSheetName(name)) SetCurrentDataSheet(sheet);
  }
  return 1;
}

int RemoveScopeDataSheets(CodeUnit* unit, int16_t id) {
  int result = 1;
  for (uint32_t i = 0; i < BindingCount(unit); ++i) {
    ScopeBinding* binding = BindingAt(unit, i);
    // Scope ids are compared as numbers: with id 2, sheets of scopes 2 and 3 go and those of scope
    // 1 stay.
    if (binding->scope < id || binding->sheet < 0) continue;
    int status = DsRemoveDataSheet(binding->sheet, 0);
    // Cleared even if the removal failed, so that the old number is not used again. The loop goes
    // on to the other sheets, and one failure is enough for -1.
    binding->sheet = kNoSheet;
    if (status != 0) {
      UtlReportMessage(status, "", CurrentLine(), kUtlNoPosition);
      result = -1;
    }
  }
  return result;
}

// ---------------------------------------------------------------- current sheet

int SetCurrentDataSheet(int32_t sheet) {
  InterpContext* context = CurrentContext();
  // Success is 0 here, not 1; a sheet that does not exist leaves the current one unchanged.
  if (!context || !DsSheetExists(sheet)) return kDsNoCurrentSheet;
  context->currentSheet = static_cast<int16_t>(sheet);
  return 0;
}

int FetchCurrentDataSheet() {
  InterpContext* context = CurrentContext();
  if (!context) return kDsNoCurrentSheet;
  // A recorded number is returned without asking whether the sheet still exists;
  // EnsureCurrentDataSheet makes that check when a scope is left.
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
