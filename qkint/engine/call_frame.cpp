#include "engine/call_frame.h"

#include <cstring>
#include <new>

#include "engine/arguments.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/data_sheets.h"
#include "engine/spare_blocks.h"
#include "engine/symbols.h"
#include "engine/executor.h"
#include "engine/executor_steps.h"
#include "engine/function_calls.h"
#include "engine/opcodes.h"
#include "engine/plain_scalars.h"
#include "engine/user_functions.h"
#include "qkcmd.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

CORE_TABLE* NewArgStack() { return NewCORE_TABLE(10, 2, 10); }

// Gives back what InitCallFrame took for a frame it could not complete; the
// unit, the previous frames and a stack shared with them stay.
void UndoInitCallFrame(CallFrame* frame) {
  if (frame->ownsArgStack) FreeCORE_TABLE(&frame->argStack);
  if (CodeUnit* unit = frame->unit) {
    if (frame->madeScopeStack) FreeCORE_TABLE(&unit->scopeStack);
    if (frame->madeSavedSheets) FreeCORE_TABLE(&unit->savedSheets);
  }
  *frame = CallFrame();
}

int TakeArgStack(CallFrame* frame, CallFrame* previous, int ownsArgStack) {
  if (ownsArgStack) {
    frame->argStack = NewArgStack();
  } else if (previous) {
    // A stack made for the previous frame belongs to it.
    if (!previous->argStack && (previous->argStack = NewArgStack())) previous->ownsArgStack = 1;
    frame->argStack = previous->argStack;
  } else {
    return 0;
  }
  if (frame->argStack) return 1;
  UtlReportMessage(75, "failed to allocate stack");
  return 0;
}

int TakeRunStacks(CallFrame* frame, CodeUnit* unit) {
  if (!unit->savedSheets) {
    if (!(unit->savedSheets = NewCORE_TABLE(4, 2, 10))) return 0;
    frame->madeSavedSheets = 1;
  }
  if (!unit->scopeStack) {
    if (!(unit->scopeStack = NewCORE_TABLE(4, 2, 10))) return 0;
    frame->madeScopeStack = 1;
  }
  return 1;
}

int BindScopes(CallFrame* frame, CodeUnit* unit) {
  if (BindUnitScopes(unit) != 1) return 0;
  unit->savedSheets->count = 0;
  if (unit->scopeBindings && unit->scopeBindings->count && CreateScopeDataSheets(unit) != 1) return 0;
  frame->savedDeclaredCount = unit->declaredCount;
  if (unit->variables) unit->declaredCount = unit->variables->count;
  return 1;
}

int InitCallFrame(CallFrame* frame, CodeUnit* unit, CallFrame* previous, int ownsArgStack, uint16_t unitFreeFlags,
                  int bind) {
  *frame = CallFrame();
  frame->ownsArgStack = ownsArgStack ? 1 : 0;
  frame->previous = previous;
  frame->unitFreeFlags = unitFreeFlags;
  frame->functionDepth = previous ? previous->functionDepth : 0;
  if (!unit) return 1;
  bool ok = TakeArgStack(frame, previous, ownsArgStack) && unit->code && unit->code->count != 0;
  if (ok) {
    frame->codeTable = unit->code;
    frame->codeLength = unit->code->count;
    frame->codeStart = frame->ip = static_cast<const uint8_t*>(unit->code->data);
    frame->codeEnd = frame->codeStart + frame->codeLength;
    frame->unit = unit;
    unit->inUse = 1;
    ok = TakeRunStacks(frame, unit) && (!bind || BindScopes(frame, unit));
  }
  if (!ok) {
    UndoInitCallFrame(frame);
    return 0;
  }
  if (previous && previous->unit) {
    frame->callerScopeStack = previous->unit->scopeStack;
    frame->callerSavedSheets = previous->unit->savedSheets;
  }
  return 1;
}

// The frame's result goes to its caller: appended to the caller's unit as a
// temporary and pushed. 1, or -1.
int HandResultToCaller(CallFrame* frame, CallFrame* previous) {
  if (!previous || !previous->unit || !previous->unit->variables || !previous->argStack) {
    ReleaseVariableValue(&frame->result);
    frame->result = VariableRecord{};
    return 1;
  }
  CORE_TABLE* variables = previous->unit->variables;
  auto index = static_cast<uint16_t>(variables->count);
  if (!AppendOneCORE_TABLE(variables, frame->result)) {
    ReleaseVariableValue(&frame->result);
    frame->result = VariableRecord{};
    return -1;
  }
  frame->result = VariableRecord{};  // the caller's table owns it now
  return PushArgIndex(previous->argStack, index) ? 1 : -1;
}

}  // namespace

CallFrame* NewCallFrame(CodeUnit* unit, CallFrame* previous, int ownsArgStack, uint16_t unitFreeFlags, int bind) {
  void* memory = AllocBlock(sizeof(CallFrame));
  if (!memory) {
    UtlReportMessage(20046, "");
    return nullptr;
  }
  auto* frame = new (memory) CallFrame();
  if (InitCallFrame(frame, unit, previous, ownsArgStack, unitFreeFlags, bind)) return frame;
  frame->~CallFrame();
  FreeBlock(frame, sizeof(CallFrame));
  return nullptr;
}

int PushCallFrame(InterpContext* context, CodeUnit* unit, uint16_t unitFreeFlags, int ownsArgStack, int bind) {
  CallFrame* frame = NewCallFrame(unit, context->currentFrame, ownsArgStack, unitFreeFlags, bind);
  if (!frame) return -1;
  context->currentFrame = frame;
  return 1;
}

namespace {

// What one frame holds; the frames below it stay.
void ReleaseFrameContents(CallFrame* frame) {
  if (frame->ownsArgStack) FreeCORE_TABLE(&frame->argStack);
  frame->argStack = nullptr;
  frame->ownsArgStack = 0;
  if (CodeUnit* unit = frame->unit) {
    if (frame->madeScopeStack) FreeCORE_TABLE(&unit->scopeStack);
    if (frame->madeSavedSheets) FreeCORE_TABLE(&unit->savedSheets);
    FreeCodeUnit(&frame->unit, frame->unitFreeFlags);
  }
  ReleaseUserFunction(&frame->function);
  frame->madeScopeStack = frame->madeSavedSheets = 0;
  frame->unit = nullptr;
  frame->ip = frame->codeStart = frame->codeEnd = nullptr;
  frame->codeTable = nullptr;
  frame->codeLength = 0;
}

// Spare calls kept per function: deep recursion need not keep every frame.
constexpr uint16_t kMaxSpareCalls = 32;

// Keeps the ended frame of a user-function call and its clone for the
// function's next call: what freeing them would release is released, their
// blocks and tables stay. False when the frame is not one of those.
bool ParkCall(CallFrame* frame) {
  CodeUnit* function = frame->function;
  CodeUnit* clone = frame->unit;
  constexpr uint16_t kCloneTables = kUnitVariables | kUnitSymbols | kUnitScopeBindings;
  uint16_t flags = frame->unitFreeFlags;
  if (!function || !clone || function->spareCallCount >= kMaxSpareCalls || !frame->ownsArgStack ||
      !frame->argStack || !frame->madeScopeStack || !frame->madeSavedSheets || (flags & ~kCloneTables) ||
      !(flags & kUnitVariables) || !(flags & kUnitScopeBindings))
    return false;
  // Symbols that bind no function hold nothing to give back, and stay.
  // A clone of numbers only (no strings, the function's own symbols) has
  // nothing to give back at all.
  uint16_t release = (flags & kUnitSymbols) && BindsNoCalls(function) ? flags & ~kUnitSymbols : flags;
  if ((release & kUnitSymbols) || (clone->stringTemporaries && clone->stringTemporaries->count))
    ReleaseCloneValues(clone, release);
  clone->inUse = 0;
  frame->argStack->count = 0;
  frame->previous = function->spareCalls;
  function->spareCalls = frame;
  ++function->spareCallCount;
  // The last reference frees the function and its spare calls with it.
  if (function->references > 1) {
    --function->references;
    frame->function = nullptr;
  } else {
    ReleaseUserFunction(&frame->function);
  }
  return true;
}

}  // namespace

namespace {

// The copy holds references of its own, as RetainBoundFunctions takes them.
// Apart, so that the reset of a clone that shares its symbols stays light.
__attribute__((noinline)) void CopySymbols(CodeUnit* clone, const CORE_TABLE* symbols) {
  const auto* from = static_cast<const SymbolEntry*>(symbols->data);
  auto* entries = static_cast<SymbolEntry*>(clone->symbols->data);
  for (uint32_t k = 0; k < symbols->count; ++k) {
    entries[k] = from[k];
    if (entries[k].kind == kSymUserFunction && entries[k].unit != clone) RetainUserFunction(entries[k].unit);
  }
  clone->symbols->count = symbols->count;
}

// ResetCallClone, TakeSpareCall and ResumeSpareCall, written once and
// inlined into each of them and into PushNumberCall, which runs all three
// on every call.
__attribute__((always_inline)) inline bool ResetClone(CodeUnit* clone, const CodeUnit* function, uint16_t flags) {
  // The clone's tables were made as copies of these: only their room can fall short.
  CORE_TABLE* variables = clone->variables;
  const CORE_TABLE* declared = function->variables;
  const CORE_TABLE* bindings = function->scopeBindings;
  const CORE_TABLE* symbols = function->symbols;
  bool copySymbols = (flags & kUnitSymbols) != 0;
  uint32_t count = function->declaredCount;
  if (!variables || !declared || count > declared->count || count > variables->capacity || !clone->stringTemporaries ||
      !clone->scopeBindings || !bindings || bindings->count > clone->scopeBindings->capacity ||
      (copySymbols ? !clone->symbols || !symbols || symbols->count > clone->symbols->capacity
                   : clone->symbols != symbols))
    return false;
  // Records beyond a table's count are never read: what they hold stays.
  const auto* records = static_cast<const VariableRecord*>(declared->data);
  auto* into = static_cast<VariableRecord*>(variables->data);
  for (uint32_t k = 0; k < count; ++k) into[k] = records[k];
  variables->count = static_cast<uint16_t>(count);
  const auto* scopes = static_cast<const ScopeBinding*>(bindings->data);
  auto* scopesInto = static_cast<ScopeBinding*>(clone->scopeBindings->data);
  for (uint32_t k = 0; k < bindings->count; ++k) scopesInto[k] = scopes[k];
  clone->scopeBindings->count = bindings->count;
  // A kept copy of symbols that bind nothing is still the function's (no
  // run writes symbols).
  if (copySymbols && !(function->boundCalls == 1 && clone->symbols->count == symbols->count))
    CopySymbols(clone, symbols);
  // The rest as *clone = *function gives it (the names never change).
  clone->resultLetter = function->resultLetter;
  clone->prototype = function->prototype;
  clone->typeCheck = function->typeCheck;
  clone->parameterCount = function->parameterCount;
  clone->parameterNames = function->parameterNames;
  clone->code = function->code;
  clone->declaredCount = function->declaredCount;
  clone->namePool = function->namePool;
  clone->inUse = 0;
  clone->references = 0;
  clone->callSites = function->callSites;
  clone->sharesCallSites = 1;
  return true;
}

__attribute__((always_inline)) inline CallFrame* TakeSpare(CodeUnit* function) {
  while (CallFrame* frame = function->spareCalls) {
    function->spareCalls = frame->previous;
    --function->spareCallCount;
    frame->previous = nullptr;
    // A function whose tables changed since gets fresh clones.
    if (!function->scopeStack && !function->savedSheets && function->code && function->code->count != 0 &&
        ResetClone(frame->unit, function, frame->unitFreeFlags))
      return frame;
    FreeSpareCall(&frame);
    g_sheetConfirmed = false;
  }
  return nullptr;
}

// A field added to the frame is reset below too, or kept by ParkCall.
static_assert(sizeof(CallFrame) == 144);

__attribute__((always_inline)) inline int Resume(CallFrame* frame, CallFrame* caller) {
  // As InitCallFrame makes a frame, with the stacks the frame kept. Its
  // clone, free flags, argument stack and the marks that it owns that stack
  // and made the clone's scope stacks stay as ParkCall found them.
  CodeUnit* clone = frame->unit;
  // Field by field: clearing the whole frame first costs more than the call.
  frame->codeWord = frame->jumpTarget = 0;
  frame->wordLoopFirst = frame->endsNested = 0;
  frame->result = VariableRecord{};
  frame->resultCount = 0;
  frame->savedDeclaredCount = 0;
  frame->callerScopeStack = frame->callerSavedSheets = nullptr;
  frame->function = nullptr;
  frame->previous = caller;
  frame->functionDepth = caller->functionDepth;
  frame->codeTable = clone->code;
  frame->codeLength = clone->code->count;
  frame->codeStart = frame->ip = static_cast<const uint8_t*>(clone->code->data);
  frame->codeEnd = frame->codeStart + frame->codeLength;
  clone->inUse = 1;
  // Scope 0 open, as BindUnitScopes opens it, when the stacks have room.
  CORE_TABLE* scopes = clone->scopeStack;
  CORE_TABLE* sheets = clone->savedSheets;
  bool bound = scopes && sheets && scopes->capacity && (!clone->scopeBindings || clone->scopeBindings->count == 0);
  if (bound) {
    *CoreTableAt<int16_t>(scopes, 0) = 0;
    scopes->count = 1;
    sheets->count = 0;
    frame->savedDeclaredCount = clone->declaredCount;
    if (clone->variables) clone->declaredCount = clone->variables->count;
  } else if (!BindScopes(frame, clone)) {
    frame->previous = nullptr;
    FreeSpareCall(&frame);
    return 0;
  }
  if (caller->unit) {
    frame->callerScopeStack = caller->unit->scopeStack;
    frame->callerSavedSheets = caller->unit->savedSheets;
  }
  return 1;
}

}  // namespace

bool ResetCallClone(CodeUnit* clone, const CodeUnit* function, uint16_t flags) {
  return ResetClone(clone, function, flags);
}

CallFrame* TakeSpareCall(CodeUnit* function) { return TakeSpare(function); }

int ResumeSpareCall(CallFrame* frame, CallFrame* caller) { return Resume(frame, caller); }

int PushNumberCall(InterpContext* context, CodeUnit* function, const ScalarRef* numbers) {
  CallFrame* caller = context->currentFrame;
  uint32_t count = function->parameterCount;
  if (!caller || !caller->unit || caller->functionDepth >= kMaxFunctionDepth || !function->spareCalls) return 0;
  CallFrame* frame = TakeSpare(function);
  if (!frame) return 0;
  CORE_TABLE* parameters = frame->unit->variables;
  if (!parameters || parameters->count < count) {
    FreeSpareCall(&frame);
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i)
    BindNumber(CoreTableAt<VariableRecord>(parameters, i), numbers[i], function->parameterLetters[i]);
  if (!Resume(frame, caller)) return -1;
  ++function->references;  // as RetainUserFunction: the frame keeps the function alive
  frame->function = function;
  frame->functionDepth = static_cast<uint16_t>(caller->functionDepth + 1);
  context->currentFrame = frame;
  return 1;
}

void FreeSpareCall(CallFrame** frame) {
  if (!frame || !*frame) return;
  (*frame)->previous = nullptr;
  FreeCallFrames(frame);
}

void FreeSpareCalls(CodeUnit* function) {
  while (CallFrame* frame = function->spareCalls) {
    function->spareCalls = frame->previous;
    FreeSpareCall(&frame);
  }
  function->spareCallCount = 0;
}

void ReleaseCallFrame(CallFrame* frame) {
  if (!frame) return;
  ReleaseFrameContents(frame);
  // A loop, not a recursion: a deep recursion leaves thousands of frames.
  CallFrame* below = frame->previous;
  frame->previous = nullptr;
  while (below) {
    CallFrame* next = below->previous;
    ReleaseFrameContents(below);
    below->~CallFrame();
    FreeBlock(below, sizeof(CallFrame));
    below = next;
  }
}

void FreeCallFrames(CallFrame** frame) {
  if (!frame || !*frame) return;
  ReleaseCallFrame(*frame);
  (*frame)->~CallFrame();
  FreeBlock(*frame, sizeof(CallFrame));
  *frame = nullptr;
}

namespace {

// ReturnFromCall, inlined also where a direct call hands its number back.
__attribute__((always_inline)) inline int EndCall(InterpContext* context, int status, bool sheetChecked,
                                                 PlainValue* number) {
  CallFrame* frame = context->currentFrame;
  if (!frame) return -1;
  CallFrame* previous = frame->previous;
  CodeUnit* unit = frame->unit;
  if (frame->ownsArgStack) {
    if (frame->argStack) frame->argStack->count = 0;
    // Releasing more than plain numbers may free what a sheet holds. A
    // call that left no temporaries has nothing to release.
    if (unit && unit->variables && unit->variables->count > unit->declaredCount && !ReleasePlainTemporaries(unit)) {
      ReleaseTemporaries(unit);
      sheetChecked = false;
    }
  }
  if (previous && previous->unit) {
    previous->unit->scopeStack = frame->callerScopeStack;
    previous->unit->savedSheets = frame->callerSavedSheets;
    if (!sheetChecked) EnsureCurrentDataSheet(previous->unit);
  }
  int result = previous ? 0 : 1;
  bool typed = unit && unit->resultLetter != kTypeVoid && unit->resultLetter != kTypeAny;
  if (typed && status == 1) {
    if (frame->resultCount != 1) {
      UtlReportMessage(10534, unit->name);
      result = -1;
    } else if (number) {
      number->letter = frame->result.type;
      std::memcpy(&number->bits, &frame->result.floatValue, sizeof number->bits);
      frame->result = VariableRecord{};
    } else if (HandResultToCaller(frame, previous) != 1) {
      result = -1;
    }
  } else if (typed && frame->resultCount == 1) {
    ReleaseVariableValue(&frame->result);  // a result the failed run never handed over
    frame->result = VariableRecord{};
  }
  // The frame ends on every path, so that unwinding finds the chain whole.
  if (previous) {
    frame->previous = nullptr;
    // Parking a call that releases no function leaves every sheet as it was.
    bool quiet = frame->function && frame->function->references > 1 && !(frame->unitFreeFlags & kUnitSymbols);
    if (!ParkCall(frame)) {
      FreeCallFrames(&frame);
      quiet = false;
    }
    if (!quiet) g_sheetConfirmed = false;
    context->currentFrame = previous;
  } else {
    ReleaseCallFrame(frame);
  }
  return result;
}

}  // namespace

int ReturnFromCall(InterpContext* context, int status, bool sheetChecked, PlainValue* number) {
  return EndCall(context, status, sheetChecked, number);
}

int ReturnNumberFromCall(InterpContext* context, bool sheetChecked, PlainValue* number) {
  return EndCall(context, 1, sheetChecked, number);
}

int ReturnFromUnit(InterpContext* context, int status) { return ReturnFromCall(context, status, false); }

// ---------------------------------------------------------------- programs

int PrepareProgram(InterpContext* context, CodeUnit* program) {
  if (!context || !context->currentFrame) return -1;
  InterpContext* previous = SetCurrentContext(context);
  context->line = context->compileStartLine;
  // Byte code carries lines only; columns stay unknown while it runs.
  context->column = context->tokenColumn = kUtlNoPosition;
  context->compile.blockCounter = context->compile.scopeCounter = 32000;
  ReleaseCallFrame(context->currentFrame);
  int made = InitCallFrame(context->currentFrame, program, nullptr, 1, kUnitKeep, 1);
  SetCurrentContext(previous);
  return made ? 0 : -1;
}

int RunProgram(InterpContext* context, void*) {
  if (!context) return -1;
  InterpContext* previous = SetCurrentContext(context);
  if (!context->sheetTaken) {
    int16_t sheet = kNoSheet;
    if (int status = DsGetCurrentDataSheet(context->dataSet, &sheet, 1)) {
      UtlReportMessage(status, "");
      SetCurrentContext(previous);
      return -1;
    }
    context->currentSheet = sheet;
    context->sheetTaken = 1;
  }
  int result = -1;
  try {
    result = RunUntilDone(context);
  } catch (const std::bad_alloc&) {
    // Memory ran out where nothing handled it: the run ends here, and the
    // frames it left go below.
    UtlReportMessage(20046, "", context->line, kUtlNoPosition);
  }
  UnwindCallFrames(context);
  CmdEndRun();
  context->currentSheet = kNoSheet;
  context->sheetTaken = 0;
  SetCurrentContext(previous);
  return result;
}

void UnwindCallFrames(InterpContext* context) {
  if (!context) return;
  InterpContext* previous = SetCurrentContext(context);
  ReleaseCallFrame(context->currentFrame);
  SetCurrentContext(previous);
}

int ClearContextCallbacks() {
  UtlSetLineProvider(nullptr);
  UtlSetColumnProvider(nullptr);
  return 0;
}
