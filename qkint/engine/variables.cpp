/*
 * Keeps the script's global scalars and reads, names and releases operand records. Globals live in
 * a byte pool with a second table of offsets: creation appends the entry and then its offset, and
 * a search walks the offsets and compares names. The readers branch on a record's kind, following
 * a pool offset for a global and using the record and the unit's name pool otherwise. Records hold
 * offsets because both pools can move when they grow, so a pointer into either must not be kept
 * across an append.
 */
#include "engine/variables.h"

#include <cstdio>
#include <cstring>

#include "engine/code_unit.h"
#include "engine/core_table.h"
#include "engine/strings.h"
#include "qkdsys.h"
#include "qkutl.h"

GlobalScalarTable g_globalScalarStore{nullptr, nullptr};

namespace {

// A second name for the same object, so the tables set up here are the ones the inline GlobalEntry
// reads.
GlobalScalarTable& g_globals = g_globalScalarStore;

bool IsScalarLetter(char letter) { return letter == 'f' || letter == 'l' || letter == 's'; }

// A column or sheet part: its name from the pool or its number.
std::string RefPartText(const CodeUnit* unit, bool named, int16_t part) {
  if (named) {
    // The offset sits in a signed field: 40000 is held as -25536, and the cast brings back 40000.
    const char* name = UnitPoolText(unit, static_cast<uint16_t>(part));
    return name ? name : "";
  }
  return std::to_string(part);
}

// Column number 3 on a sheet named data gives data\3. With the column-only flag, or without the
// has-sheet flag, it gives 3; a sheet that cannot be named still leaves the backslash, \3.
std::string FormatColumnRefText(const CodeUnit* unit, const VariableRecord& record) {
  uint8_t flags = record.refFlags;
  std::string column;
  if (flags & (kVarRefColumnName | kVarRefColumnNumber))
    column = RefPartText(unit, flags & kVarRefColumnName, record.columnPart);
  if ((flags & kVarRefColumnOnly) || !(flags & kVarRefHasSheet)) return column;
  std::string sheet;
  if (flags & (kVarRefSheetName | kVarRefSheetNumber)) {
    sheet = RefPartText(unit, flags & kVarRefSheetName, record.sheetPart);
  } else if ((flags & kVarRefLocalSheet) && unit && unit->scopeBindings && record.sheetPart >= 0 &&
             record.sheetPart < unit->scopeBindings->count) {
    const char* name = UnitPoolText(unit, CoreTableAt<ScopeBinding>(unit->scopeBindings, record.sheetPart)->nameOffset);
    sheet = name ? name : "";
  }
  return sheet + "\\" + column;
}

}  // namespace

void ReleaseVariableValue(VariableRecord* record) {
  // An uninitialised record owns nothing yet, so its union must not be read as a pointer.
  if (record->kindFlags & kVarFlagUninitialised) return;
  if (VariableKind(*record) == kVarValue && record->type == 's') {
    UtlFree(record->text);
    record->text = nullptr;
  } else if (VariableKind(*record) == kVarObject) {
    DsReleaseObject(&record->column);
  }
}

void ReleaseVariableTable(CORE_TABLE** table) {
  if (!table || !*table) return;
  for (uint32_t i = 0; i < (*table)->count; ++i) ReleaseVariableValue(CoreTableAt<VariableRecord>(*table, i));
  FreeCORE_TABLE(table);
}

void FreeVariableTable(CORE_TABLE** table) { FreeCORE_TABLE(table); }

// ---------------------------------------------------------------- global scalars

GlobalScalarTable* GlobalScalars() { return g_globals.pool ? &g_globals : nullptr; }

// Both tables exist or neither does, which is why other functions test the pool alone. The
// pointers are overwritten, so call it only while there are no tables.
int NewGlobalScalars() {
  g_globals.pool = NewCORE_TABLE(50, 1, 50);
  g_globals.offsets = g_globals.pool ? NewCORE_TABLE(10, 2, 10) : nullptr;
  if (!g_globals.offsets) {
    FreeCORE_TABLE(&g_globals.pool);
    return 0;
  }
  return 1;
}

void FreeGlobalScalars() {
  if (g_globals.pool && g_globals.offsets) {
    auto* pool = static_cast<unsigned char*>(g_globals.pool->data);
    // Entries differ in length and have padding between them, so only the offsets tell where each
    // one starts.
    for (uint32_t i = 0; i < g_globals.offsets->count; ++i) {
      unsigned char* entry = pool + *CoreTableAt<uint16_t>(g_globals.offsets, i);
      if (entry[0] != 's') continue;
      char* text;
      std::memcpy(&text, entry + 1, sizeof text);
      UtlFree(text);
    }
  }
  FreeCORE_TABLE(&g_globals.pool);
  FreeCORE_TABLE(&g_globals.offsets);
}

uint32_t GlobalScalarPoolSize() { return g_globals.pool ? g_globals.pool->count : 0; }

char* GlobalEntryText(const char* entry) {
  char* text;
  std::memcpy(&text, entry + 1, sizeof text);
  return text;
}

// The entry takes over text, but its old string is not freed; StoreIntoGlobal does that first.
void SetGlobalEntryText(char* entry, char* text) { std::memcpy(entry + 1, &text, sizeof text); }

int FindGlobalScalar(const char* name) {
  if (!g_globals.pool || !name) return -1;
  for (uint32_t i = 0; i < g_globals.offsets->count; ++i) {
    uint16_t offset = *CoreTableAt<uint16_t>(g_globals.offsets, i);
    const char* entry = GlobalEntry(offset);
    // A deleted entry keeps its name, so the letter test is what lets that name be created afresh.
    if (entry && GlobalEntryLetter(entry) != 0 && NameCompare(name, GlobalEntryName(entry)) == 0) return offset;
  }
  return -1;
}

// Look the name up first: a duplicate would be appended and stay hidden behind the older entry.
// The name must not point into the pool, which the padding can move before it is read.
int NewGlobalScalar(const char* name, char letter, uint16_t* offset) {
  if (!g_globals.pool && !NewGlobalScalars()) return 0;
  // Padding puts the value on an 8-byte boundary of the pool's block.
  static constexpr unsigned char kPadding[8] = {};
  // The value follows a one-byte letter, so entries start at 7 modulo 8. An empty pool gets 7
  // bytes and the value lands at 8; an entry named ab then ends at 19, and 4 more bytes put the
  // next value at 24.
  uint32_t pad = (7 - g_globals.pool->count % 8) % 8;
  if (pad && !AppendCORE_TABLE(g_globals.pool, kPadding, pad)) return 0;
  size_t length = std::strlen(name);
  std::string entry(kGlobalEntryHeader + length + 1, '\0');
  entry[0] = letter;
  char* text = nullptr;
  if (letter == 's') {
    if (!(text = DupString(""))) return 0;
    std::memcpy(entry.data() + 1, &text, sizeof text);
  }
  std::memcpy(entry.data() + kGlobalEntryHeader, name, length);
  uint16_t at = g_globals.pool->count;
  if (!AppendCORE_TABLE(g_globals.pool, entry.data(), static_cast<uint32_t>(entry.size()))) {
    UtlFree(text);
    return 0;
  }
  if (!AppendCORE_TABLE(g_globals.offsets, &at, 1)) {
    UtlFree(text);
    // Takes back the entry but not the padding, which the next call finds already in place.
    PopCORE_TABLE(g_globals.pool, static_cast<uint32_t>(entry.size()));
    return 0;
  }
  if (offset) *offset = at;
  return 1;
}

// ---------------------------------------------------------------- reading records

VariableRecord* UnitVariable(const CodeUnit* unit, uint32_t index) {
  if (!unit || !unit->variables || index >= unit->variables->count) return nullptr;
  return CoreTableAt<VariableRecord>(unit->variables, index);
}

const char* UnitPoolText(const CodeUnit* unit, uint32_t offset) {
  if (!unit || !unit->namePool || offset >= unit->namePool->count) return nullptr;
  return static_cast<const char*>(unit->namePool->data) + offset;
}

int AppendUnitPoolText(CodeUnit* unit, const char* text, uint16_t* offset) {
  if (!unit || !unit->namePool) return 0;
  // The count before the append is where the text starts: with 12 bytes in the pool, ab goes to 12
  // and the count becomes 15.
  uint16_t at = unit->namePool->count;
  if (!AppendCORE_TABLE(unit->namePool, text, static_cast<uint32_t>(std::strlen(text) + 1))) return 0;
  *offset = at;
  return 1;
}

int GetScalarValueAddress(const VariableRecord* record, char* type, void** address) {
  if (VariableKind(*record) == kVarGlobal) {
    char* entry = GlobalEntry(record->poolOffset);
    if (!entry || !IsScalarLetter(GlobalEntryLetter(entry))) return 0;
    *type = GlobalEntryLetter(entry);
    *address = *type == 's' ? GlobalEntryText(entry) : GlobalEntryValue(entry);
    return 1;
  }
  if (!IsScalarLetter(record->type)) return 0;
  *type = record->type;
  *address = record->type == 's' ? static_cast<void*>(record->text) : const_cast<float*>(&record->floatValue);
  return 1;
}

const char* GetOperandName(const CodeUnit* unit, const VariableRecord* record) {
  switch (VariableKind(*record)) {
    case kVarGlobal: {
      const char* entry = GlobalEntry(record->poolOffset);
      return entry && GlobalEntryLetter(entry) != 0 ? GlobalEntryName(entry) : nullptr;
    }
    case kVarValue:
    case kVarNamed:
      return record->nameOffset == kNoGlobal ? nullptr : UnitPoolText(unit, record->nameOffset);
    default:
      return nullptr;
  }
}

int GetVariableText(const CodeUnit* unit, const VariableRecord* record, std::string* text) {
  switch (VariableKind(*record)) {
    case kVarValue:
    case kVarGlobal:
    case kVarNamed: {
      const char* name = GetOperandName(unit, record);
      if (!name) return 0;
      text->assign(name);
      return 1;
    }
    case kVarColumnRef:
      *text = FormatColumnRefText(unit, *record);
      return 1;
    default:
      return 0;
  }
}

int GetVariableTextByIndex(const CodeUnit* unit, uint32_t index, std::string* text) {
  text->clear();
  const VariableRecord* record = UnitVariable(unit, index);
  return record ? GetVariableText(unit, record, text) : 0;
}

// ---------------------------------------------------------------- name checks

int IsAllDigits(const char* text) {
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return 0;
  return 1;
}

int ClassifyNamePattern(const char* text) {
  int result = 2;
  for (; *text; ++text) {
    char c = *text;
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (plain) continue;
    if (c != '*' && c != '?') return 0;
    result = 1;
  }
  return result;
}

// Up to 31 characters pass the length test. Then 12 sets kind 2, 1a gives 70, a* sets kind 1 and
// a-b gives 55. A plain name leaves kind alone, so the caller must set it beforehand.
int CheckColumnNameText(const char* text, int* kind) {
  if (std::strlen(text) >= 32) return 63;
  if (text[0] >= '0' && text[0] <= '9') {
    if (!IsAllDigits(text)) return 70;
    *kind = 2;
    return 0;
  }
  int pattern = ClassifyNamePattern(text);
  if (pattern == 0) return 55;
  if (pattern == 1) *kind = 1;
  return 0;
}
