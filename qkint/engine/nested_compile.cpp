// Texts compiled and run while a program runs: ExecuteString, and the
// built-ins that compile expressions and declarations of their own.
#include <string>
#include <utility>

#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/token.h"
#include "qkutl.h"

namespace {

// Everything of the running compile state a nested compile replaces.
struct SavedCompileState {
  LexerPosition position;
  std::FILE* inputFile;
  Token token;
  CompileTables tables;
  CodeUnit* unit;
};

SavedCompileState SaveCompileState(InterpContext* context, CallFrame* frame) {
  return {SaveLexerPosition(context), context->inputFile, std::move(context->token), context->compile, frame->unit};
}

void RestoreCompileState(InterpContext* context, CallFrame* frame, SavedCompileState& saved) {
  RestoreLexerPosition(context, saved.position);
  context->inputFile = saved.inputFile;
  context->token = std::move(saved.token);
  context->compile = saved.tables;
  frame->unit = saved.unit;
}

bool IsFunctionWord(int16_t kind) {
  return kind == kTokFunction || kind == kTokUserFunction || kind == kTokBuiltinFunction;
}

// The text by mode, from its first token: 1, or -1 after an error.
int CompileByMode(InterpContext* context, int mode, char* resultType, std::string* types) {
  switch (mode) {
    case 0: {
      if (!IsFunctionWord(context->token.kind)) {
        UtlReportMessage(75, "");
        return -1;
      }
      int type = CompileExpression(context, 0);
      if (type <= 0) return -1;
      *resultType = static_cast<char>(type);
      return 1;
    }
    case 1: {
      std::string own;
      if (!CompileArgumentList(context, types ? types : &own)) return -1;
      *resultType = kTypeVoid;
      return 1;
    }
    case 2: {
      int type = CompileExpressionList(context);
      if (type < 0) return -1;
      if (type == 0) {
        UtlReportMessage(145, "");
        return -1;
      }
      *resultType = static_cast<char>(type);
      if (type != 'F') {
        UtlReportMessage(173, "");
        return -1;
      }
      return 1;
    }
    case 3:
      if (CompileScalarDeclarations(context, 'f', false) < 0) return -1;
      return EndStatement(context, 1, true) == 1 ? 1 : -1;
    default:
      *resultType = kTypeVoid;
      return CompileStatementList(context) == 1 && FixLabels(context) == 1 ? 1 : -1;
  }
}

// What the copy's code left on its stack (a call's result, an argument
// list) goes onto the running frame's stack, in order. A copy that shares
// the running unit's table hands over the records themselves, its
// temporaries then being the running unit's; otherwise each becomes a value
// of its own among the running unit's temporaries. 1, or -1.
int HandStackToCaller(CallFrame* own, CallFrame* caller) {
  CORE_TABLE* stack = own->argStack;
  CodeUnit* copy = own->unit;
  if (!stack || stack->count == 0) return 1;
  if (!caller || !caller->argStack || !caller->unit || !caller->unit->variables || !copy || !copy->variables) {
    UtlReportMessage(75, "");
    return -1;
  }
  CORE_TABLE* into = caller->unit->variables;
  bool shared = copy->variables == into;
  int status = 1;
  for (uint32_t i = 0; i < stack->count && status == 1; ++i) {
    uint16_t index = *CoreTableAt<uint16_t>(stack, i);
    VariableRecord* record = UnitVariable(copy, index);
    if (!record) {
      UtlReportMessage(75, "");
      status = -1;
    } else if (shared) {
      status = PushArgIndex(caller->argStack, index) ? 1 : -1;
    } else {
      VariableRecord value = *record;
      if (MakeSurvivingValue(copy, &value) != 1) {
        status = -1;
      } else if (!AppendOneCORE_TABLE(into, value)) {
        ReleaseVariableValue(&value);
        UtlReportMessage(20046, "");
        status = -1;
      } else {
        status = PushArgIndex(caller->argStack, static_cast<uint16_t>(into->count - 1)) ? 1 : -1;
      }
    }
  }
  stack->count = 0;
  if (shared) {
    copy->declaredCount = static_cast<uint16_t>(into->count);  // nothing of the copy's to release
    UnitChanged(copy);
  }
  return status;
}

// Temporaries that a stack still holds count as declared once the text's
// declarations follow them: a call's clone lists those that own a value
// (a string, a column) with the records it releases when the call ends,
// as nothing releases declared records otherwise. 1, or -1 reported.
int KeepHeldTemporaries(CodeUnit* unit) {
  CORE_TABLE* variables = unit->variables;
  CORE_TABLE* owned = unit->stringTemporaries;
  if (!variables || !owned) return 1;
  for (uint32_t i = unit->declaredCount; i < variables->count; ++i) {
    const VariableRecord& record = *CoreTableAt<VariableRecord>(variables, i);
    uint8_t kind = VariableKind(record);
    if ((record.kindFlags & kVarFlagUninitialised) || !((kind == kVarValue && record.type == 's') || kind == kVarObject))
      continue;
    auto index = static_cast<uint16_t>(i);
    if (!AppendOneCORE_TABLE(owned, index)) {
      UtlReportMessage(20046, "");
      return -1;
    }
  }
  return 1;
}

// Runs the copy in a frame above the running one until its code ends; the
// frame frees what the flags give it. 1, or -1.
int RunNestedUnit(InterpContext* context, CodeUnit* copy, uint16_t flags) {
  CallFrame* caller = context->currentFrame;
  if (PushCallFrame(context, copy, flags, 1, 0) != 1) {
    FreeCodeUnit(&copy, flags);
    return -1;
  }
  CallFrame* own = context->currentFrame;
  int status = Exec(context);
  while (status == 1 && context->currentFrame != own)
    status = ReturnFromUnit(context, status) != 0 ? -1 : Exec(context);
  while (context->currentFrame != own && context->currentFrame) ReturnFromUnit(context, -1);
  if (status == 1) status = HandStackToCaller(own, caller);
  // The copy has no result of its own: what it leaves is on the stack.
  copy->resultLetter = kTypeAny;
  UnitChanged(copy);
  int returned = ReturnFromUnit(context, status);
  return status == 1 && returned != -1 ? 1 : -1;
}

}  // namespace

int CompileAndRunText(const char* text, CodeUnit* unit, int mode, uint8_t typeCheck, bool ownScope,
                      char* resultType, std::string* types) {
  if (!text || !*text) return 1;
  char ignored = 0;
  if (!resultType) resultType = &ignored;
  InterpContext* context = CurrentContext();
  CallFrame* frame = context ? context->currentFrame : nullptr;
  if (!frame || !unit || mode < 0 || mode > 4) {
    UtlReportMessage(75, "");
    return -1;
  }
  // The declarations of modes 1-4 go into the unit and everything below
  // them counts as declared then: temporaries that no stack holds go first,
  // so none of them outlives its statement.
  if (mode != 0 && unit == frame->unit && (!frame->argStack || frame->argStack->count == 0))
    ReleaseTemporaries(unit);
  if (mode != 0 && KeepHeldTemporaries(unit) != 1) return -1;
  // Mode 0 keeps its declarations to itself; the others declare into the unit.
  uint16_t flags = mode == 0 ? kUnitVariables | kUnitSymbols | kUnitNamePool | kUnitCode : kUnitSymbols | kUnitCode;
  CodeUnit* copy = CloneCodeUnit(unit, flags);
  if (!copy) {
    UtlReportMessage(20046, "");
    return -1;
  }
  SavedCompileState saved = SaveCompileState(context, frame);
  // The block and scope counters go on from the running ones, so the text's
  // scopes get ids of their own.
  int status = NewCompileTables(context) ? 1 : -1;
  // The text starts a line of its own, where a directive may stand; its
  // lines count on from the running statement's.
  std::string input = std::string("\n") + text;
  if (status == 1) {
    context->inputText = input.c_str();
    --context->line;
    context->inputFile = nullptr;
    context->lineEndPending = 0;
    context->directivePosition = nullptr;
    context->column = context->tokenColumn = 0;
    copy->typeCheck = typeCheck;
    frame->unit = copy;
    *resultType = 'U';
    if (ownScope && BeginScopeBlock(context) != 1) status = -1;
    if (status == 1) status = ClearAndNextToken(context) == 1 ? CompileByMode(context, mode, resultType, types) : -1;
    if (ownScope && EndScopeBlock(context) != 1) status = -1;
    if (copy->variables) {
      copy->declaredCount = static_cast<uint16_t>(copy->variables->count);
      if (mode != 0) unit->declaredCount = copy->declaredCount;
    }
    FreeTokenValue(&context->token);
    FreeCompileTables(context);
  }
  RestoreCompileState(context, frame, saved);
  // The text may have declared into the unit and given it another check.
  UnitChanged(copy);
  if (mode != 0) UnitChanged(unit);
  // A text that failed to compile runs nothing, not even its first part.
  if (status != 1) {
    FreeCodeUnit(&copy, flags);
    return -1;
  }
  if (!copy->code || copy->code->count == 0) {
    FreeCodeUnit(&copy, flags);
    return 1;
  }
  return RunNestedUnit(context, copy, flags);
}
