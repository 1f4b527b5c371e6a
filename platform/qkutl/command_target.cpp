/*
 * Runs the handler for a command by searching the target's map and then each base map in turn; the
 * first usable entry wins, and an unclaimed command returns 0.
 */
#include "qkutl.h"

namespace {
const QKCMDMAP_ENTRY kNoEntries[] = {{0, 0, nullptr}};
}  // namespace

const QKCMDMAP CQkCmdTarget::commandMap = {nullptr, kNoEntries};

const QKCMDMAP* CQkCmdTarget::GetCommandMap() const { return &commandMap; }

int CQkCmdTarget::ExecuteCommand(const QkCommandRecord* command) {
  if (!command) return 0;
  for (const QKCMDMAP* map = GetCommandMap(); map; map = map->base) {
    for (const QKCMDMAP_ENTRY* e = map->entries; e && (e->id || e->handler); ++e)
      if (e->id == command->id && e->zero == 0 && e->handler) return e->handler(this, command->value);
  }
  return 0;
}
