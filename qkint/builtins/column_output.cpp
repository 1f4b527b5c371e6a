/*
 * Prints data sheet columns to the interpreter's output, for PRINT's column argument and for the
 * PRINTCOL built-ins. The PRINTCOL handlers turn their arguments into sheet and column numbers and
 * hand them to PrintSheetColumn, whose result they push. Both ways end in a walk over the column's
 * blocks that calls one of two print routines, which take the current block and its value count
 * from the shared loop state S rather than from parameters.
 */
#include "builtins/column_output.h"

#include <string>

#include "builtins/system.h"
#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/column_lists.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/executor.h"
#include "engine/opcode_handlers.h"
#include "engine/opcodes.h"
#include "numerics/element_loop.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

constexpr int kSheetNameSize = 40;

// The loop moves the shared block pointer itself, so it ends one past the last value.
void PrintFloatBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock) {
    PrintFloatField(16, 7, *S.sourceBlock);
    InterpPrintf("\n");
  }
}

void PrintStringBlock() {
  // Text cells are 32 bytes wide, so cells[3] begins 96 bytes into the block.
  char (*cells)[32] = TextCells(S.sourceBlock);
  for (int32_t k = 0; k < S.valuesInBlock; ++k) InterpPrintf("%s\n", cells[k]);
}

int CurrentLine() {
  InterpContext* context = CurrentContext();
  return context ? context->line : kUtlNoPosition;
}

}  // namespace

int PrintColumnArg(char type) {
  return ForEachBlockOfCOLArg(type, kWalkRead, type == kTypeStringCol ? PrintStringBlock : PrintFloatBlock);
}

int16_t fn_CURRENTDSNAMEv() {
  char name[kSheetNameSize] = {};
  DsSheetNameByNumber(FetchCurrentDataSheet(), name);
  return PushSTRINGResult(name) ? 1 : -1;
}

int32_t PrintSheetColumn(int16_t sheet, int16_t column) {
  COL* object = DsGetColumn(sheet, column);
  S.source = object;
  char name[kDsNameSize] = {};
  int status = DsGetColumnName(sheet, column, name);
  // Tested before the name's status, so an absent column gives 0 without a message even when its
  // name could not be read either.
  if (!object) return 0;
  if (status != 0) {
    UtlReportMessage(status, "", CurrentLine(), kUtlNoPosition);
    return -1;
  }
  std::string shown = name[0] ? std::string(name) : std::to_string(column);
  char sheetName[kSheetNameSize] = {};
  DsSheetNameByNumber(sheet, sheetName);
  InterpPrintf("\n%s\\%s = \n", sheetName, shown.c_str());
  // A column of another type prints its heading and the closing blank line, and its length is
  // still returned.
  if (object->type == kTypeFloatCol)
    ForEachBlockOfSourceCOL(PrintFloatBlock);
  else if (object->type == kTypeStringCol)
    ForEachBlockOfSourceCOL(PrintStringBlock);
  InterpPrintf("\n");
  return object->length;
}

int16_t fn_PRINTCOLll() {
  auto sheet = static_cast<int16_t>(GetLONGArg(2));
  auto column = static_cast<int16_t>(GetLONGArg(1));
  return PopArgsPushLONGResult(2, PrintSheetColumn(sheet, column)) ? 1 : -1;
}

int16_t fn_PRINTCOLls() {
  auto sheet = static_cast<int16_t>(GetLONGArg(2));
  const char* name = GetSTRINGArg(1);
  // A negative result doubles as the message number; the arguments are not popped on that path.
  int column = DsFindColumnByName(sheet, name ? name : "");
  if (column < 0) {
    UtlReportMessage(column, name ? name : "", CurrentLine(), kUtlNoPosition);
    return -1;
  }
  return PopArgsPushLONGResult(2, PrintSheetColumn(sheet, static_cast<int16_t>(column))) ? 1 : -1;
}

int16_t fn_PRINTCOLs() {
  const char* text = GetSTRINGArg(1);
  std::string specification = text ? text : "";
  int error = 0;
  // The text's place in the script is not known while it runs: the line only.
  COLLIST* list = ParseColListReport(specification.c_str(), CurrentLine(), kUtlNoPosition, &error,
                                     static_cast<int16_t>(FetchCurrentDataSheet()));
  if (!list || error) {
    DeleteCOLLIST(list);
    return -1;
  }
  ColumnRefList* columns = BuildExistingColumnList(list, kColumnsSkipMissing, false);
  DeleteCOLLIST(list);
  if (!columns) return -1;
  int32_t last = 0;
  // The result is the last column's length, not a total: columns of 10 and 4 values push 4, an
  // empty list 0.
  for (int i = 0; i < columns->count; ++i) last = PrintSheetColumn(columns->sheets[i], columns->columns[i]);
  DsFreeColumnRefList(columns);
  return PopArgsPushLONGResult(1, last) ? 1 : -1;
}
