// The column parts of the variable store: where a column variable leads,
// and making its column exist with a type, a length or a given column.
#include <string>

#include "engine/arguments.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/data_sheets.h"
#include "engine/opcodes.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

constexpr size_t kSheetNameSize = 40;

// Levels 0 and 2 are not strict; level 2 has a looser rule of its own in SetVariableColumnType.
bool IsStrict(const CodeUnit* unit) { return unit->typeCheck != 0 && unit->typeCheck != 2; }

bool IsScalarLetter(char letter) { return letter == 'f' || letter == 'l' || letter == 's'; }

// Records keep pool offsets as signed 16-bit values, and the cast restores the upper half: an
// offset of 40000 is held as -25536 and comes back as 40000. The result is a copy, so it stays
// valid when the pool grows.
std::string PoolText(const CodeUnit* unit, int16_t offset) {
  const char* text = UnitPoolText(unit, static_cast<uint16_t>(offset));
  return text ? text : "";
}

// The name of a sheet, or "" when it has none or does not exist.
std::string SheetName(int32_t sheet) {
  char name[kSheetNameSize] = {};
  return DsSheetNameByNumber(sheet, name) == 0 ? name : "";
}

// The column's letter from the data system; false after 75.
bool ColumnType(int32_t sheet, int32_t column, char* type) {
  if (DsGetColumnType(sheet, column, type) == 0) return true;
  UtlReportMessage(kDsInternal, "");
  return false;
}

// A plain name: in the sheets in reach, or the current sheet with bind.
int ResolveByName(CodeUnit* unit, VariableRecord* record, uint16_t nameOffset, ColumnRefTarget* target, bool bind,
                  bool report) {
  const char* pooled = UnitPoolText(unit, nameOffset);
  const char* name = pooled ? pooled : "";
  target->columnText = name;
  int32_t sheet = kDsNoCurrentSheet;
  int32_t column = 0;
  char type = kTypeUntyped;
  // With bind, a current sheet makes the search return 1 even when none of its columns has the
  // name, leaving column 0; found alone therefore does not mean that the column exists.
  bool found = FindColumnInSheets(unit, name, record, bind, &sheet, &column, &type) == 1;
  target->sheet = sheet;
  char sheetName[kSheetNameSize] = {};
  if (DsSheetNameByNumber(sheet, sheetName) != 0) return -1;
  target->sheetText = sheetName;
  target->sheetFound = true;
  if (found) target->type = type;
  if (found && column > 0) {
    target->column = column;
    target->columnFound = true;
    return 1;
  }
  if (report) UtlReportMessage(kDsNoSuchColumn, target->columnText);
  return -1;
}

// The sheet part of a reference, or the current sheet without one.
bool ResolveSheetPart(const CodeUnit* unit, const VariableRecord* record, ColumnRefTarget* target) {
  uint8_t flags = record->refFlags;
  if (!(flags & kVarRefHasSheet)) {
    target->sheet = GetCurrentDataSheet();
    target->sheetText = SheetName(target->sheet);
    return target->sheet >= 0 && DsSheetExists(target->sheet);
  }
  if (flags & kVarRefLocalSheet) {
    int index = record->sheetPart;
    // sheetPart is an index into the unit's scope bindings here, not a sheet number. An index
    // outside the table fails with an empty sheetText, so ResolveWithSheet reports nothing.
    if (!unit->scopeBindings || index < 0 || static_cast<uint32_t>(index) >= unit->scopeBindings->count) return false;
    const ScopeBinding& binding = *CoreTableAt<ScopeBinding>(unit->scopeBindings, static_cast<uint32_t>(index));
    target->sheetText = PoolText(unit, static_cast<int16_t>(binding.nameOffset));
    target->sheet = binding.sheet;
    return binding.sheet >= 0 && DsSheetExists(binding.sheet);
  }
  if (flags & kVarRefSheetName) {
    target->sheetText = PoolText(unit, record->sheetPart);
    InterpContext* context = CurrentContext();
    target->sheet = context ? DsFindSheetByName(context->dataSet, target->sheetText.c_str()) : kDsNoSuchSheet;
    return target->sheet >= 0;
  }
  if (flags & kVarRefSheetNumber) {
    target->sheet = record->sheetPart;
    char name[kSheetNameSize] = {};
    bool found = DsSheetNameByNumber(target->sheet, name) == 0;
    target->sheetText = found && name[0] ? name : std::to_string(target->sheet);
    return found;
  }
  return false;
}

// Once the sheet is resolved, three outcomes matter to SetColumnVariable: an existing column sets
// columnFound; a missing number gives 1 with columnFound false; a missing name gives -1 with
// sheetFound true. The last two can lead to AddColumn, which uses the number or the text left in
// the target.
int ResolveWithSheet(CodeUnit* unit, VariableRecord* record, ColumnRefTarget* target, bool report) {
  uint8_t flags = record->refFlags;
  // The record's letter stands until ColumnType replaces it with the column's real one; a column
  // yet to be made takes its type from here unless the caller wants another.
  target->type = record->type;
  if (!ResolveSheetPart(unit, record, target)) {
    if (report && !target->sheetText.empty()) UtlReportMessage(247, target->sheetText);
    return -1;
  }
  target->sheetFound = true;
  if (flags & kVarRefColumnName) {
    target->columnText = PoolText(unit, record->columnPart);
    int column = DsFindColumnByName(target->sheet, target->columnText.c_str());
    if (column <= 0) {
      if (report) UtlReportMessage(243, target->columnText);
      return -1;
    }
    target->column = column;
  } else if (flags & kVarRefColumnNumber) {
    target->column = record->columnPart;
    // A column that does not exist yet keeps the reference's own letter.
    if (!DsColumnExists(target->sheet, target->column)) {
      target->columnText = std::to_string(target->column);
      return 1;
    }
    char name[kDsNameSize] = {};
    DsGetColumnName(target->sheet, target->column, name);
    target->columnText = name[0] ? name : std::to_string(target->column);
  } else {
    return -1;
  }
  target->columnFound = true;
  return ColumnType(target->sheet, target->column, &target->type) ? 1 : -1;
}

// The name a scalar or named record goes by, "" when it has none.
std::string OperandName(const CodeUnit* unit, const VariableRecord* record) {
  if (VariableKind(*record) == kVarColumnRef && (record->refFlags & kVarRefColumnName))
    return PoolText(unit, record->columnPart);
  const char* name = GetOperandName(unit, record);
  return name ? name : "";
}

// The record as a column reference by its name: the pool offset of the
// name, appended when the record keeps it elsewhere. 1, or 0.
int TakeColumnName(CodeUnit* unit, VariableRecord* record, int16_t* columnPart) {
  uint8_t kind = VariableKind(*record);
  if ((kind == kVarNamed || kind == kVarValue) && record->nameOffset != kNoGlobal) {
    *columnPart = static_cast<int16_t>(record->nameOffset);
    return 1;
  }
  if (kind == kVarColumnRef && (record->refFlags & kVarRefColumnName)) {
    *columnPart = record->columnPart;
    return 1;
  }
  std::string name = OperandName(unit, record);  // the pool may move while it grows
  uint16_t offset = 0;
  if (!AppendUnitPoolText(unit, name.c_str(), &offset)) return 0;
  *columnPart = static_cast<int16_t>(offset);
  return 1;
}

// The name is taken first because the lines after it overwrite the kind and reference fields it is
// read from. When the pool cannot take the name, 0 comes back before any of them is changed.
int MakeNamedColumnRef(CodeUnit* unit, VariableRecord* record, uint8_t sheetFlags, int16_t sheetPart) {
  int16_t columnPart = 0;
  if (!TakeColumnName(unit, record, &columnPart)) return 0;
  ReleaseVariableValue(record);
  record->kindFlags = kVarColumnRef | kVarFlagNamed;
  record->refFlags = static_cast<uint8_t>(kVarRefColumnName | sheetFlags);
  record->columnPart = columnPart;
  record->sheetPart = sheetPart;
  return 1;
}

// The message text is the context's prefix, which SetColumnVariable empties at its start and
// AddColumn fills with the column name when naming fails. The fixed -1 lets callers return the
// call directly.
int ReportPrefixed(int number) {
  InterpContext* context = CurrentContext();
  UtlReportMessage(number, context ? context->messagePrefix : std::string());
  return -1;
}

// A missing column of the variable, added to its sheet: at its number, or
// appended and named.
int AddColumn(const VariableRecord* record, ColumnRefTarget* target, char type) {
  // Only a reference by number fixes the place; otherwise the column goes where DsAppendColumn
  // puts it, and target->column takes the number it returns.
  if (VariableKind(*record) == kVarColumnRef && (record->refFlags & kVarRefColumnNumber)) {
    if (int status = DsCreateColumn(target->sheet, target->column, type)) return ReportPrefixed(status);
    return 1;
  }
  int column = DsAppendColumn(target->sheet, type);
  if (column < 0) return ReportPrefixed(column);
  target->column = column;
  if (target->columnText.empty()) return 1;
  if (int status = DsSetColumnName(target->sheet, column, target->columnText.c_str())) {
    SetMessagePrefix(CurrentContext(), target->columnText);
    return ReportPrefixed(status);
  }
  return 1;
}

// The column the sheet is to hold: the object given, the sheet's own with
// its length set (a private copy when others share it), or a new one. made
// is the use the caller gives back after the store.
COL* ColumnOfLength(const ColumnRefTarget& target, COL* object, int32_t length, char type, COL** made) {
  COL* column = object ? object : DsGetColumn(target.sheet, target.column);
  *made = nullptr;
  if (length <= 0) return column;
  if (!column || column->type != type) {
    if (!(*made = DsNewVector(length, type))) UtlReportMessage(20046, "");
    return *made;
  }
  // Only the sheet's own column is copied; an object given is set to the length in place. With a
  // use count of 2 the copy takes the new length and the other holder's column keeps its old one.
  if (!object && column->useCount > 1) {
    if (!(*made = column = DsCopyColumn(column))) {
      UtlReportMessage(20046, "");
      return nullptr;
    }
  }
  if (int status = DsSetColumnLength(column, length, 1)) {
    UtlReportMessage(status, "");
    DsReleaseObject(made);
    return nullptr;
  }
  return column;
}

}  // namespace

// Returns 1 or -1. Only a name without a sheet uses bind and the search through the sheets in
// reach; a reference with a sheet or a column number goes to ResolveWithSheet. Kinds not listed,
// such as a plain value, fail with the target left empty.
int ResolveColumnRef(CodeUnit* unit, VariableRecord* record, ColumnRefTarget* target, bool bind, bool report) {
  *target = ColumnRefTarget{};
  switch (VariableKind(*record)) {
    case kVarObject:
      target->object = record->column;
      target->sheet = kObjectSheet;
      target->type = record->column ? record->column->type : record->type;
      target->sheetFound = target->columnFound = true;
      return 1;
    case kVarNamed:
      return ResolveByName(unit, record, record->nameOffset, target, bind, report);
    case kVarColumnRef:
      if ((record->refFlags & kVarRefColumnName) && !(record->refFlags & kVarRefHasSheet))
        return ResolveByName(unit, record, static_cast<uint16_t>(record->columnPart), target, bind, report);
      return ResolveWithSheet(unit, record, target, report);
    default:
      return -1;
  }
}

int FindColumnInSheets(CodeUnit* unit, const char* name, const VariableRecord* record, bool creating,
                       int32_t* sheet, int32_t* column, char* type) {
  int32_t current = GetCurrentDataSheet();
  *sheet = current;
  *column = 0;
  *type = record ? record->type : kTypeUntyped;
  auto found = [&](int32_t in) {
    int number = DsFindColumnByName(in, name);
    if (number <= 0 || DsGetColumnType(in, number, type) != 0) return false;
    *sheet = in;
    *column = number;
    return true;
  };
  // With creating, a current sheet ends the search whether or not it has the name: a new column
  // belongs there, not in a saved sheet. Without a current sheet the saved ones are still tried.
  if (current >= 0 && (found(current) || creating)) return 1;
  const CORE_TABLE* saved = unit ? unit->savedSheets : nullptr;
  // The walk goes from the last entry back to the first, so the last one wins when several saved
  // sheets have the name. Testing before the decrement keeps the unsigned index in range.
  for (uint32_t i = saved ? saved->count : 0; i-- > 0;) {
    int16_t candidate = *CoreTableAt<int16_t>(saved, i);
    if (candidate >= 0 && candidate != current && DsSheetExists(candidate) && found(candidate)) return 1;
  }
  return 0;
}

// Sheet data and column x give data\x; a reference marked column-only, or one without a sheet
// text, gives just x.
std::string ColumnRefText(const VariableRecord& record, const ColumnRefTarget& target) {
  bool columnOnly = VariableKind(record) == kVarColumnRef && (record.refFlags & kVarRefColumnOnly);
  if (columnOnly || target.sheetText.empty() || target.columnText.empty()) return target.columnText;
  return target.sheetText + "\\" + target.columnText;
}

int GetColumnRefOfVar(CodeUnit* unit, uint32_t index, ColumnRefTarget* target, std::string* text, bool report) {
  *target = ColumnRefTarget{};
  text->clear();
  VariableRecord* record = UnitVariable(unit, index);
  if (!record) return -1;
  // bind is false, so a name missing from the current sheet is also looked for in the saved
  // sheets. The text is built after a failure too, from the parts that were resolved.
  int result = ResolveColumnRef(unit, record, target, false, report);
  *text = ColumnRefText(*record, *target);
  return result == 1 ? 1 : -1;
}

int SetVariableColumnType(CodeUnit* unit, uint16_t index, char type) {
  VariableRecord* record = UnitVariable(unit, index);
  if (!record) {
    UtlReportMessage(kDsInternal, "");
    return -1;
  }
  char current = GetOpRefType(unit, index, false);
  if (current == kTypeUntyped) current = record->type;
  // Strict units compare the record's own type, so a variable cannot change its letter here. Under
  // level 2 only a variable that is a scalar by now is refused; others may change.
  if ((IsStrict(unit) && record->type != type) || (unit->typeCheck == 2 && IsScalarLetter(current))) {
    UtlReportMessage(225, "");
    return -1;
  }
  uint8_t kind = VariableKind(*record);
  // These kinds become a reference by column name without a sheet, which ResolveColumnRef later
  // looks up by name. Existing references and objects keep their form and only change type.
  if ((kind == kVarNamed || kind == kVarValue || kind == kVarGlobal) && !MakeNamedColumnRef(unit, record, 0, 0))
    return -1;
  record->type = type;
  return 1;
}

int MakeColumnRefFromBinding(CodeUnit* unit, VariableRecord* record, int32_t sheet) {
  // A binding is preferred: the reference then holds the binding's index, and ResolveSheetPart
  // reads the sheet from the binding at each use. Without one the sheet number itself goes into
  // the record.
  int binding = SheetBindingOf(unit, sheet);
  if (binding >= 0) return MakeNamedColumnRef(unit, record, kVarRefHasSheet | kVarRefLocalSheet, static_cast<int16_t>(binding));
  return MakeNamedColumnRef(unit, record, kVarRefHasSheet | kVarRefSheetNumber, static_cast<int16_t>(sheet));
}

int SetColumnVariable(CodeUnit* unit, VariableRecord* record, int32_t length, char wanted, COL* object,
                      bool strict, int32_t* sheet, int32_t* column) {
  InterpContext* context = CurrentContext();
  SetMessagePrefix(context, "");
  ColumnRefTarget target;
  // A -1 is no failure yet, since a missing column name gives it too. sheetFound and columnFound,
  // tested below, tell that case from a missing sheet.
  ResolveColumnRef(unit, record, &target, true, false);
  if (!target.sheetFound || target.sheet == kObjectSheet) {
    UtlReportMessage(kDsNoSuchSheet, target.sheetText);
    return -1;
  }
  if (object) wanted = object->type;
  bool exists = target.columnFound;
  // The check comes before the clearing and adding below, so a refused strict store leaves the
  // sheet's columns unchanged.
  if (strict && (record->type != target.type || (wanted != kTypeUntyped && wanted != target.type)))
    return ReportPrefixed(215);
  char type = target.type;
  if (wanted != kTypeUntyped && wanted != type) {
    // A column of another type goes; the variable's comes in its place.
    if (exists) DsClearColumn(target.sheet, target.column);
    exists = false;
    type = wanted;
  }
  if (type != kTypeFloatCol && type != kTypeStringCol) {
    UtlReportMessage(kDsInternal, "", context ? context->line : kUtlNoPosition, kUtlNoPosition);
    return -1;
  }
  if (!exists && AddColumn(record, &target, type) != 1) return -1;
  *sheet = target.sheet;
  *column = target.column;
  if (!object && length <= 0) return 1;
  COL* made = nullptr;
  COL* stored = ColumnOfLength(target, object, length, type, &made);
  if (!stored) return -1;
  int status = DsStoreColumn(target.sheet, target.column, stored);
  DsReleaseObject(&made);  // the sheet holds its own use now
  if (status != 0) {
    UtlReportMessage(kDsInternal, "");
    return -1;
  }
  return 1;
}

int SetColumnLength(CodeUnit* unit, uint16_t index, int32_t length, int32_t* sheet, int32_t* column) {
  VariableRecord* record = UnitVariable(unit, index);
  if (!record) {
    UtlReportMessage(kDsInternal, "");
    return -1;
  }
  return SetColumnVariable(unit, record, length, kTypeUntyped, nullptr, IsStrict(unit), sheet, column);
}

int AssignColumnToVar(CodeUnit* unit, uint16_t index, COL* column) {
  // This must come first: it turns a plain name into a column reference and gives it the column's
  // type, which SetColumnVariable then works from. column must not be null, as its type is read
  // here.
  if (SetVariableColumnType(unit, index, column->type) != 1) return -1;
  int32_t sheet = 0;
  int32_t number = 0;
  if (SetColumnVariable(unit, UnitVariable(unit, index), 0, kTypeUntyped, column, IsStrict(unit), &sheet, &number) != 1)
    return -1;
  // The column is pushed as the value of the assignment; a failed push gives -1 although the sheet
  // already holds the column.
  return PushCOLResult(column->type, column) ? 1 : -1;
}

int IsColumnUsedByVariable(int32_t, int32_t) { return 0; }
