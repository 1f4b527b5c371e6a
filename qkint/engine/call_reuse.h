// How a call of a user function reuses a call that ended: its frame and
// clone parked on the function, taken and reset for the next call, and
// parked again when that ends. Inline, so that a direct call on numbers
// makes and ends its call without calls of its own.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine/executor_steps.h"
#include "engine/function_calls.h"
#include "engine/plain_scalars.h"
#include "engine/user_functions.h"
#include "engine/variables.h"
#include "qkutl.h"

namespace call_reuse {

// What the inline routines leave to the call frames' own file.
int BindFrameScopes(CallFrame* frame, CodeUnit* unit) __attribute__((visibility("hidden")));
int HandResult(CallFrame* frame, CallFrame* previous) __attribute__((visibility("hidden")));
__attribute__((noinline, visibility("hidden"))) void CopySymbols(CodeUnit* clone, const CORE_TABLE* symbols);

// Spare calls kept per function: deep recursion need not keep every frame.
constexpr uint16_t kMaxSpareCalls = 32;

// What ParkCall did with the frame.
enum class Parked {
  kNo,       // not one of those frames: nothing done
  kRelease,  // parked, its release may have freed what a sheet holds
  kQuiet,    // parked, releasing no function: every sheet stays as it was
};

// Keeps the ended frame of a user-function call and its clone for the
// function's next call: what freeing them would release is released, their
// blocks and tables stay. kSpare: the frame is a taken spare call (parked
// before, its function held).
template <bool kSpare = false>
__attribute__((always_inline)) inline Parked ParkCall(CallFrame* frame) {
  CodeUnit* function = frame->function;
  CodeUnit* clone = frame->unit;
  constexpr uint16_t kCloneTables = kUnitVariables | kUnitSymbols | kUnitScopeBindings;
  uint16_t flags = frame->unitFreeFlags;
  if ((!kSpare && !function) || function->spareCallCount >= kMaxSpareCalls) return Parked::kNo;
  if (!kSpare && !frame->spare &&
      (!clone || !frame->ownsArgStack || !frame->argStack || !frame->madeScopeStack || !frame->madeSavedSheets ||
       (flags & ~kCloneTables) || !(flags & kUnitVariables) || !(flags & kUnitScopeBindings)))
    return Parked::kNo;
  if (!kSpare) frame->spare = 1;
  // Symbols that bind no function hold nothing to give back, and stay.
  // A clone of numbers only (no strings, the function's own symbols) has
  // nothing to give back at all.
  uint16_t release = (flags & kUnitSymbols) && BindsNoCalls(function) ? flags & ~kUnitSymbols : flags;
  // A taken spare's reset found the clone's list of strings.
  if ((release & kUnitSymbols) || ((kSpare || clone->stringTemporaries) && clone->stringTemporaries->count))
    ReleaseCloneValues(clone, release);
  clone->inUse = 0;
  if (!kSpare) frame->argStack->count = 0;
  frame->previous = function->spareCalls;
  function->spareCalls = frame;
  ++function->spareCallCount;
  // The last reference frees the function and its spare calls with it.
  if (function->references > 1) {
    --function->references;
    frame->function = nullptr;
    return flags & kUnitSymbols ? Parked::kRelease : Parked::kQuiet;
  }
  ReleaseUserFunction(&frame->function);
  return Parked::kRelease;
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
  // Reset before from this very function: the clone's tables only grew
  // since, and its fields below still hold the function's.
  bool unchanged = clone->version == function->version;
  if (!unchanged && (!variables || !declared || count > declared->count || count > variables->capacity ||
                     !clone->stringTemporaries || !clone->scopeBindings || !bindings ||
                     bindings->count > clone->scopeBindings->capacity))
    return false;
  // The function's symbols may gain entries through a clone that shares them.
  // A clone's symbols table is the one it was made with, and the function's
  // is replaced only where its version moves.
  if (copySymbols ? !clone->symbols || !symbols || symbols->count > clone->symbols->capacity
                  : !unchanged && clone->symbols != symbols)
    return false;
  // Records beyond a table's count are never read: what they hold stays.
  const auto* records = static_cast<const VariableRecord*>(declared->data);
  auto* into = static_cast<VariableRecord*>(variables->data);
  // A function of one record (a parameter) is common enough to go first.
  if (count == 1)
    into[0] = records[0];
  else
    for (uint32_t k = 0; k < count; ++k) into[k] = records[k];
  variables->count = static_cast<uint16_t>(count);
  uint16_t bound = bindings->count;
  if (bound) {
    const auto* scopes = static_cast<const ScopeBinding*>(bindings->data);
    auto* scopesInto = static_cast<ScopeBinding*>(clone->scopeBindings->data);
    for (uint32_t k = 0; k < bound; ++k) scopesInto[k] = scopes[k];
  }
  clone->scopeBindings->count = bound;
  // A kept copy of symbols that bind nothing is still the function's (no
  // run writes symbols).
  if (copySymbols && !(function->boundCalls == 1 && clone->symbols->count == symbols->count))
    CopySymbols(clone, symbols);
  // A run of the clone changes these.
  clone->declaredCount = function->declaredCount;
  clone->inUse = 0;
  clone->references = 0;
  if (unchanged) return true;
  // The rest as *clone = *function gives it (the names never change).
  clone->resultLetter = function->resultLetter;
  clone->prototype = function->prototype;
  clone->typeCheck = function->typeCheck;
  clone->parameterCount = function->parameterCount;
  clone->parameterNames = function->parameterNames;
  clone->code = function->code;
  clone->namePool = function->namePool;
  clone->callSites = function->callSites;
  clone->sharesCallSites = 1;
  clone->version = function->version;
  return true;
}

__attribute__((always_inline)) inline CallFrame* TakeSpare(CodeUnit* function) {
  while (CallFrame* frame = function->spareCalls) {
    function->spareCalls = frame->previous;
    --function->spareCallCount;
    frame->previous = nullptr;
    // A function whose tables changed since gets fresh clones. Making or
    // freeing its own scope stacks or code moves its version, so a clone
    // reset here to that version found them as they still are.
    bool unchanged = frame->unit->version == function->version;
    if ((unchanged ||
         (!function->scopeStack && !function->savedSheets && function->code && function->code->count != 0)) &&
        ResetClone(frame->unit, function, frame->unitFreeFlags)) {
      // Only Resume sets a parked frame's code fields, from its clone's
      // code, which only a reset from a changed function replaces.
      frame->codeKept = unchanged;
      return frame;
    }
    CallFrame* stale = frame;  // apart, so that the frame stays in a register
    FreeSpareCall(&stale);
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
  frame->previous = caller;  // the function is null since parking
  // The depth is set by the callers once the frame is resumed.
  if (frame->codeKept) {
    frame->ip = frame->codeStart;
  } else {
    frame->codeTable = clone->code;
    frame->codeLength = clone->code->count;
    frame->codeStart = frame->ip = static_cast<const uint8_t*>(clone->code->data);
    frame->codeEnd = frame->codeStart + frame->codeLength;
  }
  clone->inUse = 1;
  // Scope 0 open, as BindUnitScopes opens it, when the stacks have room.
  // A parked frame made both stacks (ParkCall asks), and the reset that
  // took it found the clone's scope bindings.
  CORE_TABLE* scopes = clone->scopeStack;
  CORE_TABLE* sheets = clone->savedSheets;
  bool bound = scopes->capacity && clone->scopeBindings->count == 0;
  if (bound) {
    *CoreTableAt<int16_t>(scopes, 0) = 0;
    scopes->count = 1;
    sheets->count = 0;
    frame->savedDeclaredCount = clone->declaredCount;
    clone->declaredCount = clone->variables->count;  // the reset found the table
  } else if (!BindFrameScopes(frame, clone)) {
    frame->previous = nullptr;
    FreeSpareCall(&frame);
    return 0;
  }
  CodeUnit* callerUnit = caller->unit;
  frame->callerScopeStack = callerUnit ? callerUnit->scopeStack : nullptr;
  frame->callerSavedSheets = callerUnit ? callerUnit->savedSheets : nullptr;
  return 1;
}

// PushNumberCall above the caller, the current frame, which has a unit.
__attribute__((always_inline)) inline int PushNumber(InterpContext* context, CallFrame* caller, CodeUnit* function,
                                                     const ScalarRef* numbers) {
  uint32_t count = function->parameterCount;
  if (caller->functionDepth >= kMaxFunctionDepth || !function->spareCalls) return 0;
  CallFrame* frame = TakeSpare(function);
  if (!frame) return 0;
  CORE_TABLE* parameters = frame->unit->variables;  // the reset found the table
  if (parameters->count < count) {
    FreeSpareCall(&frame);
    return 0;
  }
  const char* letters = function->parameterLetters.data();
  auto* records = static_cast<VariableRecord*>(parameters->data);
  if (count == 1)
    BindNumber(records, numbers[0], letters[0]);
  else
    for (uint32_t i = 0; i < count; ++i) BindNumber(records + i, numbers[i], letters[i]);
  if (!Resume(frame, caller)) return -1;
  ++function->references;  // as RetainUserFunction: the frame keeps the function alive
  frame->function = function;
  frame->functionDepth = static_cast<uint16_t>(caller->functionDepth + 1);
  context->currentFrame = frame;
  return 1;
}

// ReturnFromCall of the current frame, inlined also where a direct call
// hands its number back. kSpare: the frame is a spare call that a direct
// call took and pushed above a caller with a unit (its argument stack its
// own), whose result the caller found to be a value of the clone's result
// letter, to hand back as a number.
template <bool kSpare>
__attribute__((always_inline)) inline int EndFrame(InterpContext* context, CallFrame* frame, int status,
                                                  bool sheetChecked, PlainValue* number) {
  CallFrame* previous = frame->previous;
  CodeUnit* unit = frame->unit;
  if (kSpare || frame->ownsArgStack) {
    if (kSpare || frame->argStack) frame->argStack->count = 0;
    // Releasing more than plain numbers may free what a sheet holds. A
    // call that left no temporaries has nothing to release.
    if ((kSpare || (unit && unit->variables)) && unit->variables->count > unit->declaredCount &&
        !ReleasePlainTemporaries(unit)) {
      ReleaseTemporaries(unit);
      sheetChecked = false;
    }
  }
  if (kSpare || (previous && previous->unit)) {
    previous->unit->scopeStack = frame->callerScopeStack;
    previous->unit->savedSheets = frame->callerSavedSheets;
    if (!sheetChecked) EnsureCurrentDataSheet(previous->unit);
  }
  int result = kSpare || previous ? 0 : 1;
  bool typed = (kSpare || unit) && unit->resultLetter != kTypeVoid && unit->resultLetter != kTypeAny;
  if (kSpare || (typed && status == 1)) {
    if (!kSpare && frame->resultCount != 1) {
      UtlReportMessage(10534, unit->name);
      result = -1;
    } else if (kSpare || number) {
      number->letter = frame->result.type;
      std::memcpy(&number->bits, &frame->result.floatValue, sizeof number->bits);
      frame->result = VariableRecord{};
    } else if (HandResult(frame, previous) != 1) {
      result = -1;
    }
  } else if (typed && frame->resultCount == 1) {
    ReleaseVariableValue(&frame->result);  // a result the failed run never handed over
    frame->result = VariableRecord{};
  }
  // The frame ends on every path, so that unwinding finds the chain whole.
  if (kSpare || previous) {
    frame->previous = nullptr;
    Parked parked = ParkCall<kSpare>(frame);
    if (parked == Parked::kNo) FreeCallFrames(&frame);
    if (parked != Parked::kQuiet) g_sheetConfirmed = false;
    context->currentFrame = previous;
  } else {
    ReleaseCallFrame(frame);
  }
  return result;
}

__attribute__((always_inline)) inline int EndCall(InterpContext* context, int status, bool sheetChecked,
                                                 PlainValue* number) {
  CallFrame* frame = context->currentFrame;
  return frame ? EndFrame<false>(context, frame, status, sheetChecked, number) : -1;
}

}  // namespace call_reuse
