/*
 * Turns a column group's text into a column list and picks the sheet that takes the results. Both
 * functions report a failure through the scan themselves, so a caller has only to test for null or
 * a negative sheet number.
 */
#include "statistics/command_parts.h"

#include "engine/column_lists.h"
#include "engine/sheet_lookup.h"

ColumnRefList* ColumnGroupList(CommandScan& scan, const std::string& text, int sheet) {
  if (text.find_first_not_of(" \t\n") == std::string::npos) {
    // An empty group names no column; the command's own check reports that.
    ColumnRefList* empty = DsNewColumnRefList(1);
    if (!empty) scan.Error(20046);
    return empty;
  }
  int error = 0;
  ColumnRefList* list = ColumnListFromSpec(text.c_str(), scan.Line(), scan.Column(), kColumnsReportMissing, false,
                                           false, static_cast<int16_t>(sheet), true, &error);
  if (!list) scan.MarkFailed();  // the list builder has reported why
  return list;
}

int StatisticsOutputSheet(CommandScan& scan, const std::string& outputName, int inputSheet) {
  if (!outputName.empty()) {
    int found = FindDataSheetByName(outputName.c_str());
    if (found >= 0) return found;
    int made = CreateCurrentDataSheet(outputName.c_str());
    if (made < 0) scan.CommandError(made, outputName);
    return made < 0 ? -1 : made;
  }
  // Reached only when no output name was given, since a name settles the sheet above; sheet 0 is a
  // usable number and passes.
  if (inputSheet < 0) {
    scan.CommandError(223);
    return -1;
  }
  return inputSheet;
}
