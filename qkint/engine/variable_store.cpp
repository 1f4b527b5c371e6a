// The variable store behind assignments and output arguments, and what a
// variable resolves to.
#include <cstring>
#include <string>
#include <utility>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/opcodes.h"
#include "engine/strings.h"
#include "engine/values.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

// With typeCheck 0 or 2 a variable may take a value of another type and changes its letter with
// it; any other setting refuses such a store with 225.
bool IsStrict(const CodeUnit* unit) { return unit->typeCheck != 0 && unit->typeCheck != 2; }

// The incoming value, read before anything can move the memory it is in.
struct IncomingValue {
  float f = 0;
  int32_t l = 0;
  char* s = nullptr;  // owned until stored
};

// A 4-byte cell in a record or in the global pool; returns the value handed back.
void ApplyMode(void* cell, char type, int mode, IncomingValue* in) {
  // The number is copied out of the raw cell, combined and copied back. What the operation returns
  // replaces the incoming value, and StoreVariable hands that on to its caller.
  if (type == 'f') {
    float current;
    std::memcpy(&current, cell, sizeof current);
    in->f = StoreFLOATOp(&current, mode, in->f);
    std::memcpy(cell, &current, sizeof current);
  } else {
    int32_t current;
    std::memcpy(&current, cell, sizeof current);
    in->l = StoreLONGOp(&current, mode, in->l);
    std::memcpy(cell, &current, sizeof current);
  }
}

// A named operand, or a column reference made from a plain name, becomes a
// scalar on its first assignment: a local inside a scope, else the global of
// its name (made when there is none). 1, or 0 when a table cannot grow.
int BindOnFirstStore(CodeUnit* unit, VariableRecord* record, char type) {
  uint8_t kind = VariableKind(*record);
  bool namedColumn = kind == kVarColumnRef && (record->kindFlags & kVarFlagNamed);
  if (kind != kVarNamed && !namedColumn) return 1;
  // In a column reference refFlags lies in the union where nameOffset would be, so a named column
  // keeps its pool offset in columnPart.
  const char* pooled = UnitPoolText(unit, namedColumn ? static_cast<uint16_t>(record->columnPart) : record->nameOffset);
  std::string name = pooled ? pooled : "";  // the pool may move while a name is appended
  // Arguments (-1) and temporaries (-3) take this path too. The letter is set first because
  // MakeLocalScalar takes it from the record; the new local is marked uninitialised, so
  // StoreIntoValue frees no old string.
  if (record->scope != 0) {
    record->type = type;
    return MakeLocalScalar(unit, record, name.c_str());
  }
  int found = FindGlobalScalar(name.c_str());
  uint16_t offset = static_cast<uint16_t>(found);
  if (found < 0 && !NewGlobalScalar(name.c_str(), type, &offset)) return 0;
  // Assigning the flags whole drops the old kind and the uninitialised mark. The next line
  // overwrites the union that held nameOffset or refFlags, so from here on the name comes from the
  // pool entry.
  record->kindFlags = kVarGlobal | kVarFlagNamed;
  record->poolOffset = offset;
  return 1;
}

int StoreIntoGlobal(const CodeUnit* unit, VariableRecord* record, char type, int mode, IncomingValue* in) {
  char* entry = GlobalEntry(record->poolOffset);
  if (!entry) {
    UtlReportMessage(75, "");
    return -1;
  }
  char letter = GlobalEntryLetter(entry);
  // The entry's own letter is tested, since several records can refer to one entry and another may
  // have changed it. A deleted entry has letter 0: a strict unit refuses it, any other gives it
  // the new letter and makes it live again.
  if (letter != type && IsStrict(unit)) {
    UtlReportMessage(225, "");
    return -1;
  }
  // The old text must go while the letter still says there is one. Assigning a variable to itself
  // works because StoreVariable copied the text beforehand.
  if (letter == 's') UtlFree(GlobalEntryText(entry));
  // Without this, a change from s to l would leave pointer bytes for ApplyMode to read as the
  // current number. Under the same letter the number stays, since the mode may build on it.
  if (letter != type) std::memset(GlobalEntryValue(entry), 0, 8);
  entry[0] = type;
  if (type == 's') {
    // Ownership moves to the entry and in->s becomes null, so the UtlFree at the end of
    // StoreVariable cannot free a text in use.
    SetGlobalEntryText(entry, std::exchange(in->s, nullptr));
    return 1;
  }
  ApplyMode(GlobalEntryValue(entry), type, mode, in);
  return 1;
}

int StoreIntoValue(CodeUnit* unit, uint16_t index, VariableRecord* record, char type, int mode, IncomingValue* in) {
  bool owned = !(record->kindFlags & kVarFlagUninitialised);
  if (record->type == 's' && owned) UtlFree(record->text);
  // The pointer spans the whole union, so this zeroes the number as well: a record going from f to
  // l starts from 0.
  if (record->type != type || record->type == 's') record->text = nullptr;  // the old value is dropped
  record->type = type;
  record->kindFlags &= static_cast<uint8_t>(~kVarFlagUninitialised);
  if (type == 's') {
    // The record owns the text before the append is tried, so if that fails StoreVariable has
    // nothing left to free and the text is released with the record.
    record->text = std::exchange(in->s, nullptr);
    // A clone's list of records that took strings during its call.
    if (unit->stringTemporaries && !AppendCORE_TABLE(unit->stringTemporaries, &index, 1)) return -1;
    return 1;
  }
  ApplyMode(&record->floatValue, type, mode, in);
  return 1;
}

// The text a string variable holds after a store.
const char* GetStoredText(const VariableRecord* record) {
  char type = 0;
  void* address = nullptr;
  return GetScalarValueAddress(record, &type, &address) && type == 's' ? static_cast<const char*>(address) : nullptr;
}

}  // namespace

// Returns 1, 0 when a table cannot grow during binding, or -1. For f and l, value is both input
// and output: the number is read first, and the result of the mode is written back only on
// success. A null value stores the missing number or an empty text.
int StoreVariable(CodeUnit* unit, int mode, uint16_t index, char type, void* value, bool push) {
  VariableRecord* record = UnitVariable(unit, index);
  if (!record || (type != 'f' && type != 'l' && type != 's')) {
    UtlReportMessage(75, "");
    return -1;
  }
  if (IsStrict(unit) && record->type != type) {
    UtlReportMessage(225, "");
    return -1;
  }
  IncomingValue in;
  if (type == 'f')
    in.f = value ? *static_cast<const float*>(value) : MissingFloat();
  else if (type == 'l')
    in.l = value ? *static_cast<const int32_t*>(value) : kMissingLong;
  else if (!(in.s = DupString(value ? static_cast<const char*>(value) : "")))
    return -1;
  int status = BindOnFirstStore(unit, record, type);
  if (status == 1) {
    switch (VariableKind(*record)) {
      case kVarGlobal: status = StoreIntoGlobal(unit, record, type, mode, &in); break;
      case kVarValue: status = StoreIntoValue(unit, index, record, type, mode, &in); break;
      case 0:
        UtlReportMessage(225, "");
        status = -1;
        break;
      default: break;  // columns and objects take no scalar
    }
  }
  UtlFree(in.s);  // not stored
  if (status != 1) return status;
  // The record's letter follows the stored value, for a global as well, because the strict check
  // of the next store compares against it.
  record->type = type;
  if (type == 'f' && value) *static_cast<float*>(value) = in.f;
  if (type == 'l' && value) *static_cast<int32_t*>(value) = in.l;
  if (!push) return 1;
  if (type == 'f') return PushFLOATResult(in.f) ? 1 : -1;
  if (type == 'l') return PushLONGResult(in.l) ? 1 : -1;
  return PushSTRINGResult(GetStoredText(record)) ? 1 : -1;
}

int StoreArgVariable(CodeUnit* unit, int mode, uint16_t index, char type, void* value) {
  return StoreVariable(unit, mode, index, type, value, false);
}

namespace {

// The index of argument n, or one beyond any table when there is none, so
// that the store refuses it.
uint16_t ArgIndex(uint32_t n) {
  uint16_t index = kNoGlobal;
  GetArgRecord(n, &index);
  return index;
}

}  // namespace

// The store's status is dropped. Its result is written into the local value and returned; after a
// refused store the caller gets back the number it passed in.
float SetFLOATArgMode(int mode, uint32_t n, float value) {
  StoreArgVariable(CurrentUnit(), mode, ArgIndex(n), 'f', &value);
  return value;
}

int32_t SetLONGArgMode(int mode, uint32_t n, int32_t value) {
  StoreArgVariable(CurrentUnit(), mode, ArgIndex(n), 'l', &value);
  return value;
}

float SetFLOATArg(uint32_t n, float value) { return SetFLOATArgMode(kStoreSet, n, value); }
int32_t SetLONGArg(uint32_t n, int32_t value) { return SetLONGArgMode(kStoreSet, n, value); }

// The cast drops const, but StoreVariable writes back through value for f and l alone. A null text
// stores an empty string.
int SetSTRINGArg(uint32_t n, const char* text) {
  return StoreArgVariable(CurrentUnit(), kStoreSet, ArgIndex(n), 's', const_cast<char*>(text)) == 1 ? 1 : -1;
}

// ---------------------------------------------------------------- what a variable is

char GetOpRefType(CodeUnit* unit, uint32_t index, bool report, bool* uninitialised) {
  VariableRecord* record = UnitVariable(unit, index);
  if (!record) return kTypeUntyped;
  if (uninitialised) *uninitialised = (record->kindFlags & kVarFlagUninitialised) != 0;
  switch (VariableKind(*record)) {
    case kVarValue:
      return record->type;
    case kVarGlobal: {
      const char* entry = GlobalEntry(record->poolOffset);
      // The entry's letter counts, as the record's can be stale after a store through another
      // record. A deleted entry is untyped.
      return entry && GlobalEntryLetter(entry) ? GlobalEntryLetter(entry) : kTypeUntyped;
    }
    case kVarColumnRef:
    case kVarObject: {
      ColumnRefTarget target;
      if (ResolveColumnRef(unit, record, &target, false, report) != 1 && IsStrict(unit)) return record->type;
      return target.type;
    }
    case kVarNamed: {
      char type = kTypeUntyped;
      // With bind false the operand stays unbound, so a global created later under that name can
      // still be found for it.
      return BindNamedOperand(unit, record, false, unit->typeCheck, false, false, &type) ? type : kTypeUntyped;
    }
    default:
      UtlReportMessage(75, "Unknown opRefType", kUtlNoPosition, kUtlNoPosition);
      return kTypeUntyped;
  }
}

int BindNamedOperand(CodeUnit* unit, VariableRecord* record, bool bind, uint8_t, bool skipGlobals, bool creating,
                     char* type) {
  const char* name = UnitPoolText(unit, record->nameOffset);
  if (!name) return 0;
  // A global scalar hides a column of the same name; skipGlobals goes straight to the columns.
  if (!skipGlobals) {
    int offset = FindGlobalScalar(name);
    if (offset >= 0) {
      *type = GlobalEntryLetter(GlobalEntry(static_cast<uint16_t>(offset)));
      if (bind) {
        record->kindFlags = static_cast<uint8_t>(kVarGlobal | (record->kindFlags & kVarFlagNamed));
        record->poolOffset = static_cast<uint16_t>(offset);
        record->type = *type;
      }
      return 1;
    }
  }
  int32_t sheet = -1;
  int32_t column = -1;
  char found = kTypeUntyped;
  if (!FindColumnInSheets(unit, name, record, creating, &sheet, &column, &found)) return 0;
  *type = found;
  if (!bind) return 1;
  if (!MakeColumnRefFromBinding(unit, record, sheet)) return 0;
  record->type = found;
  return 1;
}

int ChangeVariableType(CodeUnit* unit, uint16_t index, char type) {
  VariableRecord* record = UnitVariable(unit, index);
  if (!record) {
    UtlReportMessage(75, "");
    return -1;
  }
  char current = GetOpRefType(unit, index, false);
  if (current == kTypeUntyped) current = record->type;
  if (current == type) return 1;
  // Null means the old contents are not converted: the variable becomes missing or empty. A strict
  // unit refuses this when the record's letter differs.
  if (type == 'f' || type == 'l' || type == 's') return StoreArgVariable(unit, kStoreSet, index, type, nullptr) == 1 ? 1 : -1;
  uint8_t kind = VariableKind(*record);
  if (kind == kVarValue || kind == kVarGlobal || kind == kVarNamed) {
    // A scalar becomes a column of its name where such a column would live.
    const char* pooled = GetOperandName(unit, record);
    std::string name = pooled ? pooled : "";
    int32_t sheet = -1;
    int32_t column = 0;
    char found = kTypeUntyped;
    if (!FindColumnInSheets(unit, name.c_str(), record, true, &sheet, &column, &found)) return -1;
    if (!MakeColumnRefFromBinding(unit, record, sheet)) return -1;
  }
  int32_t sheet = -1;
  int32_t column = 0;
  if (SetColumnVariable(unit, record, 0, type, nullptr, IsStrict(unit), &sheet, &column) != 1) return -1;
  record->type = type;
  return 1;
}

// Columns and objects go through the resolver here, whereas GetVariableText formats a reference
// from the record alone and answers 0 for an object.
int GetOperandText(CodeUnit* unit, uint32_t index, std::string* text) {
  VariableRecord* record = UnitVariable(unit, index);
  if (!record) return -1;
  uint8_t kind = VariableKind(*record);
  if (kind == kVarColumnRef || kind == kVarObject) {
    ColumnRefTarget target;
    GetColumnRefOfVar(unit, index, &target, text, false);
    return 1;
  }
  if (kind != kVarValue && kind != kVarGlobal && kind != kVarNamed) return -1;
  const char* name = GetOperandName(unit, record);
  if (!name) return -1;
  text->assign(name);
  return 1;
}
