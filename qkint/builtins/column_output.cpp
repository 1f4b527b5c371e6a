#include "builtins/column_output.h"

#include "builtins/system.h"
#include "engine/arguments.h"
#include "engine/column_args.h"
#include "engine/data_sheets.h"
#include "engine/executor.h"
#include "engine/opcode_handlers.h"
#include "engine/opcodes.h"
#include "qkdsys.h"
#include "qkint.h"

namespace {

ElementLoopState& S = g_elementLoop;

constexpr int kSheetNameSize = 40;

void PrintFloatBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock) {
    PrintFloatField(16, 7, *S.sourceBlock);
    InterpPrintf("\n");
  }
}

void PrintStringBlock() {
  char (*cells)[32] = TextCells(S.sourceBlock);
  for (int32_t k = 0; k < S.valuesInBlock; ++k) InterpPrintf("%s\n", cells[k]);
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
