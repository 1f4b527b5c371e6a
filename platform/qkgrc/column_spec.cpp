// Column specifications and the report of pending numeric errors.
#include <algorithm>

#include "qkcmd.h"
#include "qkdsys.h"
#include "qkgrc.h"
#include "qkgsys.h"
#include "qknum.h"
#include "qkutl.h"

int QkParseColumnSpec(const char* sheetName, const char* columnText, int16_t* sheet, int16_t* column) {
  return GsysResolveColumn(sheetName, columnText, sheet, column);
}

void QkReportPendingErrors(std::string_view text) {
  QkTaskData* task = UtlGetTaskData();
  NumericsWork* work = task ? task->pSharedContext : nullptr;
  if (!work) return;
  // Emptied before reporting: a sink that paints again finds nothing left.
  NumErrorEntry entries[kNumErrorEntries];
  std::copy(work->errorTable, work->errorTable + kNumErrorEntries, entries);
  for (NumErrorEntry& e : work->errorTable) e = NumErrorEntry{};
  work->errorWord = 0;
  for (const NumErrorEntry& e : entries)
    if (e.code != 0) UtlReportMessage(e.code, text.empty() ? std::string_view(e.module) : text);
}
