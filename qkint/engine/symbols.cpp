/*
 * Writes code words and operands into a code table and keeps the unit's symbol table, in which
 * equal calls share one entry. Numbers are turned into little-endian bytes first, then appended or
 * put at a position. FindOrAddSymbol gives the index of a call's entry, and PushCodeSymbolWord
 * turns such an index into a code word. UnitSymbol and SymbolResultType read an entry back by the
 * same index. The writing functions report success as 1 and failure as 0, so a caller has to check
 * each step.
 */
#include "engine/symbols.h"

#include <cstring>

#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine/opcodes.h"
#include "engine/strings.h"
#include "engine/user_functions.h"
#include "engine/variables.h"
#include "qkutl.h"

namespace {

// Code is little-endian whatever the host.
void LittleEndian16(uint16_t value, uint8_t out[2]) {
  // 0x1234 is stored as 34 12.
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

void LittleEndian32(uint32_t value, uint8_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool PoolTextEquals(const CodeUnit* unit, uint16_t offset, const char* text, int (*compare)(const char*, const char*)) {
  if (!text) return false;
  // An offset that yields no text counts as unequal, so compare is never handed a null.
  const char* stored = UnitPoolText(unit, offset);
  return stored && compare(stored, text) == 0;
}

// The caller has already matched kind and table. Names and types are compared as texts, not
// offsets, because the new entry has no pool offsets yet; only the fields its kind fills directly
// are compared as numbers.
bool EntriesEqual(const CodeUnit* unit, const SymbolEntry& old, const SymbolEntry& entry, const char* name,
                  const char* types) {
  switch (entry.kind) {
    case kSymRoutine:
      return old.first == entry.first && old.second == entry.second && old.routine == entry.routine;
    case kSymUserFunction:
      return old.first == entry.first && old.second == entry.second && old.unit == entry.unit;
    case kSymWord | kSymCount:
    case kSymWord | kSymOpcode:
      return old.first == entry.first && old.second == entry.second;
    case kSymName | kSymCount:
    case kSymName | kSymOpcode:
      return old.first == entry.first && SymbolNameEquals(unit, old, name);
    case kSymWord | kSymTypes:
      return old.second == entry.second && SymbolTypesEqual(unit, old, types);
    case kSymName | kSymTypes:
      return SymbolTypesEqual(unit, old, types) && SymbolNameEquals(unit, old, name);
    default:
      return false;
  }
}

// The kind must be one of these exact values, not just contain known bits: a name or word goes
// with exactly one of types, count or opcode. EntriesEqual handles the same set, so a new kind has
// to be added to both.
bool IsKnownKind(uint8_t kind) {
  switch (kind) {
    case kSymRoutine:
    case kSymUserFunction:
    case kSymName | kSymTypes:
    case kSymName | kSymCount:
    case kSymName | kSymOpcode:
    case kSymWord | kSymTypes:
    case kSymWord | kSymCount:
    case kSymWord | kSymOpcode:
      return true;
    default:
      return false;
  }
}

}  // namespace

int PushCodeBYTE(CORE_TABLE* code, uint8_t value) { return AppendCORE_TABLE(code, &value, 1); }

int PushCodeINDEX(CORE_TABLE* code, uint16_t word) {
  InterpContext* context = CurrentContext();
  if (context && (context->debugState & kDebugCompileSteps)) InterpPrintf("PushCodeINDEX #%u\n", unsigned{word});
  uint8_t bytes[2];
  LittleEndian16(word, bytes);
  return AppendCORE_TABLE(code, bytes, 2);
}

int PushCodeLONG(CORE_TABLE* code, int32_t value) {
  uint8_t bytes[4];
  LittleEndian32(static_cast<uint32_t>(value), bytes);
  return AppendCORE_TABLE(code, bytes, 4);
}

int PushCodeFLOAT(CORE_TABLE* code, float value) {
  uint32_t bits;
  // Copies the bit pattern rather than converting the value: 1.0f becomes 0x3F800000, stored as 00
  // 00 80 3F.
  std::memcpy(&bits, &value, 4);
  uint8_t bytes[4];
  LittleEndian32(bits, bytes);
  return AppendCORE_TABLE(code, bytes, 4);
}

int PushCodeSTRING(CORE_TABLE* code, const char* text) {
  // Null and an empty text leave the same single 0 byte, so the code does not tell them apart.
  if (!text) return PushCodeBYTE(code, 0);
  return AppendCORE_TABLE(code, text, static_cast<uint32_t>(std::strlen(text) + 1));
}

int PushCodeBytes(CORE_TABLE* code, const void* bytes, uint32_t n) { return AppendCORE_TABLE(code, bytes, n); }

int PutCodeBYTEAt(CORE_TABLE* code, uint32_t position, uint8_t value) {
  return PutCORE_TABLE(code, &value, position, 1);
}

// Uses the byte order of PushCodeINDEX, so a patched word reads like an appended one.
int PutCodeINDEXAt(CORE_TABLE* code, uint32_t position, uint16_t word) {
  uint8_t bytes[2];
  LittleEndian16(word, bytes);
  return PutCORE_TABLE(code, bytes, position, 2);
}

int PushCodeSymbolWord(CORE_TABLE* code, uint32_t symbol) {
  // Keeps symbol words below the variable words: the highest index, 18999, gives 19999, and 20000
  // already means variable 0.
  if (symbol > kMaxSymbolIndex) {
    UtlReportMessage(75, "too many symbols");
    return 0;
  }
  return PushCodeINDEX(code, static_cast<uint16_t>(kFirstSymbolWord + symbol));
}

int PushCodeVariableWord(CORE_TABLE* code, uint32_t variable) {
  // The highest index, 45535, gives 65535, the largest 16-bit word; one more would wrap in the
  // cast.
  if (variable > kMaxVariableIndex) {
    UtlReportMessage(75, "too many variables");
    return 0;
  }
  return PushCodeINDEX(code, static_cast<uint16_t>(kFirstVariableWord + variable));
}

bool SymbolNameEquals(const CodeUnit* unit, const SymbolEntry& entry, const char* name) {
  // Follows the current case switch, so whether two spellings share an entry depends on the
  // setting at the time of the look-up.
  return PoolTextEquals(unit, entry.second, name, NameCompare);
}

bool SymbolTypesEqual(const CodeUnit* unit, const SymbolEntry& entry, const char* types) {
  // Type letters are compared exactly whatever the case switch says.
  return PoolTextEquals(unit, entry.first, types, ExactNameCompare);
}

int FindOrAddSymbol(CodeUnit* unit, const SymbolEntry& entry, const char* name, const char* types, uint16_t* index) {
  bool needsTypes = (entry.kind & kSymTypes) != 0;
  bool needsName = (entry.kind & kSymName) != 0;
  // Checked before the search and before anything is appended, so a refused entry leaves both the
  // pool and the table unchanged.
  if (!IsKnownKind(entry.kind) || (needsTypes && !types) || (needsName && !name)) {
    UtlReportMessage(75, "", kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
  CORE_TABLE* table = unit->symbols;
  // A linear search; the first equal entry is reused and nothing is appended, neither pool text
  // nor a further reference.
  for (uint32_t i = 0; i < table->count; ++i) {
    const SymbolEntry& old = *CoreTableAt<SymbolEntry>(table, i);
    if (old.kind == entry.kind && old.table == entry.table && EntriesEqual(unit, old, entry, name, types)) {
      *index = static_cast<uint16_t>(i);
      return 1;
    }
  }
  // The caller's entry stays as it was; the pool offsets go into this copy.
  SymbolEntry added = entry;
  // Texts go in before the entry, so an entry in the table has its offsets set. If a later step
  // fails, a text already appended stays in the pool without an entry.
  if (needsTypes && !AppendUnitPoolText(unit, types, &added.first)) return 0;
  if (needsName && !AppendUnitPoolText(unit, name, &added.second)) return 0;
  // The count before the append is the new entry's index.
  uint16_t at = table->count;
  if (!AppendCORE_TABLE(table, &added, 1)) return 0;
  // A bound call keeps its function alive when the table replaces or drops it.
  if (added.kind == kSymUserFunction && added.unit && added.unit != unit) RetainUserFunction(added.unit);
  *index = at;
  // The index is set only on success; after a 0 the caller's variable is unchanged.
  return 1;
}

const SymbolEntry* UnitSymbol(const CodeUnit* unit, uint32_t k) {
  if (!unit || !unit->symbols || k >= unit->symbols->count) return nullptr;
  return CoreTableAt<SymbolEntry>(unit->symbols, k);
}

char SymbolResultType(const CodeUnit* unit, uint32_t k) {
  const SymbolEntry* entry = UnitSymbol(unit, k);
  if (!entry) return kTypeUntyped;
  // Kind 2 is answered from the bound unit itself, so the letter is the one the unit holds at the
  // time of the call.
  if (entry->kind == kSymUserFunction) return entry->unit ? entry->unit->resultLetter : kTypeUntyped;
  if (entry->kind & kSymOpcode) return GetOpcodeResultType(entry->first);
  return kTypeUntyped;
}
