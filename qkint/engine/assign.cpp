// The assignment handlers of scalars: a string into a string, and the
// assignment the compiler leaves untyped, which stores scalars and columns.
#include <cstring>
#include <string>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "engine/strings.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

constexpr size_t kBindNameLimit = 40;

int ReportWithPrefix(InterpContext* context, int number, const std::string& text) {
  SetMessagePrefix(context, text);
  UtlReportMessage(number, context->messagePrefix);
  return -1;
}

// Stores the value of the source record into the destination variable,
// which takes the source's type (a column is shared, not copied), and
// pushes the stored value. 1, or -1.
int CopyOperandValue(CodeUnit* unit, uint16_t sourceIndex, uint16_t destinationIndex) {
  InterpContext* context = CurrentContext();
  SetMessagePrefix(context, "");
  VariableRecord* source = UnitVariable(unit, sourceIndex);
  if (!source) return ReportWithPrefix(context, 75, "");
  std::string text;
  if (source->kindFlags & kVarFlagUninitialised) {
    GetVariableText(unit, source, &text);
    return ReportWithPrefix(context, 539, text);
  }
  if (VariableKind(*source) == kVarNamed) {
    char type = 0;
    if (!BindNamedOperand(unit, source, true, unit->typeCheck, false, false, &type)) {
      const char* name = GetOperandName(unit, source);
      return ReportWithPrefix(context, 147, std::string(name ? name : "").substr(0, kBindNameLimit));
    }
  }
  switch (VariableKind(*source)) {
    case kVarValue:
    case kVarGlobal: {
      char type = 0;
      void* address = nullptr;
      if (!GetScalarValueAddress(source, &type, &address)) return ReportWithPrefix(context, 75, "");
      // A copy: storing may move the pool the source's value lives in.
      int32_t cell = 0;
      if (type != 's') std::memcpy(&cell, address, sizeof cell);
      void* value = type == 's' ? address : &cell;
      return StoreVariable(unit, kStoreSet, destinationIndex, type, value, true) == 1 ? 1 : -1;
    }
    case kVarColumnRef:
    case kVarObject: {
      ColumnRefTarget target;
      if (GetColumnRefOfVar(unit, sourceIndex, &target, &text, true) != 1) return -1;
      COL* column = target.object ? target.object : DsGetColumn(target.sheet, target.column);
      // A column of length 0 counts as none, as for column arguments.
      if (!column || column->length == 0) return ReportWithPrefix(context, 158, text);
      return AssignColumnToVar(unit, destinationIndex, column);
    }
    default:
      return ReportWithPrefix(context, 75, "=");
  }
}

}  // namespace

int16_t fn_ASSIGNUU() {
  uint16_t destination = 0;
  uint16_t source = 0;
  bool both = GetArgRecord(2, &destination) && GetArgRecord(1, &source);
  PopArgs(2);
  if (!both) {
    UtlReportMessage(75, "=");
    return -1;
  }
  return static_cast<int16_t>(CopyOperandValue(CurrentUnit(), source, destination));
}

int16_t fn_ASSIGNss() {
  const char* source = GetSTRINGArg(1);
  int status = SetSTRINGArg(2, source);
  // The stored copy outlives the pop: it belongs to the destination.
  const char* stored = status == 1 ? GetSTRINGArg(2) : nullptr;
  PopArgs(2);
  if (status != 1) return -1;
  return PushSTRINGResult(stored) ? 1 : -1;
}
