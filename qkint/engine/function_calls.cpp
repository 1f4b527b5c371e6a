#include "engine/function_calls.h"

#include <cstring>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/call_sites.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/opcodes.h"
#include "engine/plain_scalars.h"
#include "engine/resolve.h"
#include "engine/strings.h"
#include "engine/user_functions.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

constexpr uint32_t kMaxArguments = 32;
// Reference flags of a parameter bound to a column by sheet and column number.
constexpr uint8_t kBoundColumnRef = kVarRefSheetNumber | kVarRefHasSheet | kVarRefColumnNumber | kVarRefColumnOnly;

int Fail(int number, const std::string& text) {
  UtlReportMessage(number, text);
  return -1;
}

std::string TextOf(const CodeUnit* unit, const VariableRecord* record) {
  std::string text;
  GetVariableText(unit, record, &text);
  return text;
}

// A scalar argument copied into a value parameter: a string as a copy of
// its own, listed among the clone's string temporaries.
int CopyScalar(CodeUnit* clone, uint16_t index, VariableRecord* parameter, const VariableRecord* actual) {
  char type = 0;
  void* value = nullptr;
  if (!GetScalarValueAddress(actual, &type, &value)) return Fail(75, "");
  parameter->kindFlags = static_cast<uint8_t>(kVarValue | (parameter->kindFlags & kVarFlagNamed));
  parameter->type = type;
  if (type != 's') {
    std::memcpy(&parameter->longValue, value, 4);
    return 1;
  }
  parameter->text = nullptr;
  if (value && !(parameter->text = DupString(static_cast<const char*>(value)))) return -1;
  if (clone->stringTemporaries && AppendCORE_TABLE(clone->stringTemporaries, &index, 1)) return 1;
  UtlFree(parameter->text);
  parameter->text = nullptr;
  return -1;
}

// A column value (a function's result, say) passed on: the parameter holds
// a use of its own, given back when the call ends, so that a write inside
// the call unshares the parameter's use and never the caller's.
int HoldColumn(CodeUnit* clone, uint16_t index, VariableRecord* parameter, const VariableRecord* actual) {
  *parameter = *actual;
  if (!parameter->column) return 1;
  if (!clone->stringTemporaries || !AppendCORE_TABLE(clone->stringTemporaries, &index, 1)) {
    parameter->column = nullptr;
    return -1;
  }
  ++parameter->column->useCount;
  return 1;
}

int BindColumn(CodeUnit* caller, VariableRecord* parameter, VariableRecord* actual) {
  ColumnRefTarget target;
  if (ResolveColumnRef(caller, actual, &target, false, true) != 1) return -1;
  parameter->kindFlags = static_cast<uint8_t>(kVarColumnRef | (parameter->kindFlags & kVarFlagNamed));
  parameter->refFlags = static_cast<uint8_t>(
      (parameter->refFlags & ~(kVarRefColumnName | kVarRefSheetName | kVarRefLocalSheet)) | kBoundColumnRef);
  parameter->sheetPart = static_cast<int16_t>(target.sheet);
  parameter->columnPart = static_cast<int16_t>(target.column);
  parameter->type = target.type;
  return 1;
}

// A number (a value or global holding f or l, set) passed for a number
// parameter that is itself a value: its cell and letter in *number.
bool IsNumberFor(VariableRecord* actual, char letter, const VariableRecord& parameter, ScalarRef* number) {
  return !(actual->kindFlags & kVarFlagUninitialised) && (letter == kTypeFloat || letter == kTypeLong) &&
         VariableKind(parameter) == kVarValue && ReadPlainScalar(actual, number) && number->cell;
}

int BindArgument(CodeUnit* caller, CodeUnit* clone, uint16_t i, VariableRecord* actual) {
  char letter = clone->parameterLetters[i];
  VariableRecord* direct = UnitVariable(clone, i);
  ScalarRef number;
  if (direct && IsNumberFor(actual, letter, *direct, &number)) {
    BindNumber(direct, number, letter);
    return 1;
  }
  if (actual->kindFlags & kVarFlagUninitialised) return Fail(539, TextOf(caller, actual));
  if (VariableKind(*actual) == kVarNamed) {
    char type = 0;
    if (!BindNamedOperand(caller, actual, true, caller->typeCheck, false, false, &type))
      return Fail(147, TextOf(caller, actual));
  }
  VariableRecord* parameter = UnitVariable(clone, i);
  if (!parameter) return Fail(75, "");
  int status = 1;
  switch (VariableKind(*actual)) {
    case kVarColumnRef: status = BindColumn(caller, parameter, actual); break;
    case kVarValue:
    case kVarGlobal:
      if (VariableKind(*parameter) == kVarValue) status = CopyScalar(clone, i, parameter, actual);
      break;
    case kVarObject: status = HoldColumn(clone, i, parameter, actual); break;
    default: break;
  }
  if (status != 1) return -1;
  parameter->scope = kScopeArgument;
  char declared = clone->parameterLetters[i];
  TypeCoerceRecord(clone, parameter, declared);
  if (parameter->type == declared) return 1;
  const char* name = ParameterName(clone, i);
  return Fail(346, "In the function " + clone->name + ", the data type of the value being passed for the argument " +
                       (name ? name : "") + " is incorrect. The actual data type is '" + parameter->type +
                       "', while the required type is '" + declared + "'.");
}

// The arguments on the caller's stack bound as BindArgument binds numbers
// for number parameters, when every one of them is that; false, with
// nothing bound, otherwise.
bool BindNumbers(CallFrame* caller, CodeUnit* clone) {
  uint32_t count = clone->parameterCount;
  CORE_TABLE* stack = caller->argStack;
  CORE_TABLE* actuals = caller->unit->variables;
  CORE_TABLE* parameters = clone->variables;
  if (count > kMaxSiteLetters || !stack || stack->count < count || !actuals || !parameters ||
      parameters->count < count)
    return false;
  ScalarRef found[kMaxSiteLetters];
  const uint16_t* slots = CoreTableAt<uint16_t>(stack, stack->count - count);
  for (uint32_t i = 0; i < count; ++i) {
    if (slots[i] >= actuals->count ||
        !IsNumberFor(CoreTableAt<VariableRecord>(actuals, slots[i]), clone->parameterLetters[i],
                     *CoreTableAt<VariableRecord>(parameters, i), &found[i]))
      return false;
  }
  for (uint32_t i = 0; i < count; ++i)
    BindNumber(CoreTableAt<VariableRecord>(parameters, i), found[i], clone->parameterLetters[i]);
  return true;
}

}  // namespace

int CheckUserCallArguments(CodeUnit*, uint32_t count, const char* name, std::string* types) {
  if (count > kMaxArguments) return Fail(75, "too many arguments");
  if (ComputeActualTypes(count, types) != 0) return Fail(592, name ? name : "");
  return 1;
}

int BindCallArguments(CodeUnit* caller, CodeUnit* clone) {
  uint32_t count = clone->parameterCount;
  // The arguments as GetArgRecord finds them on the current frame's stack.
  CallFrame* frame = CurrentCallFrame();
  CORE_TABLE* stack = frame ? frame->argStack : nullptr;
  uint32_t have = stack ? stack->count : 0;
  if (have < count) return Fail(592, clone->name);
  for (uint32_t i = 0; i < count; ++i) {
    VariableRecord* actual = UnitVariable(frame->unit, *CoreTableAt<uint16_t>(stack, have - (count - i)));
    if (!actual) return Fail(592, clone->name);
    if (BindArgument(caller, clone, static_cast<uint16_t>(i), actual) != 1) return -1;
  }
  return 1;
}

CodeUnit* PrepareCallUnit(CodeUnit* caller, CodeUnit* function, uint16_t* flags) {
  if (function->prototype) {
    UtlReportMessage(542, function->name);
    return nullptr;
  }
  // A strict unit binds its calls while compiling: its symbols never change.
  // Symbols that bind no other function hold no reference a clone must own.
  *flags = function->typeCheck == 1 || BindsNoOtherFunction(function)
               ? (kUnitVariables | kUnitScopeBindings)
               : (kUnitVariables | kUnitSymbols | kUnitScopeBindings);
  CodeUnit* clone = CloneCodeUnit(function, *flags);
  if (!clone) {
    UtlReportMessage(20046, "");
    return nullptr;
  }
  if (function->parameterCount) {
    if (BindCallArguments(caller, clone) != 1) {
      FreeCodeUnit(&clone, *flags);
      return nullptr;
    }
    PopArgs(function->parameterCount);
  }
  return clone;
}

int PushFunctionFrame(InterpContext* context, CodeUnit* function) {
  CallFrame* caller = context ? context->currentFrame : nullptr;
  if (!caller || !caller->unit || !function) return Fail(75, "");
  // Frames live on the heap: a runaway recursion would take all memory.
  if (caller->functionDepth >= kMaxFunctionDepth) return Fail(75, "too many nested function calls");
  CallFrame* frame = function->prototype ? nullptr : TakeSpareCall(function);
  if (frame) {
    // A call that ended lends its clone and frame, made again as new.
    if (function->parameterCount) {
      if (!BindNumbers(caller, frame->unit) && BindCallArguments(caller->unit, frame->unit) != 1) {
        FreeSpareCall(&frame);
        return -1;
      }
      CORE_TABLE* stack = caller->argStack;
      stack->count = static_cast<uint16_t>(stack->count - function->parameterCount);
    }
    if (!ResumeSpareCall(frame, caller)) return -1;
  } else {
    uint16_t flags = 0;
    CodeUnit* clone = PrepareCallUnit(caller->unit, function, &flags);
    if (!clone) return -1;
    frame = NewCallFrame(clone, caller, 1, flags, 1);
    if (!frame) {
      FreeCodeUnit(&clone, flags);
      return -1;
    }
  }
  // The clone shares the function's code: the frame keeps the function alive.
  RetainUserFunction(function);
  frame->function = function;
  frame->functionDepth = static_cast<uint16_t>(caller->functionDepth + 1);
  context->currentFrame = frame;
  return 1;
}

bool TakesAndGivesNumbers(const CodeUnit* function) {
  uint32_t count = function->parameterCount;
  if (function->prototype || (function->resultLetter != kTypeFloat && function->resultLetter != kTypeLong) ||
      count > kMaxSiteLetters || function->parameterLetters.size() < count || !function->variables ||
      function->variables->count < count)
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    char letter = function->parameterLetters[i];
    if ((letter != kTypeFloat && letter != kTypeLong) ||
        VariableKind(*CoreTableAt<VariableRecord>(function->variables, i)) != kVarValue)
      return false;
  }
  return true;
}

int CallUserFunction(CodeUnit* function) { return PushFunctionFrame(CurrentContext(), function) == 1 ? 1 : -1; }
