/*
 * Builds, links and releases the call frames that units of byte code run on, and starts and ends
 * whole programs. A new frame gets an argument stack of its own or shares the previous frame's,
 * points its instruction pointer at the unit's code, and on request binds the unit's scopes.
 * Frames form a chain through previous, with the context's current frame on top; a finished call
 * moves its result record into the caller's variable table. Flags in each frame record which
 * stacks it made, and release depends on them. PrepareProgram sets up the bottom frame that
 * RunProgram then runs and empties again.
 */
#include "engine/call_frame.h"
#include "engine/call_reuse.h"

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
  // The unit is attached to the frame only after the argument stack and the code have passed their
  // checks, so an earlier failure leaves the unit's stacks untouched.
  if (CodeUnit* unit = frame->unit) {
    if (frame->madeScopeStack) FreeCORE_TABLE(&unit->scopeStack);
    if (frame->madeSavedSheets) FreeCORE_TABLE(&unit->savedSheets);
  }
  *frame = CallFrame();
}

// A frame that neither owns a stack nor has a previous frame gives 0 without a message; only a
// failed allocation is reported.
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

// The flags name the frame that made each stack, and that frame frees it. A later frame on the
// same unit finds the stacks present, keeps its flags at 0 and leaves them alone. Each flag is set
// right after its allocation, so the undo also covers a failure of the second stack.
int TakeRunStacks(CallFrame* frame, CodeUnit* unit) {
  // A reused call of a function whose own stacks were made since is not
  // reset from it: the version says so.
  if (!unit->savedSheets) {
    if (!(unit->savedSheets = NewCORE_TABLE(4, 2, 10))) return 0;
    frame->madeSavedSheets = 1;
    UnitChanged(unit);
  }
  if (!unit->scopeStack) {
    if (!(unit->scopeStack = NewCORE_TABLE(4, 2, 10))) return 0;
    frame->madeScopeStack = 1;
    UnitChanged(unit);
  }
  return 1;
}

int BindScopes(CallFrame* frame, CodeUnit* unit) {
  if (BindUnitScopes(unit) != 1) return 0;
  // Entries saved by an earlier run of the unit must not show up as open scopes of this one.
  unit->savedSheets->count = 0;
  if (unit->scopeBindings && unit->scopeBindings->count && CreateScopeDataSheets(unit) != 1) return 0;
  // The old declared count is kept in the frame, and the new one covers all variables present at
  // entry. With 12 variables it becomes 12, and the first temporary appended during the run gets
  // index 12, just beyond it.
  frame->savedDeclaredCount = unit->declaredCount;
  if (unit->variables) unit->declaredCount = unit->variables->count;
  return 1;
}

// Overwrites the frame without releasing what it held, so a used frame has to be released first,
// as PrepareProgram does. A null unit gives an empty frame and counts as success; a unit without
// code is refused. On failure the frame is left blank.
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
    // From here on a failure also has to undo the stacks made for the unit, which
    // UndoInitCallFrame finds through this field.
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
  // Without a caller that can take it, the result is released and the return still succeeds.
  if (!previous || !previous->unit || !previous->unit->variables || !previous->argStack) {
    ReleaseVariableValue(&frame->result);
    frame->result = VariableRecord{};
    return 1;
  }
  CORE_TABLE* variables = previous->unit->variables;
  // The index is read before the append, when the count equals the place the result will take.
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

namespace call_reuse {

int BindFrameScopes(CallFrame* frame, CodeUnit* unit) { return BindScopes(frame, unit); }

int HandResult(CallFrame* frame, CallFrame* previous) { return HandResultToCaller(frame, previous); }

}  // namespace call_reuse

CallFrame* NewCallFrame(CodeUnit* unit, CallFrame* previous, int ownsArgStack, uint16_t unitFreeFlags, int bind) {
  void* memory = AllocBlock(sizeof(CallFrame));
  if (!memory) {
    UtlReportMessage(20046, "");
    return nullptr;
  }
  // The frame lives in a block from AllocBlock, so it is constructed in place and must be
  // destroyed by hand and returned with FreeBlock and the same size, never with delete.
  auto* frame = new (memory) CallFrame();
  if (InitCallFrame(frame, unit, previous, ownsArgStack, unitFreeFlags, bind)) return frame;
  frame->~CallFrame();
  FreeBlock(frame, sizeof(CallFrame));
  return nullptr;
}

// The context moves to the new frame only once it is complete; after -1 the caller's frame is
// still the current one.
int PushCallFrame(InterpContext* context, CodeUnit* unit, uint16_t unitFreeFlags, int ownsArgStack, int bind) {
  CallFrame* frame = NewCallFrame(unit, context->currentFrame, ownsArgStack, unitFreeFlags, bind);
  if (!frame) return -1;
  context->currentFrame = frame;
  return 1;
}

namespace {

// What one frame holds; the frames below it stay.
void ReleaseFrameContents(CallFrame* frame) {
  // A shared stack is only forgotten, as it belongs to a frame below. The unit's two stacks go
  // before FreeCodeUnit, which may end the unit they hang on. Clearing the fields afterwards keeps
  // a second release from freeing them again.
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

}  // namespace

namespace call_reuse {

// The copy holds references of its own, as RetainBoundFunctions takes them.
// Apart, so that the reset of a clone that shares its symbols stays light.
void CopySymbols(CodeUnit* clone, const CORE_TABLE* symbols) {
  // The clone's table must already have room for all the entries: nothing grows here, and entries
  // overwritten are not released. An entry that refers to the clone itself takes no reference,
  // since the clone would then keep itself alive.
  const auto* from = static_cast<const SymbolEntry*>(symbols->data);
  auto* entries = static_cast<SymbolEntry*>(clone->symbols->data);
  for (uint32_t k = 0; k < symbols->count; ++k) {
    entries[k] = from[k];
    if (entries[k].kind == kSymUserFunction && entries[k].unit != clone) RetainUserFunction(entries[k].unit);
  }
  clone->symbols->count = symbols->count;
}

}  // namespace call_reuse

bool ResetCallClone(CodeUnit* clone, const CodeUnit* function, uint16_t flags) {
  return call_reuse::ResetClone(clone, function, flags);
}

CallFrame* TakeSpareCall(CodeUnit* function) { return call_reuse::TakeSpare(function); }

int ResumeSpareCall(CallFrame* frame, CallFrame* caller) { return call_reuse::Resume(frame, caller); }

// Gives 0 when no calling frame with a unit exists.
int PushNumberCall(InterpContext* context, CodeUnit* function, const ScalarRef* numbers) {
  CallFrame* caller = context->currentFrame;
  return caller && caller->unit ? call_reuse::PushNumber(context, caller, function, numbers) : 0;
}

// The link is cut first because FreeCallFrames releases the whole chain below a frame, and in a
// spare frame previous leads to the next spare.
void FreeSpareCall(CallFrame** frame) {
  if (!frame || !*frame) return;
  (*frame)->previous = nullptr;
  FreeCallFrames(frame);
}

// Spare frames are chained through previous, so the head moves on before its frame is freed. For
// spares A, B, C the list starts at B by the time A goes.
void FreeSpareCalls(CodeUnit* function) {
  while (CallFrame* frame = function->spareCalls) {
    function->spareCalls = frame->previous;
    FreeSpareCall(&frame);
  }
  function->spareCallCount = 0;
}

// The given frame is emptied but its memory stays, ready for another InitCallFrame; the frames
// below it are released and freed. From a chain of three, one blank frame remains.
void ReleaseCallFrame(CallFrame* frame) {
  if (!frame) return;
  ReleaseFrameContents(frame);
  // A loop, not a recursion: a deep recursion leaves thousands of frames.
  CallFrame* below = frame->previous;
  frame->previous = nullptr;
  while (below) {
    // Read before the block is freed, since the link lies inside it.
    CallFrame* next = below->previous;
    ReleaseFrameContents(below);
    below->~CallFrame();
    FreeBlock(below, sizeof(CallFrame));
    below = next;
  }
}

// Unlike ReleaseCallFrame, this also frees the top frame and clears the caller's pointer to it.
void FreeCallFrames(CallFrame** frame) {
  if (!frame || !*frame) return;
  ReleaseCallFrame(*frame);
  (*frame)->~CallFrame();
  FreeBlock(*frame, sizeof(CallFrame));
  *frame = nullptr;
}


int ReturnFromCall(InterpContext* context, int status, bool sheetChecked, PlainValue* number) {
  return call_reuse::EndCall(context, status, sheetChecked, number);
}

int ReturnNumberFromCall(InterpContext* context, bool sheetChecked, PlainValue* number) {
  return call_reuse::EndCall(context, 1, sheetChecked, number);
}

int ReturnFromUnit(InterpContext* context, int status) { return ReturnFromCall(context, status, false); }

// ---------------------------------------------------------------- programs

int PrepareProgram(InterpContext* context, CodeUnit* program) {
  if (!context || !context->currentFrame) return -1;
  // The engine's helpers find their frame through the current context, so this one is made current
  // for the setup and the previous one restored on both outcomes.
  InterpContext* previous = SetCurrentContext(context);
  context->line = context->compileStartLine;
  // Byte code carries lines only; columns stay unknown while it runs.
  context->column = context->tokenColumn = kUtlNoPosition;
  context->compile.blockCounter = context->compile.scopeCounter = 32000;
  // Releasing comes first because InitCallFrame would overwrite the old stacks and unit without
  // freeing them. The program's frame has no previous one and so needs its own argument stack.
  ReleaseCallFrame(context->currentFrame);
  int made = InitCallFrame(context->currentFrame, program, nullptr, 1, kUnitKeep, 1);
  SetCurrentContext(previous);
  return made ? 0 : -1;
}

int RunProgram(InterpContext* context, void*) {
  if (!context) return -1;
  InterpContext* previous = SetCurrentContext(context);
  // The data set's current sheet is fetched once per run; the flag is cleared at the end, so the
  // next run asks again. If this fails, the program has not started and its frame stays as
  // prepared.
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
  // Stays -1 when the run ends in an exception.
  int result = -1;
  try {
    result = RunUntilDone(context);
  } catch (const std::bad_alloc&) {
    // Memory ran out where nothing handled it: the run ends here, and the
    // frames it left go below.
    UtlReportMessage(20046, "", context->line, kUtlNoPosition);
  }
  // Runs after success and failure alike, and before the previous context is restored.
  UnwindCallFrames(context);
  CmdEndRun();
  context->currentSheet = kNoSheet;
  context->sheetTaken = 0;
  SetCurrentContext(previous);
  return result;
}

// The context keeps its emptied frame, which PrepareProgram needs: it refuses a context without
// one.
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
