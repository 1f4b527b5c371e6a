#include "engine/executor.h"

#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/data_sheets.h"
#include "engine/inline_opcodes.h"
#include "engine/opcodes.h"
#include "engine/resolve.h"
#include "engine/sheet_lookup.h"
#include "engine/stack_guard.h"
#include "engine/strings.h"
#include "engine/values.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

uint8_t g_statementFlag = 0;

uint16_t ReadWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint32_t ReadBits32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

int16_t InnermostScope(const CodeUnit* unit) {
  CORE_TABLE* scopes = unit->scopeStack;
  return scopes && scopes->count ? *CoreTableAt<int16_t>(scopes, scopes->count - 1u) : 0;
}

void Jump(CallFrame* frame, uint16_t target) {
  frame->ip = target < frame->codeLength ? frame->codeStart + target : frame->codeEnd;
}

// Byte code carries lines only: run-time messages have no column.
void ReportAtLine(InterpContext* context, int number, const char* text) {
  UtlReportMessage(number, text, context->line, kUtlNoPosition);
}

// CREATE_COL and CHANGE_COLLENGTH: the variable below the top gets a column
// of the length on top, which goes. The store reports its own failures.
int RunColumnLength(CallFrame* frame) {
  uint16_t index = 0;
  if (GetArgRecord(2, &index)) {
    int32_t sheet = 0;
    int32_t column = 0;
    SetColumnLength(frame->unit, index, GetLONGArg(1), &sheet, &column);
  }
  PopArgs(1);
  return 1;
}

// CREATE_DATASHEET and SET_CURRENTDS: the sheet named on top (after "*name"
// indirection), made or found, becomes current; a failure is reported with
// the name and the step goes on. No text to copy leaves the stack as it is.
int RunSheetByName(InterpContext* context, bool create) {
  const char* text = GetSTRINGArg(1);
  char* name = text ? DupString(text) : nullptr;
  if (!name) return 1;
  int error = 0;
  if (TESTFORINDIRECTION(&name, &error) == 1) {
    if (create) {
      int sheet = CreateCurrentDataSheet(name);
      if (sheet < 0) error = sheet;
    } else {
      int sheet = FindDataSheetByName(name);
      error = sheet < 0 ? sheet : SetCurrentDataSheet(sheet);
    }
  }
  if (error != 0) ReportAtLine(context, error, name);
  PopArgs(1);
  UtlFree(name);
  return 1;
}

// CONVERT_FTOL and CONVERT_LTOF: a converted temporary takes argument n's place.
int ConvertArg(CallFrame* frame, uint8_t n, bool toLong) {
  if (!frame->unit->variables) return -1;
  auto index = static_cast<uint16_t>(frame->unit->variables->count);
  int32_t asLong = toLong ? FloatToLong(GetFLOATArg(n)) : 0;
  float asFloat = toLong ? 0.0f : static_cast<float>(GetLONGArg(n));
  if (!(toLong ? NewScalarTemp('l', &asLong) : NewScalarTemp('f', &asFloat))) return -1;
  SetArgIndexFromTop(frame->argStack, n, index);
  return 1;
}

int RunGoto(InterpContext* context, CallFrame* frame, uint16_t target, int16_t scope) {
  CodeUnit* unit = frame->unit;
  if (!IsScopeOpen(unit, scope)) {
    ReportAtLine(context, 571, "");
    return -1;
  }
  while (InnermostScope(unit) != scope)
    if (LeaveScope(unit) != 1) return -1;
  Jump(frame, target);
  return 1;
}

// JZ: jumps when the top is 0, or a float that is 0.0 or not a number; the
// top stays.
int RunJumpIfZero(CallFrame* frame, uint16_t target) {
  frame->jumpTarget = target;
  VariableRecord* top = GetArgRecord(1);
  char type = 0;
  void* value = nullptr;
  if (!top || !GetScalarValueAddress(top, &type, &value) || type == 's') {
    UtlReportMessage(520, "while or if");
    return -1;
  }
  bool zero;
  if (type == 'f') {
    float number;
    std::memcpy(&number, value, sizeof number);
    zero = !(number < 0.0f || number > 0.0f);  // unordered counts as equal
  } else {
    int32_t number;
    std::memcpy(&number, value, sizeof number);
    zero = number == 0;
  }
  if (zero) Jump(frame, target);
  return 1;
}

int RunEnterScope(InterpContext* context, CodeUnit* unit, int16_t id) {
  if (!AppendCORE_TABLE(unit->scopeStack, &id, 1) || !AppendCORE_TABLE(unit->savedSheets, &context->currentSheet, 1))
    return -1;
  return CreateScopeDataSheets(unit) == 1 ? 1 : -1;
}

int RunReturn(InterpContext* context, CallFrame* frame) {
  CodeUnit* unit = frame->unit;
  if (unit->resultLetter == kTypeVoid) return 1;
  VariableRecord* top = GetArgRecord(1);
  if (!top) {
    UtlReportMessage(75, "", context->line, context->tokenColumn);
    return -1;
  }
  if (frame->resultCount == 1) {
    // A second return: the value of the first goes.
    ReleaseVariableValue(&frame->result);
    if (unit->resultLetter == kTypeAny) context->result = VariableRecord{};
  }
  frame->result = *top;
  frame->resultCount = 1;
  if (CheckReturnValue(unit, &frame->result) != 1) {
    // Whatever the check took was given back; the record shares nothing now.
    frame->result = VariableRecord{};
    frame->resultCount = 0;
    return -1;
  }
  if (unit->resultLetter == kTypeAny) {
    // The context holds the value alone; one left by an earlier run goes.
    ReleaseVariableValue(&context->result);
    context->result = frame->result;
  }
  return 1;
}

int RunChangeType(CallFrame* frame, char type) {
  uint16_t index = 0;
  if (!GetArgRecord(1, &index)) {
    UtlReportMessage(75, "");
    return -1;
  }
  return ChangeVariableType(frame->unit, index, type) == 1 ? 1 : -1;
}

const char* InlineText(CallFrame* frame) {
  auto text = reinterpret_cast<const char*>(frame->ip);
  frame->ip += std::strlen(text) + 1;
  return text;
}

// One instruction (a code word below 1000) with its inline operands; 1, or
// -1 when it failed.
int RunInstruction(InterpContext* context, CallFrame* frame, uint16_t word) {
  const uint8_t* operands = frame->ip;
  auto instruction = static_cast<Instruction>(word);
  switch (instruction) {
    case Instruction::CONSTANT_LONG:
      frame->ip += 4;
      return PushLONGResult(static_cast<int32_t>(ReadBits32(operands))) ? 1 : -1;
    case Instruction::CONSTANT_FLOAT: {
      frame->ip += 4;
      uint32_t bits = ReadBits32(operands);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return PushFLOATResult(value) ? 1 : -1;
    }
    case Instruction::CONSTANT_STRING:
      return PushSTRINGResult(InlineText(frame)) ? 1 : -1;
    case Instruction::PRINT_NEW_LINE:
      InterpPrintf("\n");
      return 1;
    case Instruction::CONVERT_FTOL:
    case Instruction::CONVERT_LTOF:
      frame->ip += 1;
      return ConvertArg(frame, operands[0], instruction == Instruction::CONVERT_FTOL);
    case Instruction::GOTO_INSTRUCTION:
      frame->ip += 4;
      return RunGoto(context, frame, ReadWord(operands), static_cast<int16_t>(ReadWord(operands + 2)));
    case Instruction::CREATE_COL:
    case Instruction::CHANGE_COLLENGTH:
      return RunColumnLength(frame);
    case Instruction::CREATE_DATASHEET:
    case Instruction::SET_CURRENTDS:
      return RunSheetByName(context, instruction == Instruction::CREATE_DATASHEET);
    case Instruction::LINE_NUMBER:
      frame->ip += 2;
      context->line = ReadWord(operands);
      context->column = context->tokenColumn = kUtlNoPosition;
      return 1;
    case Instruction::CLEAR_STACK_TOP:
      PopArgs(1);
      return 1;
    case Instruction::CLEAR_STACK:
      ClearArgStack();
      return 1;
    case Instruction::JZ:
      frame->ip += 2;
      return RunJumpIfZero(frame, ReadWord(operands));
    case Instruction::JMP:
      Jump(frame, ReadWord(operands));
      return 1;
    case Instruction::ENTERING_SCOPE:
      frame->ip += 2;
      return RunEnterScope(context, frame->unit, static_cast<int16_t>(ReadWord(operands)));
    case Instruction::LEAVING_SCOPE:
      return LeaveScope(frame->unit) == 1 ? 1 : -1;
    case Instruction::RETURN_INSTRUCTION:
      return RunReturn(context, frame);
    case Instruction::HISTORY_FILE_NAME:
      context->sourceFileName = InlineText(frame);
      return 1;
    case Instruction::CHANGE_DATA_TYPE:
      frame->ip += 1;
      return RunChangeType(frame, static_cast<char>(operands[0]));
    default:
      UtlReportMessage(75, "Exec: Unrecognized Code", context->line, context->tokenColumn);
      return -1;
  }
}

}  // namespace

int Exec(InterpContext* context) {
  for (;;) {
    // Taken afresh at every step: calls push frames and returns pop them.
    CallFrame* frame = context->currentFrame;
    if (!frame) return -1;
    if (frame->ip >= frame->codeEnd) return 1;
    if (StackSpaceIsLow()) {
      UtlReportMessage(585, "", kUtlNoPosition, kUtlNoPosition);
      return -1;
    }
    // A pending break is looked at before it is taken, which costs less.
    if ((UtlUserBreakPending() && UtlPollUserBreak()) || UtlGetStopCount() > 0) return -1;
    uint16_t word = ReadWord(frame->ip);
    frame->codeWord = word;
    frame->ip += 2;
    int status;
    if (word >= kFirstVariableWord)
      status = PushArgIndex(frame->argStack, static_cast<uint16_t>(word - kFirstVariableWord)) ? 1 : -1;
    else if (word >= kFirstSymbolWord)
      status = ExecuteInstruction(frame->unit, word);
    else
      status = RunInstruction(context, frame, word);
    if (status == -1 || UtlIsRunStopped()) return -1;
  }
}

int ExecuteInstruction(CodeUnit* unit, uint16_t codeWord) {
  int opcode = -1;
  int status = ResolveCode(unit, codeWord, true, &opcode, nullptr);
  if (status != kResolvedOpcode) return status;
  if (opcode < 0) {
    UtlReportMessage(75, "illegal function called");
    return -1;
  }
  if (GetOpcodeRun(opcode) == OpcodeRun::INLINE) {
    RunInlineOpcode(opcode);
    return 1;
  }
  // Handlers report their own failures, which stop the run.
  CallOpcodeHandler(opcode);
  return 1;
}

int RunUntilDone(InterpContext* context) {
  int status = 1;
  while (status == 1) {
    status = Exec(context);
    int returned = ReturnFromUnit(context, status);
    if (returned != 0) return status == 1 ? returned : -1;
  }
  return -1;
}

int RunFunctionUnit(CodeUnit* unit, int, VariableRecord* result, uint16_t* resultCount) {
  InterpContext* context = CurrentContext();
  if (!context || PushCallFrame(context, unit, kFunctionUnitFlags, 1, 1) != 1) return 0;
  CallFrame* own = context->currentFrame;
  // Calls the unit makes run to their end inside this loop, so that only the
  // unit's own end hands out its result.
  int status = Exec(context);
  while (status == 1 && context->currentFrame != own) {
    if (ReturnFromUnit(context, status) != 0) status = -1;
    else status = Exec(context);
  }
  while (context->currentFrame != own && context->currentFrame) ReturnFromUnit(context, -1);
  if (status == 1) {
    if (resultCount) *resultCount = own->resultCount;
    if (result) *result = own->result;
  }
  return ReturnFromUnit(context, status) == -1 ? 0 : 1;
}

void ClearArgStack() {
  CallFrame* frame = CurrentCallFrame();
  if (!frame) return;
  if (frame->argStack) frame->argStack->count = 0;
  if (frame->unit) ReleaseTemporaries(frame->unit);
}

void ReleaseTemporaries(CodeUnit* unit) {
  CORE_TABLE* table = unit->variables;
  if (!table) return;
  for (uint32_t i = table->count; i-- > unit->declaredCount;) ReleaseVariableValue(CoreTableAt<VariableRecord>(table, i));
  if (table->count > unit->declaredCount) table->count = unit->declaredCount;
}

// ---------------------------------------------------------------- scopes

int IsScopeOpen(const CodeUnit* unit, int16_t id) {
  if (InnermostScope(unit) == id) return 1;
  for (uint32_t i = 0; unit->scopeStack && i < unit->scopeStack->count; ++i)
    if (*CoreTableAt<int16_t>(unit->scopeStack, i) == id) return 1;
  return 0;
}

int LeaveScope(CodeUnit* unit) {
  int result = RemoveScopeDataSheets(unit, InnermostScope(unit));
  EnsureCurrentDataSheet(unit);
  if (unit->scopeStack && unit->scopeStack->count) PopCORE_TABLE(unit->scopeStack, 1);
  if (unit->savedSheets && unit->savedSheets->count) PopCORE_TABLE(unit->savedSheets, 1);
  return result;
}

int EnsureCurrentDataSheet(CodeUnit* unit) {
  InterpContext* context = CurrentContext();
  if (!context || context->currentSheet == kNoSheet || DsSheetExists(context->currentSheet)) return 1;
  for (uint32_t i = unit && unit->savedSheets ? unit->savedSheets->count : 0; i-- > 0;) {
    int16_t sheet = *CoreTableAt<int16_t>(unit->savedSheets, i);
    if (DsSheetExists(sheet)) {
      SetCurrentDataSheet(sheet);
      return 1;
    }
  }
  int16_t sheet = kNoSheet;
  if (int status = DsGetCurrentDataSheet(context->dataSet, &sheet, 1)) {
    ReportAtLine(context, status, "");
    return -1;
  }
  context->currentSheet = sheet;
  return 1;
}

// ---------------------------------------------------------------- output and run state

int InterpPrintf(const char* format, ...) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char buffer[2048];
  locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (c) uselocale(previous);
  if (length < 0) return 0;
  OutputText(buffer);
  return length < static_cast<int>(sizeof buffer) ? length : static_cast<int>(sizeof buffer) - 1;
}

int IsRunStopped() { return UtlIsRunStopped() ? 1 : 0; }
void SetStatementFlag(uint8_t flag) { g_statementFlag = flag; }
uint8_t GetStatementFlag() { return g_statementFlag; }
int16_t GetRunState() { return UtlGetRunState(); }
int GetRunStopCount() { return UtlGetStopCount(); }
void SetRunState(int16_t state) { UtlSetRunState(state); }

int ResetRunStop() {
  UtlResetRunStop();
  return 0;
}
