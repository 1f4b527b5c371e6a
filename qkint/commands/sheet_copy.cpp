// Whole data sheets copied for IMPORT and the other libraries: COPYDS into
// an existing sheet, COPYTONEWDS into a new one.
#include <string>

#include "commands/column_commands.h"
#include "commands/command_framework.h"
#include "engine/column_lists.h"
#include "engine/context.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

int COPYDS(int16_t source, int16_t destination, int16_t where) {
  for (int16_t sheet : {source, destination}) {
    if (!DsSheetExists(sheet)) {
      ReportWorkError(kDsNoCurrentSheet);
      return 0;
    }
  }
  int stops = UtlGetStopCount();
  // The list builders give no list without a word only when memory is short.
  auto noList = [&] {
    if (UtlGetStopCount() == stops) ReportWorkError(20046);
    return 0;
  };
  ColumnRefList* from = ColumnListFromString("ALL", kUtlNoPosition, kUtlNoPosition, kColumnsSkipMissing, false,
                                             source, true);
  if (!from) return noList();
  if (from->count == 0) {
    DsFreeColumnRefList(from);
    return 1;
  }
  // One destination item: the first of as many consecutive columns as
  // there are sources.
  std::string start = where < 0 ? "1" : where == 0 ? "END" : std::to_string(where);
  ColumnRefList* to = ColumnListFromString(start.c_str(), kUtlNoPosition, kUtlNoPosition, kColumnsMayBeMade, true,
                                           destination, true);
  int result = 0;
  if (!to)
    noList();
  else
    result = CopyColumnsPairwise(from, to, 0);
  for (int16_t k = 0; result && k < from->count; ++k) {
    int32_t place = to->count == 1 ? to->columns[0] + k : to->columns[k];
    char name[kDsNameSize] = "";
    DsGetColumnName(from->sheets[k], from->columns[k], name);
    int holder = name[0] ? DsFindColumnByName(destination, name) : 0;
    if (holder == 0 || holder == place) DsSetColumnName(destination, place, name);
  }
  DsFreeColumnRefList(from);
  DsFreeColumnRefList(to);
  return result;
}

int COPYTONEWDS(int16_t source, const char* name, int16_t invisible, int16_t where, int16_t* sheet) {
  if (sheet) *sheet = -1;
  InterpContext* context = CurrentContext();
  if (!context) return 0;
  int16_t made = 0;
  if (int code = DsNewDataSheet(invisible ? context->secondDataSet : context->dataSet, name, &made, -1)) {
    ReportWorkError(code, name ? name : "");
    return 0;
  }
  if (sheet) *sheet = made;
  if (COPYDS(source, made, where)) return 1;
  // A sheet that did not get the copy would only mislead its caller.
  RemoveDataSheet(made, 0);
  if (sheet) *sheet = -1;
  return 0;
}
