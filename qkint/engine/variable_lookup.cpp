// The compiler's look-up and creation of operand records by token.
#include <cstring>

#include "engine/arguments.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/strings.h"
#include "engine/token.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "engine/word_tables.h"
#include "qkutl.h"

namespace {

// The record keeps the pool offset in a signed 16-bit field; the cast restores it, so an offset of
// 40000, kept as -25536, is read as 40000 again. A null pool text matches nothing.
bool PoolTextEquals(const CodeUnit* unit, int16_t offset, const std::string& text) {
  const char* name = UnitPoolText(unit, static_cast<uint16_t>(offset));
  return name && NameCompare(name, text.c_str()) == 0;
}

bool MatchesColumnToken(const CodeUnit* unit, const VariableRecord& record, const Token& token) {
  // The flags must agree before the parts are compared, since they tell whether a part is a number
  // or a pool offset. A column given by number thus never matches one given by name.
  if (record.refFlags != token.referenceFlags) return false;
  if (record.refFlags & kVarRefColumnName) {
    if (!PoolTextEquals(unit, record.columnPart, token.columnName)) return false;
  } else if (record.refFlags & kVarRefColumnNumber) {
    if (record.columnPart != token.columnNumber) return false;
  } else {
    return false;
  }
  // When the reference has no sheet, the column part alone decides.
  if (!(record.refFlags & kVarRefHasSheet)) return true;
  if (record.refFlags & kVarRefSheetName) return PoolTextEquals(unit, record.sheetPart, token.sheetName);
  if (record.refFlags & (kVarRefSheetNumber | kVarRefLocalSheet)) return record.sheetPart == token.localSheet;
  return false;
}

bool MatchesIdentifier(const CodeUnit* unit, uint32_t index, const VariableRecord& record, const Token& token) {
  const char* name;
  if (record.scope == kScopeArgument) {
    // An argument's name is found by the record's index in the variable table, so moving argument
    // records would change the names they answer to.
    name = ParameterName(unit, index);
  } else if (VariableKind(record) == kVarColumnRef) {
    // A column variable keeps its name in the column part; one given by number has no name to
    // compare.
    if (!(record.refFlags & kVarRefColumnName)) return false;
    name = UnitPoolText(unit, static_cast<uint16_t>(record.columnPart));
  } else {
    name = GetOperandName(unit, &record);
  }
  return name && NameCompare(name, token.text.c_str()) == 0;
}

// The value a type has before anything is stored.
void SetDefaultValue(VariableRecord* record) {
  if (record->type == 'f')
    record->floatValue = MissingFloat();
  else if (record->type == 'l')
    record->longValue = kMissingLong;
  else
    record->text = nullptr;
}

int AppendRecord(CodeUnit* unit, const VariableRecord& record, uint16_t* index) {
  // The count before the append is the new record's index; *index stays untouched when the append
  // fails.
  uint16_t at = unit->variables->count;
  if (!AppendCORE_TABLE(unit->variables, &record, 1)) return 0;
  *index = at;
  return 1;
}

// Kind 1 from a column token; a named column part must be a short name.
int MakeColumnRefFromToken(CodeUnit* unit, const Token& token, VariableRecord* record) {
  record->kindFlags = kVarColumnRef | kVarFlagFromToken;
  record->refFlags = token.referenceFlags;
  uint16_t offset = 0;
  if (token.referenceFlags & kVarRefColumnName) {
    // The name is checked before it goes into the pool, so a refused one leaves no text there.
    if (!CheckDeclaredName(token.columnName.c_str(), false, false)) return 0;
    if (!AppendUnitPoolText(unit, token.columnName.c_str(), &offset)) return 0;
    record->columnPart = static_cast<int16_t>(offset);
  } else {
    record->columnPart = token.columnNumber;
  }
  if (token.referenceFlags & kVarRefSheetName) {
    if (!AppendUnitPoolText(unit, token.sheetName.c_str(), &offset)) return 0;
    record->sheetPart = static_cast<int16_t>(offset);
  } else {
    // Stored even when the reference has no sheet; MatchesColumnToken reads it only if the flags
    // say there is one.
    record->sheetPart = token.localSheet;
  }
  return 1;
}

int MakeNamedOperand(CodeUnit* unit, const Token& token, VariableRecord* record) {
  record->kindFlags = kVarNamed | kVarFlagNamed;
  // Replaces the type the caller asked for, as the operand carries only a name and is not yet tied
  // to a variable.
  record->type = 'U';
  return AppendUnitPoolText(unit, token.text.c_str(), &record->nameOffset);
}

int MakeGlobalReference(uint16_t offset, VariableRecord* record) {
  record->kindFlags = kVarGlobal | kVarFlagNamed;
  // A global belongs to scope 0 whatever the token's scope, and the record holds the global's
  // offset, not its value.
  record->scope = 0;
  record->poolOffset = offset;
  return 1;
}

// A declaration at scope 0 declares a global scalar or refers to the one of
// that name; strict units refuse another type (156).
int DeclareGlobal(const CodeUnit* unit, const Token& token, char type, VariableRecord* record) {
  int found = FindGlobalScalar(token.text.c_str());
  if (found >= 0) {
    char letter = GlobalEntryLetter(GlobalEntry(static_cast<uint16_t>(found)));
    // Only type checks 1 and 2 compare the letters. A refusal gives -1 after its message, while a
    // global that cannot be created gives 0.
    if ((unit->typeCheck == 1 || unit->typeCheck == 2) && letter != type) {
      UtlReportMessage(156, token.text);
      return -1;
    }
    return MakeGlobalReference(static_cast<uint16_t>(found), record);
  }
  uint16_t offset = 0;
  if (!NewGlobalScalar(token.text.c_str(), type, &offset)) return 0;
  return MakeGlobalReference(offset, record);
}

}  // namespace

int FindUnitVariable(CodeUnit* unit, Token* token) {
  bool identifier = token->kind == kTokUnknownSymbol;
  if (!identifier && token->kind != kTokColumnRef) {
    UtlReportMessage(75, "invalid token type", kUtlNoPosition, kUtlNoPosition);
    return -1;
  }
  // No unit or an empty scope stack means not found rather than an error, so FindVariable can go
  // on to the global scalars.
  if (!unit || !unit->scopeStack || unit->scopeStack->count == 0 || !unit->variables) return 0;
  uint8_t bit = identifier ? kVarFlagNamed : kVarFlagFromToken;
  // Runs from the top of the stack down: with scopes 1 and 3 stacked in that order, an x in scope
  // 3 hides one in scope 1. Within a scope the first matching record wins.
  for (uint32_t s = unit->scopeStack->count; s-- > 0;) {
    int16_t scope = *CoreTableAt<int16_t>(unit->scopeStack, s);
    for (uint32_t i = 0; i < unit->variables->count; ++i) {
      const VariableRecord& record = *CoreTableAt<VariableRecord>(unit->variables, i);
      // Arguments are searched with the function's outermost block.
      int16_t recordScope = record.scope == kScopeArgument ? 1 : record.scope;
      if (recordScope != scope) continue;
      // The flag keeps names and column references apart; an object argument is also let in by
      // name without it.
      bool candidate = (record.kindFlags & bit) ||
                       (identifier && VariableKind(record) == kVarObject && record.scope == kScopeArgument);
      if (!candidate) continue;
      bool match = identifier ? MatchesIdentifier(unit, i, record, *token) : MatchesColumnToken(unit, record, *token);
      if (!match) continue;
      token->flags |= kTokFlagUnitVariable;
      token->variableIndex = static_cast<uint16_t>(i);
      // The scope goes out as recorded, so an argument keeps kScopeArgument although it was
      // searched as scope 1.
      token->variableScope = record.scope;
      token->code = unit->typeCheck != 0 ? GetOpRefType(unit, i, false) : record.type;
      return 1;
    }
  }
  return 0;
}

int FindVariable(CodeUnit* unit, Token* token) {
  int found = FindUnitVariable(unit, token);
  // Only 0 for a plain symbol goes on to the globals: 1 is a unit variable, which hides a global
  // of the same name, and -1 is a refused token.
  if (found != 0 || token->kind != kTokUnknownSymbol) return found;
  int offset = FindGlobalScalar(token->text.c_str());
  if (offset < 0) return 0;
  token->flags |= kTokFlagGlobalScalar;
  // This is the global's offset, not a record index; kTokFlagGlobalScalar tells callers which of
  // the two they have.
  token->variableIndex = static_cast<uint16_t>(offset);
  token->variableScope = 0;
  token->code = GlobalEntryLetter(GlobalEntry(static_cast<uint16_t>(offset)));
  return 1;
}

int MakeLocalScalar(CodeUnit* unit, VariableRecord* record, const char* name) {
  uint16_t offset = 0;
  if (!AppendUnitPoolText(unit, name, &offset)) return 0;
  record->kindFlags = kVarValue | kVarFlagNamed | kVarFlagUninitialised;
  record->nameOffset = offset;
  // Chooses by record->type, so the caller must have set the type before.
  SetDefaultValue(record);
  return 1;
}

// Picks the kind of record from the type, the token's kind and declaring. For x with type l,
// declaring in scope 2 makes a local and in scope 0 a global; without declaring, it refers to a
// global if the token is flagged as one, else it becomes a named operand of type U. Gives 1 with
// the index, 0 on failure or -1 when refused.
int NewVariableRecord(CodeUnit* unit, Token* token, char type, bool declaring, uint16_t* index) {
  bool identifier = token->kind == kTokUnknownSymbol;
  bool column = token->kind == kTokColumnRef;
  bool columnType = type == 'F' || type == 'S';
  bool scalarType = type == 'f' || type == 'l' || type == 's';
  VariableRecord record{};
  record.scope = token->scope;
  record.type = type;
  int status;
  if (columnType && identifier) {
    uint16_t offset = 0;
    status = AppendUnitPoolText(unit, token->text.c_str(), &offset);
    record.kindFlags = kVarColumnRef | kVarFlagNamed;
    record.refFlags = kVarRefColumnName;
    record.columnPart = static_cast<int16_t>(offset);
  } else if ((columnType || type == 'U') && column) {
    status = MakeColumnRefFromToken(unit, *token, &record);
  } else if ((type == 'U' || scalarType) && identifier) {
    if (!CheckDeclaredName(token->text.c_str(), false, false)) return -1;
    // The global flag and offset are set by FindVariable, so it must have run on this token before
    // for a global to be recognised.
    if (type == 'U' || (!declaring && !(token->flags & kTokFlagGlobalScalar))) {
      status = MakeNamedOperand(unit, *token, &record);
    } else if (!declaring) {
      status = MakeGlobalReference(token->variableIndex, &record);
    } else if (token->scope != 0) {
      status = MakeLocalScalar(unit, &record, token->text.c_str());
    } else {
      status = DeclareGlobal(unit, *token, type, &record);
    }
  } else {
    UtlReportMessage(75, "");
    return -1;
  }
  if (status != 1) return status;
  // The record is appended last, so a step that fails adds none to the variable table.
  return AppendRecord(unit, record, index);
}
