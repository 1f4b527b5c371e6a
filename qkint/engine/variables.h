// Operand records and the script's global scalars.
#pragma once

#include <cstdint>

struct COL;
struct CORE_TABLE;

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

// Releases what a record owns (a string, a use of a column).
void ReleaseVariableValue(VariableRecord* record);
// Releases every record, then frees the table and clears the pointer.
void ReleaseVariableTable(CORE_TABLE** table);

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
