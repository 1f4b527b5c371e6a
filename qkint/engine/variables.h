// Operand records and the script's global scalars.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core_table.h"

struct COL;

// Kinds (low five bits of kindFlags).
inline constexpr uint8_t kVarColumnRef = 0x01;
inline constexpr uint8_t kVarValue = 0x02;
inline constexpr uint8_t kVarGlobal = 0x04;
inline constexpr uint8_t kVarNamed = 0x08;   // a named operand not yet bound
inline constexpr uint8_t kVarObject = 0x10;  // holds a use of a data-system column
inline constexpr uint8_t kVarKindMask = 0x1F;
// Flag bits of kindFlags.
inline constexpr uint8_t kVarFlagNamed = 0x20;
inline constexpr uint8_t kVarFlagFromToken = 0x40;  // column reference made from a column token
inline constexpr uint8_t kVarFlagUninitialised = 0x80;

// Scopes besides 0 and the nested scope ids.
inline constexpr int16_t kScopeArgument = -1;
inline constexpr int16_t kScopeTemporary = -3;

// Reference flags of a column reference.
inline constexpr uint8_t kVarRefColumnOnly = 0x01;
inline constexpr uint8_t kVarRefColumnName = 0x04;
inline constexpr uint8_t kVarRefColumnNumber = 0x08;
inline constexpr uint8_t kVarRefLocalSheet = 0x10;
inline constexpr uint8_t kVarRefHasSheet = 0x20;
inline constexpr uint8_t kVarRefSheetName = 0x40;
inline constexpr uint8_t kVarRefSheetNumber = 0x80;

inline constexpr int32_t kMissingLong = static_cast<int32_t>(0x80000001u);
inline constexpr uint16_t kNoGlobal = 0xFFFF;

// Sixteen bytes, stored by value in a unit's variable table: at most 4095
// records fit below the table's 64 KB.
struct VariableRecord {
  uint8_t kindFlags;
  char type;      // f l s F S U
  int16_t scope;  // 0 outermost, > 0 nested, -1 argument, -3 temporary
  union {
    uint16_t nameOffset;  // kinds 2 and 8: offset in the unit's name pool
    uint16_t poolOffset;  // kind 4: offset in the global pool
    uint8_t refFlags;     // kind 1
  };
  int16_t columnPart;  // kind 1: a name-pool offset or a column number
  union {
    float floatValue;    // kind 2
    int32_t longValue;   // kind 2
    char* text;          // kind 2: a heap string the record owns
    COL* column;         // kind 0x10
    int16_t sheetPart;   // kind 1: a name-pool offset, sheet number or binding index
  };
};
static_assert(sizeof(VariableRecord) == 16);

inline uint8_t VariableKind(const VariableRecord& record) { return record.kindFlags & kVarKindMask; }

struct CodeUnit;
struct Token;

// Releases what a record owns (a string, a use of a column).
void ReleaseVariableValue(VariableRecord* record);
// Releases every record, then frees the table and clears the pointer.
void ReleaseVariableTable(CORE_TABLE** table);
// Frees the table without releasing its records; clears the pointer.
void FreeVariableTable(CORE_TABLE** table);

// The global scalars, shared by every context. The pool holds entries
// {letter, 8-byte value, NUL-terminated name} one after the other; an entry
// is known by its offset, since the pool moves when it grows. A deleted
// entry keeps its place with letter 0.
struct GlobalScalarTable {
  CORE_TABLE* pool;     // bytes
  CORE_TABLE* offsets;  // 16-bit pool offsets in order of creation
};
inline constexpr uint32_t kGlobalEntryHeader = 9;  // letter and value before the name

GlobalScalarTable* GlobalScalars();  // null while there is none
// Makes both tables; 1, or 0 with nothing made.
int NewGlobalScalars();
// Frees every live string entry and both tables.
void FreeGlobalScalars();
uint32_t GlobalScalarPoolSize();  // bytes of the pool; 0 without one

// The pool entry at an offset, or null for kNoGlobal or an offset outside
// the pool. Entries that NewGlobalScalar makes have their value 8-byte
// aligned, so handlers may write through its address. Inline: the executor
// reads a global's entry at every step that names it.
extern GlobalScalarTable g_globalScalarStore;
inline char* GlobalEntry(uint16_t offset) {
  const CORE_TABLE* pool = g_globalScalarStore.pool;
  if (!pool || offset == kNoGlobal || uint32_t(offset) + kGlobalEntryHeader >= pool->count) return nullptr;
  return static_cast<char*>(pool->data) + offset;
}
inline char GlobalEntryLetter(const char* entry) { return entry[0]; }
inline void* GlobalEntryValue(char* entry) { return entry + 1; }
inline const char* GlobalEntryName(const char* entry) { return entry + kGlobalEntryHeader; }
// The string a live 's' entry owns (may be null).
char* GlobalEntryText(const char* entry);
void SetGlobalEntryText(char* entry, char* text);

// Pool offset of the first live entry of that name (in creation order,
// under the name compare), or -1.
int FindGlobalScalar(const char* name);
// Appends an entry with the letter's default (0.0, 0, an empty text); 1 and
// its offset, or 0 when the pool cannot grow.
int NewGlobalScalar(const char* name, char letter, uint16_t* offset);

// ---------------------------------------------------------------- reading records
// The type letter and, for f and l, the address of the 4-byte value; for s
// the string pointer itself. A global reference reads its pool entry.
// 1, or 0 when the record is no f, l or s scalar (also for a deleted or
// absent global).
int GetScalarValueAddress(const VariableRecord* record, char* type, void** address);
// The record's name: a global's from the pool, a value's or named
// operand's from the unit's name pool; null otherwise.
const char* GetOperandName(const CodeUnit* unit, const VariableRecord* record);
// The name of a value, global or named record, or the text form of a
// column reference (sheet part, backslash, column part); 1, or 0 for other
// kinds.
int GetVariableText(const CodeUnit* unit, const VariableRecord* record, std::string* text);
int GetVariableTextByIndex(const CodeUnit* unit, uint32_t index, std::string* text);
// The record of variable i of the unit, or null beyond its table.
VariableRecord* UnitVariable(const CodeUnit* unit, uint32_t index);
// The name-pool text at an offset, or null outside the pool.
const char* UnitPoolText(const CodeUnit* unit, uint32_t offset);
// Appends a NUL-terminated text to the unit's name pool; 1 and its offset,
// or 0 when the pool cannot grow.
int AppendUnitPoolText(CodeUnit* unit, const char* text, uint16_t* offset);

// ---------------------------------------------------------------- compile-time look-up and creation
// 1 found (the token is marked and bound), 0 not found, -1 for a token that
// is neither an identifier nor a column reference (75).
int FindUnitVariable(CodeUnit* unit, Token* token);
// Also the global scalars for an identifier.
int FindVariable(CodeUnit* unit, Token* token);
// Creates and appends the record for the token; 1 and its index, -1 when
// refused (reported), 0 when a table cannot grow.
int NewVariableRecord(CodeUnit* unit, Token* token, char type, bool declaring, uint16_t* index);
// Turns the record into a not-initialised local scalar of its letter named
// name (appended to the name pool); 1, or 0 when the pool cannot grow.
int MakeLocalScalar(CodeUnit* unit, VariableRecord* record, const char* name);

// ---------------------------------------------------------------- name checks
int IsAllDigits(const char* text);  // 1 also for an empty text
// 2 letters, digits and underscores only; 1 when * or ? occur as well; 0
// for any other character.
int ClassifyNamePattern(const char* text);
// 0 when the text can name a column (kind 1 a wildcard pattern, 2 a column
// number, else unchanged), else 63, 70 or 55.
int CheckColumnNameText(const char* text, int* kind);

// ---------------------------------------------------------------- listings
void ShowLocalScalars(const CodeUnit* unit);
void ShowGlobalScalars();
void ShowScalars(const CodeUnit* unit, bool globalOnly);
