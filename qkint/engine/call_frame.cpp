#include "engine/call_frame.h"

#include <new>

#include "engine/code_unit.h"
#include "engine/core_table.h"
#include "qkutl.h"

namespace {

int InitCallFrame(CallFrame* frame, CodeUnit* unit, CallFrame* previous, int ownsArgStack, uint16_t unitFreeFlags) {
  *frame = CallFrame();
  frame->ownsArgStack = ownsArgStack ? 1 : 0;
  frame->previous = previous;
  frame->unitFreeFlags = unitFreeFlags;
  if (!unit) return 1;
  // Frames that run a unit come with the executor; nothing was taken yet.
  UtlReportMessage(75, "no frame for a code unit");
  return 0;
}

}  // namespace

CallFrame* NewCallFrame(CodeUnit* unit, CallFrame* previous, int ownsArgStack, uint16_t unitFreeFlags, int) {
  void* memory = UtlAllocZeroed(sizeof(CallFrame));
  if (!memory) return nullptr;
  auto* frame = new (memory) CallFrame();
  if (InitCallFrame(frame, unit, previous, ownsArgStack, unitFreeFlags)) return frame;
  frame->~CallFrame();
  UtlFree(frame);
  return nullptr;
}

void ReleaseCallFrame(CallFrame* frame) {
  if (!frame) return;
  if (frame->ownsArgStack) FreeCORE_TABLE(&frame->argStack);
  frame->argStack = nullptr;
  frame->ownsArgStack = 0;
  if (CodeUnit* unit = frame->unit) {
    if (frame->madeScopeStack) FreeCORE_TABLE(&unit->scopeStack);
    if (frame->madeSavedSheets) FreeCORE_TABLE(&unit->savedSheets);
  }
  frame->madeScopeStack = frame->madeSavedSheets = 0;
  frame->unit = nullptr;
  FreeCallFrames(&frame->previous);
}

void FreeCallFrames(CallFrame** frame) {
  if (!frame || !*frame) return;
  ReleaseCallFrame(*frame);
  (*frame)->~CallFrame();
  UtlFree(*frame);
  *frame = nullptr;
}
