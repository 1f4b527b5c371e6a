/*
 * Manages compiled units over their whole life and settles the value a function hands back. A unit
 * is allocated, given empty tables, cut to size after the compile, and cloned for calls. A clone
 * starts as a plain copy of every table pointer, and flag bits say which tables are replaced by
 * its own. The same bits must come back when the clone is freed, because an unselected table still
 * belongs to the original. Bound calls in a symbol table hold counted references, so copying,
 * emptying or freeing such a table goes together with taking or giving back those references.
 */
#include "engine/code_unit.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/call_sites.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/opcodes.h"
#include "engine/spare_blocks.h"
#include "engine/strings.h"
#include "engine/symbols.h"
#include "engine/user_functions.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

uint8_t g_typeCheck = 0;

// Element sizes the listing of user functions counts, whatever ours are.
constexpr uint32_t kListedHeaderBytes = 156;
constexpr uint32_t kListedVariableBytes = 10;
constexpr uint32_t kListedSymbolBytes = 6;
constexpr uint32_t kListedBindingBytes = 6;

uint32_t ListedBytes(const CORE_TABLE* table, uint32_t elementSize) {
  return table ? elementSize * table->capacity : 0;
}

// Every call in the unit's symbol table that is bound to a function holds a
// reference to it, except a call of the unit itself (a function may call
// itself): taken for a copied table, given back with a freed one.
void RetainBoundFunctions(CodeUnit* unit) {
  // In a clone the comparison is with the clone's own address, so a recursive call, whose entry
  // names the original function, is counted there as well.
  for (uint32_t i = 0; unit->symbols && i < unit->symbols->count; ++i) {
    SymbolEntry* entry = CoreTableAt<SymbolEntry>(unit->symbols, i);
    if (entry->kind == kSymUserFunction && entry->unit != unit) RetainUserFunction(entry->unit);
  }
}

// Uses the same test as RetainBoundFunctions so that the two balance. Callers free or empty the
// table right afterwards, since its entries no longer hold references.
void ReleaseBoundFunctions(CodeUnit* unit) {
  for (uint32_t i = 0; unit->symbols && i < unit->symbols->count; ++i) {
    SymbolEntry* entry = CoreTableAt<SymbolEntry>(unit->symbols, i);
    if (entry->kind == kSymUserFunction && entry->unit != unit) ReleaseUserFunction(&entry->unit);
  }
}

// A copy of a compacted table with room for the temporaries of a call's
// usual statement, so that they need no new block.
constexpr uint32_t kCallRoom = 24;
CORE_TABLE* CloneWithRoom(const CORE_TABLE* table) {
  if (!table) return nullptr;
  // Keeps the data within 65535 bytes, which also lets the capacity fit 16 bits. With 16-byte
  // elements the limit is 4095: a compacted table of 10 gets room for 34, one of 4090 gets 4095
  // instead of 4114.
  uint32_t limit = 65535u / table->elementSize;
  uint32_t room = std::min<uint32_t>(std::max<uint32_t>(table->capacity, table->count + kCallRoom), limit);
  if (room < table->count) return CloneCORE_TABLE(table);
  CORE_TABLE* copy = NewCORE_TABLE(static_cast<uint16_t>(room), table->elementSize, table->growStep);
  if (copy && table->count) std::memcpy(copy->data, table->data, size_t(table->count) * table->elementSize);
  if (copy) copy->count = table->count;
  return copy;
}

}  // namespace

void UnitChanged(CodeUnit* unit) {
  static uint32_t versions = 0;
  if (++versions == 0) versions = 1;
  unit->version = versions;
}

void FreeUnitTables(CodeUnit* unit) {
  UnitChanged(unit);
  // Parked calls hold clones that may share this unit's tables, so they go before any table does.
  FreeSpareCalls(unit);
  FreeCallSites(unit);
  ReleaseVariableTable(&unit->variables);
  ReleaseBoundFunctions(unit);
  for (CORE_TABLE** table : {&unit->parameterNames, &unit->code, &unit->symbols, &unit->scopeStack,
                             &unit->scopeBindings, &unit->namePool, &unit->stringTemporaries, &unit->savedSheets})
    FreeCORE_TABLE(table);
}

CodeUnit* AllocCodeUnit() {
  // Each call makes and frees a clone: the record is kept for the next.
  void* memory = AllocBlock(sizeof(CodeUnit));
  if (!memory) return nullptr;
  // Construction runs the member initialisers whatever the block held before and builds the two
  // strings. That is why each path that gives a record back runs the destructor before FreeBlock.
  auto* unit = new (memory) CodeUnit();
  UnitChanged(unit);
  return unit;
}

// Meant for a unit that owns all its tables: FreeUnitTables takes no flags and spares nothing
// shared. Clones go through FreeCodeUnit instead.
void FreeFunctionDesc(CodeUnit** unit) {
  if (!unit || !*unit) return;
  CodeUnit* u = *unit;
  FreeUnitTables(u);
  u->~CodeUnit();
  FreeBlock(u, sizeof(CodeUnit));
  *unit = nullptr;
  // A call site may have kept this unit as the function it calls.
  ResolutionsChanged();
}

uint8_t TypeCheckSetting() { return g_typeCheck; }
void SetTypeCheckSetting(uint8_t mode) { g_typeCheck = mode; }

int InitCodeUnit(CodeUnit* unit, const char* name, const char* parameterLetters, char resultLetter) {
  unit->name = name ? name : "";
  std::string letters = parameterLetters ? parameterLetters : "";
  if (letters == "v") letters.clear();
  unit->parameterLetters = letters;
  unit->parameterCount = static_cast<uint8_t>(letters.size());
  unit->resultLetter = resultLetter;
  unit->parameterNames = NewCORE_TABLE(3, 2, 10);
  unit->code = NewCORE_TABLE(50, 1, 50);
  unit->variables = NewCORE_TABLE(8, sizeof(VariableRecord), 8);
  unit->symbols = NewCORE_TABLE(8, sizeof(SymbolEntry), 8);
  unit->scopeStack = NewCORE_TABLE(4, 2, 10);
  unit->scopeBindings = NewCORE_TABLE(3, sizeof(ScopeBinding), 3);
  unit->namePool = NewCORE_TABLE(50, 1, 50);
  // The counters live in the context, not the unit, so they start again for each unit initialised
  // while a context is current.
  if (InterpContext* context = CurrentContext()) context->compile.blockCounter = context->compile.scopeCounter = 0;
  bool made = unit->parameterNames && unit->code && unit->variables && unit->symbols && unit->scopeStack &&
              unit->scopeBindings && unit->namePool;
  if (!made || !BindUnitScopes(unit)) {
    FreeUnitTables(unit);
    return 0;
  }
  unit->prototype = 0;
  unit->typeCheck = g_typeCheck;
  UnitChanged(unit);
  return 1;
}

// Copies the whole record first, then replaces the tables the flags select. The other pointers
// remain the original's, so the clone must not outlive the original while it shares any table.
CodeUnit* CloneCodeUnit(const CodeUnit* unit, uint16_t flags) {
  // Shared code brings its call sites: made now, so that they are the owner's.
  if (!(flags & kUnitCode)) UnitCallSites(const_cast<CodeUnit*>(unit));
  CodeUnit* clone = AllocCodeUnit();
  if (!clone) return nullptr;
  *clone = *unit;
  clone->spareCalls = nullptr;  // the function's own
  clone->spareCallCount = 0;
  clone->sharesCallSites = (flags & kUnitCode) ? 0 : 1;
  if (flags & kUnitCode) clone->callSites = nullptr;
  clone->inUse = 0;
  clone->references = 0;  // a clone is its frame's alone
  clone->version = 0;     // its first reset copies everything
  // The first failure stops the remaining steps, and the tables not reached still carry the
  // original's pointers. The clean-up therefore compares pointers and frees only those that
  // differ.
  bool ok = true;
  if (flags & kUnitVariables) {
    // Only the declared records: the temporaries are the running unit's.
    clone->variables = CloneWithRoom(unit->variables);
    // The copy took every record; lowering the count drops the temporaries. With 12 records of
    // which 8 are declared, the clone's next appended record gets index 8.
    if (clone->variables) clone->variables->count = unit->declaredCount;
    clone->stringTemporaries = NewCORE_TABLE(4, 2, 4);
    ok = clone->variables && clone->stringTemporaries;
  }
  if (ok && (flags & kUnitSymbols)) {
    ok = (clone->symbols = CloneCORE_TABLE(unit->symbols)) != nullptr;
    if (ok) RetainBoundFunctions(clone);
  }
  if (ok && (flags & kUnitScopeBindings)) ok = (clone->scopeBindings = CloneCORE_TABLE(unit->scopeBindings)) != nullptr;
  if (ok && (flags & kUnitNamePool)) ok = (clone->namePool = CloneCORE_TABLE(unit->namePool)) != nullptr;
  // Unlike the other flags, this one gives an empty table, not a copy of the original's contents.
  if (ok && (flags & kUnitCode)) ok = (clone->code = NewCORE_TABLE(50, 1, 50)) != nullptr;
  if (ok) return clone;
  // Give back only what was made for the clone.
  if (flags & kUnitVariables) {
    if (clone->variables != unit->variables) FreeVariableTable(&clone->variables);
    if (clone->stringTemporaries != unit->stringTemporaries) FreeCORE_TABLE(&clone->stringTemporaries);
  }
  if ((flags & kUnitSymbols) && clone->symbols != unit->symbols) {
    ReleaseBoundFunctions(clone);
    FreeCORE_TABLE(&clone->symbols);
  }
  if ((flags & kUnitScopeBindings) && clone->scopeBindings != unit->scopeBindings) FreeCORE_TABLE(&clone->scopeBindings);
  if ((flags & kUnitNamePool) && clone->namePool != unit->namePool) FreeCORE_TABLE(&clone->namePool);
  clone->~CodeUnit();
  FreeBlock(clone, sizeof(CodeUnit));
  return nullptr;
}

// Both counts end at 0, so when FreeCodeUnit later runs this again on a parked clone, nothing is
// released twice.
void ReleaseCloneValues(CodeUnit* clone, uint16_t flags) {
  if (flags & kUnitVariables) {
    for (uint32_t i = 0; clone->stringTemporaries && i < clone->stringTemporaries->count; ++i)
      if (VariableRecord* record = UnitVariable(clone, *CoreTableAt<uint16_t>(clone->stringTemporaries, i)))
        ReleaseVariableValue(record);
    if (clone->stringTemporaries) clone->stringTemporaries->count = 0;
  }
  if (flags & kUnitSymbols) {
    ReleaseBoundFunctions(clone);
    if (clone->symbols) clone->symbols->count = 0;
  }
}

namespace {

// 1 when the symbols bind no function, 3 when they bind only the function
// itself, 2 otherwise.
uint8_t BoundCalls(CodeUnit* function) {
  if (function->boundCalls == 0) {
    // Starts from 1 and raises it. A self call gives 3 but does not end the scan, since a later
    // entry may bind another function, which gives 2: self then other goes 1, 3, 2. The answer is
    // cached, so the first question must come after the symbols are complete.
    function->boundCalls = 1;
    for (uint32_t i = 0; function->symbols && i < function->symbols->count; ++i) {
      const SymbolEntry* entry = CoreTableAt<SymbolEntry>(function->symbols, i);
      if (entry->kind != kSymUserFunction) continue;
      if (entry->unit != function) {
        function->boundCalls = 2;
        break;
      }
      function->boundCalls = 3;
    }
  }
  return function->boundCalls;
}

}  // namespace

bool BindsNoCalls(CodeUnit* function) { return BoundCalls(function) == 1; }

bool BindsNoOtherFunction(CodeUnit* function) { return BoundCalls(function) != 2; }

// The flags must be those given to CloneCodeUnit: a missing bit leaves a table of the clone's own
// unfreed, an extra one frees a table of the original. With kUnitKeep even the caller's pointer
// stays.
void FreeCodeUnit(CodeUnit** unit, uint16_t flags) {
  if (!unit || !*unit || (flags & kUnitKeep)) return;
  CodeUnit* u = *unit;
  // Runs first because it reads the variable records and symbol entries that are freed next.
  ReleaseCloneValues(u, flags);
  if (flags & kUnitVariables) {
    FreeVariableTable(&u->variables);
    FreeCORE_TABLE(&u->stringTemporaries);
  }
  if (flags & kUnitSymbols) FreeCORE_TABLE(&u->symbols);
  if (flags & kUnitScopeBindings) FreeCORE_TABLE(&u->scopeBindings);
  if (flags & kUnitNamePool) FreeCORE_TABLE(&u->namePool);
  if (flags & kUnitCode) {
    FreeCORE_TABLE(&u->code);
    FreeCallSites(u);
  }
  u->~CodeUnit();
  FreeBlock(u, sizeof(CodeUnit));
  *unit = nullptr;
}

void FreeProgram(InterpContext* context, CodeUnit** program) {
  // The program's context is current only while its values and tables go; the caller's is then
  // restored.
  InterpContext* previous = SetCurrentContext(context);
  FreeFunctionDesc(program);
  SetCurrentContext(previous);
}

int CompactCodeUnit(CodeUnit* unit) {
  for (CORE_TABLE* table : {unit->parameterNames, unit->code, unit->variables, unit->symbols, unit->scopeBindings,
                            unit->namePool, unit->stringTemporaries}) {
    // Capacity becomes the count, so code with 61 bytes used in 100 keeps 61. A failure leaves the
    // tables already cut as they are, and the run-time stacks untouched.
    if (table && !ResizeCORE_TABLE(table, table->count)) {
      UtlReportMessage(75, "CompactCodeUnit");
      return 0;
    }
  }
  FreeCORE_TABLE(&unit->scopeStack);
  FreeCORE_TABLE(&unit->savedSheets);
  UnitChanged(unit);
  return 1;
}

uint32_t SizeOfCodeUnit(const CodeUnit* unit) {
  if (!unit) return 0;
  // The scope stack is not counted. A compacted unit with 40 code bytes, 3 variables, 2 symbols
  // and nothing else lists as 156 + 40 + 30 + 12 = 238 bytes.
  return kListedHeaderBytes + ListedBytes(unit->parameterNames, 2) + ListedBytes(unit->code, 1) +
         ListedBytes(unit->symbols, kListedSymbolBytes) + ListedBytes(unit->scopeBindings, kListedBindingBytes) +
         ListedBytes(unit->variables, kListedVariableBytes) + ListedBytes(unit->namePool, 1) +
         ListedBytes(unit->stringTemporaries, 2) + ListedBytes(unit->savedSheets, 2);
}

int BindUnitScopes(CodeUnit* unit) {
  // CompactCodeUnit frees the stack, so a new one may be needed; the unit's pointer then changes
  // and its version must move with it.
  if (!unit->scopeStack) {
    if (!(unit->scopeStack = NewCORE_TABLE(4, 2, 10))) return 0;
    UnitChanged(unit);  // as TakeRunStacks
  }
  unit->scopeStack->count = 0;
  int16_t outermost = 0;
  return AppendOneCORE_TABLE(unit->scopeStack, outermost);
}

// The table keeps offsets, not pointers, because the name pool can move as it grows. Names must be
// added in parameter order, since ParameterName finds them by position.
int AddParameterName(CodeUnit* unit, const char* name) {
  uint16_t offset = 0;
  if (!AppendUnitPoolText(unit, name, &offset)) return 0;
  return AppendCORE_TABLE(unit->parameterNames, &offset, 1);
}

const char* ParameterName(const CodeUnit* unit, uint32_t i) {
  if (!unit || !unit->parameterNames || i >= unit->parameterNames->count) return nullptr;
  return UnitPoolText(unit, *CoreTableAt<uint16_t>(unit->parameterNames, i));
}

// ---------------------------------------------------------------- returned values

int TypeCoerceRecord(CodeUnit*, VariableRecord* record, char letter) {
  char type = 0;
  void* value = nullptr;
  uint8_t kind = VariableKind(*record);
  if ((kind != kVarValue && kind != kVarGlobal) || !GetScalarValueAddress(record, &type, &value)) return 1;
  if (type == 'l' && letter == 'f') {
    // Both types take 4 bytes, so the new value goes back into the same place: 7 becomes 7.0, and
    // the other way 2.9 becomes 2.
    float converted = static_cast<float>(*static_cast<int32_t*>(value));
    std::memcpy(value, &converted, sizeof converted);
  } else if (type == 'f' && letter == 'l') {
    int32_t converted = FloatToLong(*static_cast<float*>(value));
    std::memcpy(value, &converted, sizeof converted);
  } else {
    return 1;
  }
  // A global keeps its type letter in the first byte of its own entry, not in the record, so
  // converting one changes the global itself.
  if (kind == kVarGlobal)
    GlobalEntry(record->poolOffset)[0] = letter;
  else
    record->type = letter;
  return 1;
}

int MakeSurvivingValue(CodeUnit* unit, VariableRecord* record) {
  switch (VariableKind(*record)) {
    case kVarColumnRef: {
      ColumnRefTarget target;
      if (ResolveColumnRef(unit, record, &target, false, true) != 1) return -1;
      // The reference leads either to a column object or to a place in a sheet. The extra use
      // keeps the column alive after that holder lets go; a missing column leaves an object record
      // with null.
      COL* column = target.object ? target.object : DsGetColumn(target.sheet, target.column);
      if (column) ++column->useCount;
      *record = VariableRecord{};
      record->kindFlags = kVarObject;
      record->type = target.type;
      record->column = column;
      break;
    }
    case kVarValue:
      // The record gets a string of its own in place of the pointer it carried, which still
      // belongs to its former holder; null text stays null.
      if (record->type == 's' && record->text && !(record->text = DupString(record->text))) return -1;
      record->kindFlags = kVarValue;
      break;
    case kVarGlobal: {
      char type = 0;
      void* value = nullptr;
      if (!GetScalarValueAddress(record, &type, &value)) {
        std::string name;
        GetVariableText(unit, record, &name);
        UtlReportMessage(540, name);
        return -1;
      }
      // Built aside, because the record must describe the global until its value has been read,
      // and stays unchanged if the string copy fails.
      VariableRecord copy{};
      copy.kindFlags = kVarValue;
      copy.type = type;
      if (type == 's') {
        if (value && !(copy.text = DupString(static_cast<const char*>(value)))) return -1;
      } else {
        std::memcpy(&copy.longValue, value, 4);
      }
      *record = copy;
      break;
    }
    case kVarObject:
      if (record->column) ++record->column->useCount;
      break;
    default:
      break;
  }
  record->scope = kScopeTemporary;
  return 1;
}

bool ReturnNumber(VariableRecord* record, char letter) {
  // The usual case first: a set value of the result's own letter (a
  // parameter or variable returned carries the named mark, dropped below).
  if ((record->kindFlags & (kVarKindMask | kVarFlagUninitialised)) == kVarValue && record->type == letter &&
      (letter == kTypeFloat || letter == kTypeLong)) {
    record->kindFlags = kVarValue;
    record->scope = kScopeTemporary;
    return true;
  }
  // Nothing is written until all tests have passed, so a false result leaves the record as it was
  // for CheckReturnValue's general path. A result letter of _ is refused here too.
  if (VariableKind(*record) != kVarValue || (record->kindFlags & kVarFlagUninitialised) ||
      (record->type != kTypeFloat && record->type != kTypeLong) || (letter != kTypeFloat && letter != kTypeLong))
    return false;
  record->kindFlags = kVarValue;
  record->scope = kScopeTemporary;
  // The type still holds the old letter while the branches test it: a long 3 returned for f
  // becomes 3.0, and only then is the letter replaced.
  if (record->type == kTypeLong && letter == kTypeFloat)
    record->floatValue = static_cast<float>(record->longValue);
  else if (record->type == kTypeFloat && letter == kTypeLong)
    record->longValue = FloatToLong(record->floatValue);
  record->type = letter;
  return true;
}

int CheckReturnValue(CodeUnit* unit, VariableRecord* record) {
  if (ReturnNumber(record, unit->resultLetter)) return 1;
  std::string text;
  if (record->kindFlags & kVarFlagUninitialised) {
    GetVariableText(unit, record, &text);
    UtlReportMessage(539, text);
    return -1;
  }
  if (VariableKind(*record) == kVarNamed) {
    char type = 0;
    if (!BindNamedOperand(unit, record, true, unit->typeCheck, false, false, &type)) {
      GetVariableText(unit, record, &text);
      UtlReportMessage(147, text);
      return -1;
    }
  }
  // Copying comes before converting, so that returning a global converts the copy and leaves the
  // global's own type and value alone.
  if (MakeSurvivingValue(unit, record) != 1) return -1;
  TypeCoerceRecord(unit, record, unit->resultLetter);
  // Conversion covers only f and l, so a string returned where f is required still differs here
  // and is reported; _ accepts whatever type came.
  if (record->type != unit->resultLetter && unit->resultLetter != '_') {
    std::string message = "In the function " + unit->name +
                          ", the data type of the value being returned is incorrect. The actual data type is '" +
                          record->type + "', while the required type is '" + unit->resultLetter + "'.";
    UtlReportMessage(346, message);
    ReleaseVariableValue(record);  // the copy made above is not handed on
    return -1;
  }
  return 1;
}
