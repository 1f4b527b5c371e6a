// Column specifications and the report of pending numeric errors.
#include <cstdlib>
#include <sstream>
#include <string>

#include "qkcmd.h"
#include "qkdsys.h"
#include "qkgrc.h"
#include "qknum.h"
#include "qkutl.h"

int QkParseColumnSpec(const char* sheetName, const char* columnText, int16_t* sheet, int16_t* column) {
  int number = sheetName ? CmdFindDataSheet(sheetName) : 0;
  if (!number) return 1;
  std::istringstream words(columnText ? columnText : "");
  std::string first;
  if (!(words >> first)) return 2;
  int found = 0;
  if (first.size() > 1 && first[0] == '\\') {
    found = std::atoi(first.c_str() + 1);
    if (found <= 0 || !DsColumnExists(number, found)) found = 0;
  } else {
    found = DsFindColumnByName(number, first.c_str());
  }
  if (found <= 0) return 2;
  if (sheet) *sheet = static_cast<int16_t>(number);
  if (column) *column = static_cast<int16_t>(found);
  return 0;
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
