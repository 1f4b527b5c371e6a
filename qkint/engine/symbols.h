// Code emission: appending and patching code words and operands, and the
// symbol table that describes every call the code makes.
#pragma once

#include <cstdint>

struct CodeUnit;
struct CORE_TABLE;

// Kind bits of a symbol entry; kinds 1 and 2 are special values.
inline constexpr uint8_t kSymRoutine = 0x01;       // a routine called directly
inline constexpr uint8_t kSymUserFunction = 0x02;  // a user function bound while compiling
inline constexpr uint8_t kSymTypes = 0x04;         // first: name-pool offset of an argument-type string
inline constexpr uint8_t kSymCount = 0x08;         // first: number of arguments typed when the call runs
inline constexpr uint8_t kSymOpcode = 0x10;        // first: the opcode
inline constexpr uint8_t kSymName = 0x20;          // second: name-pool offset of the called name
inline constexpr uint8_t kSymWord = 0x40;          // second: index of the word in its word table

using DirectRoutine = int (*)();

// Sixteen bytes: the two 16-bit values, and for kinds 1 and 2 the routine or
// unit, which no longer fits the two values. At most 4095 entries fit below
// the table's 64 KB.
struct SymbolEntry {
  uint8_t kind;
  uint8_t table;  // word-table code: 1 user functions, 2 functions, 3 commands, 4-7 operators
  uint16_t first;
  uint16_t second;
  uint16_t unused;
  union {
    DirectRoutine routine;  // kind 1
    CodeUnit* unit;         // kind 2
  };
};
static_assert(sizeof(SymbolEntry) == 16);

// Code words 1000 + k name symbol k, 20000 + i push variable i.
inline constexpr uint32_t kMaxSymbolIndex = 18999;
inline constexpr uint32_t kMaxVariableIndex = 45535;

// All give 1, or 0 when the table cannot grow (reported by the table).
int PushCodeBYTE(CORE_TABLE* code, uint8_t value);
// Traces "PushCodeINDEX #%u\n" under debug bit 1.
int PushCodeINDEX(CORE_TABLE* code, uint16_t word);
int PushCodeLONG(CORE_TABLE* code, int32_t value);
int PushCodeFLOAT(CORE_TABLE* code, float value);
int PushCodeSTRING(CORE_TABLE* code, const char* text);  // with its NUL; null: one 0 byte
int PushCodeBytes(CORE_TABLE* code, const void* bytes, uint32_t n);
// Overwrite at a position, growing the table when it lies at or past the end.
int PutCodeBYTEAt(CORE_TABLE* code, uint32_t position, uint8_t value);
int PutCodeINDEXAt(CORE_TABLE* code, uint32_t position, uint16_t word);
// The code word of symbol k or variable i; an index out of its word range is
// refused with 75 and gives 0.
int PushCodeSymbolWord(CORE_TABLE* code, uint32_t symbol);
int PushCodeVariableWord(CORE_TABLE* code, uint32_t variable);

// The index of an entry equal to the given one, appending it (with the
// called name and the argument-type string into the name pool as its kind
// needs) when there is none; 1, or 0 (a missing required text or an unknown
// kind: 75 without position). An appended kind 2 entry holds a reference to
// its function unless that is the unit itself.
int FindOrAddSymbol(CodeUnit* unit, const SymbolEntry& entry, const char* name, const char* types, uint16_t* index);
// Whether the text equals the entry's called name (second value) or its
// argument-type string (first value); a null text never does.
bool SymbolNameEquals(const CodeUnit* unit, const SymbolEntry& entry, const char* name);
bool SymbolTypesEqual(const CodeUnit* unit, const SymbolEntry& entry, const char* types);
// The result letter of symbol k: the unit's for kind 2, the opcode's for an
// entry with an opcode, else 'U'.
char SymbolResultType(const CodeUnit* unit, uint32_t k);
const SymbolEntry* UnitSymbol(const CodeUnit* unit, uint32_t k);  // null beyond the table
