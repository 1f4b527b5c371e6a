#include "engine/variables.h"

#include <cstring>

#include "engine/core_table.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

GlobalScalarTable g_globals{nullptr, nullptr};

}  // namespace

void ReleaseVariableValue(VariableRecord* record) {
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

GlobalScalarTable* GlobalScalars() { return g_globals.pool ? &g_globals : nullptr; }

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
