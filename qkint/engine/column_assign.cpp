// The assignment handlers of columns: a column into a column, a scalar into
// every cell of one, and the bracket assignment whose destination is not
// typed yet.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/column_args.h"
#include "engine/executor.h"
#include "engine/opcode_handlers.h"
#include "engine/opcodes.h"
#include "engine/resolve.h"
#include "engine/values.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

bool IsStrict(const CodeUnit* unit) { return unit->typeCheck != 0 && unit->typeCheck != 2; }

void FillFloatBlock() {
  // A NaN that arithmetic made is kept as the missing pattern.
  const float value = StoredFloat(S.floatValue);
  std::fill_n(S.sourceBlock, S.valuesInBlock, value);
  S.sourceBlock += S.valuesInBlock;
}

void FillSTRINGBlock() {
  char (*cells)[32] = TextCells(S.sourceBlock);
  for (int32_t k = 0; k < S.valuesInBlock; ++k) std::memcpy(cells[k], S.stringValue, sizeof S.stringValue);
}

// Every cell of column argument 2 := scalar argument 1, once the actual
// types are those of the signature.
int16_t AssignScalarToColumn(const char* signature, char scalarType, ElementRoutine fill) {
  std::string actual;
  int number = ComputeActualTypes(2, &actual);
  if (number == 0 && actual != signature) number = 141;
  if (number != 0) {
    UtlReportMessage(number, "=");
    return -1;
  }
  return ForEachBlockOfCOLArgWithScalar(signature[0], scalarType, true, true, fill) ? 1 : -1;
}

// Column argument 2 := column argument 1: the destination's sheet takes the
// source column, so both then share it until one is written.
int16_t AssignColumnToColumn(char letter) {
  CodeUnit* unit = CurrentUnit();
  uint16_t destinationIndex = 0;
  uint16_t sourceIndex = 0;
  if (!GetArgRecord(2, &destinationIndex) || !GetArgRecord(1, &sourceIndex)) {
    UtlReportMessage(kDsInternal, "=");
    return -1;
  }
  ColumnRefTarget destination;
  ColumnRefTarget source;
  std::string destinationText;
  std::string sourceText;
  GetColumnRefOfVar(unit, destinationIndex, &destination, &destinationText, false);
  if (GetColumnRefOfVar(unit, sourceIndex, &source, &sourceText, true) != 1) return -1;
  COL* column = source.object ? source.object : DsGetColumn(source.sheet, source.column);
  if (!column || column->length == 0) {
    UtlReportMessage(158, sourceText);
    return -1;
  }
  if (!destination.object && !destination.columnFound &&
      SetColumnVariable(unit, UnitVariable(unit, destinationIndex), 0, kTypeUntyped, nullptr, IsStrict(unit),
                        &destination.sheet, &destination.column) != 1)
    return -1;
  COL* old = destination.object ? destination.object : DsGetColumn(destination.sheet, destination.column);
  if (SetVariableColumnType(unit, destinationIndex, column->type) != 1) {
    PopArgs(2);
    return -1;
  }
  if (old == column) {
    PopArgs(1);  // the destination stays as the result
    return 1;
  }
  // The store drops the sheet's use of the old column only once it holds
  // the new one, so a refused store leaves the destination as it was.
  if (DsStoreColumn(destination.sheet, destination.column, column) != 0) {
    UtlReportMessage(kDsNoSuchColumn, destinationText);
    return -1;
  }
  PopArgs(2);
  return PushCOLResult(letter, column) ? 1 : -1;
}

}  // namespace

int16_t fn_ASSIGNFF() { return AssignColumnToColumn(kTypeFloatCol); }
int16_t fn_ASSIGNSS() { return AssignColumnToColumn(kTypeStringCol); }
int16_t fn_ASSIGNFf() { return AssignScalarToColumn("Ff", kTypeFloat, FillFloatBlock); }
int16_t fn_ASSIGNFl() { return AssignScalarToColumn("Fl", kTypeLong, FillFloatBlock); }
int16_t fn_ASSIGNSs() { return AssignScalarToColumn("Ss", kTypeString, FillSTRINGBlock); }

int16_t fn_BR_ASSIGNUUU() {
  CodeUnit* unit = CurrentUnit();
  CallFrame* frame = CurrentCallFrame();
  uint16_t destination = 0;
  if (!frame || !GetArgRecord(3, &destination)) {
    UtlReportMessage(kDsInternal, "[]=");
    return -1;
  }
  char value = GetArgType(1);
  char type = value == kTypeFloat || value == kTypeLong || value == kTypeFloatCol ? kTypeFloatCol
              : value == kTypeString || value == kTypeStringCol                  ? kTypeStringCol
                                                                                 : kTypeUntyped;
  if (type == kTypeUntyped) {
    UtlReportMessage(141, "[]=");
    return -1;
  }
  int32_t sheet = 0;
  int32_t column = 0;
  if (SetVariableColumnType(unit, destination, type) != 1 ||
      SetColumnVariable(unit, UnitVariable(unit, destination), 0, type, nullptr, IsStrict(unit), &sheet, &column) != 1)
    return -1;
  // The operator runs again through its own code word, once: a destination
  // still untyped would choose this handler again.
  if (GetArgType(3) == kTypeUntyped) {
    UtlReportMessage(141, "[]=");
    return -1;
  }
  return ExecuteInstruction(unit, frame->codeWord) == 1 ? 1 : -1;
}
