/*
 * Compiles script texts and runs them, either at once in a context made for that run or as a
 * posted request that runs later in the current context. Both ways go through CompileString and
 * then RunCompiled, and the caller frees the program afterwards. A request owns its text copy and
 * a reference to its target; posting hands it from INTERPSTRING to RunInterpStringRequest, which
 * frees it. The current context, the position providers and the output target are shared state, so
 * whoever changes one puts the earlier value back.
 */
#include "engine/script_texts.h"

#include <cstring>
#include <exception>
#include <new>

#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/executor.h"
#include "engine/opcodes.h"
#include "engine/strings.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

// A compiled program run to its end. A text that compiled to no code is a
// run that does nothing.
int RunCompiled(InterpContext* context, CodeUnit* program) {
  if (!program) return -1;
  // 1 is the value that RunInterpStringRequest counts as success, so an empty text reports success
  // to its callback.
  if (!program->code || program->code->count == 0) return 1;
  if (PrepareProgram(context, program) != 0) return -1;
  return RunProgram(context);
}

// Also takes a half-built request, or null, from the failure paths of INTERPSTRING.
void FreeRequest(InterpStringRequest* request) {
  if (!request) return;
  UtlFree(request->text);
  if (request->target) request->target->ReleaseReference();
  UtlFree(request);
}

}  // namespace

// Gives 1 and a program that the caller must free, or 0. The earlier context and providers come
// back on both results, so a compile started from a running script leaves that script's state in
// place.
int CompileString(InterpContext* context, const char* text, CodeUnit** program) {
  *program = nullptr;
  if (!context) return 0;
  UtlPositionProvider previousLine = UtlSetLineProvider(GetCurrentLine);
  UtlPositionProvider previousColumn = UtlSetColumnProvider(GetCurrentColumn);
  InterpContext* saved = SetCurrentContext(context);
  int result = 0;
  // With a stop pending nothing is compiled, but the restores below still run.
  if (!IsRunStopped()) {
    context->column = context->tokenColumn = 0;
    context->line = context->compileStartLine = 1;
    context->messageText = nullptr;
    context->messagePrefix.clear();
    bool timed = context->debugState & kDebugCompileTime;
    double start = timed ? UtlGetTime() : 0.0;
    int compiled = CompileProgram(context, text, "", "v", kTypeAny, program);
    if (timed) {
      context->compileTime = UtlGetTime() - start;
      InterpPrintf("%s[Compile Time: %1.2f]\n", text ? text : "", context->compileTime);
    }
    // A stop raised during the compile voids the program even if the compiler returned 1.
    result = compiled == 1 && !IsRunStopped() ? 1 : 0;
    if (!result) FreeFunctionDesc(program);
  }
  SetCurrentContext(saved);
  UtlSetLineProvider(previousLine);
  UtlSetColumnProvider(previousColumn);
  return result;
}

int INTERPSTRINGSYNCHRONOUS(const char* text) {
  // A stop pending from the caller stays pending for it.
  if (!text || IsRunStopped()) return -1;
  // A new context resets the name compares for everyone; the caller's come back.
  bool exact = NameComparesAreExact();
  int result = -1;
  InterpContext* context = nullptr;
  if (NewInterpContext(&context) == 0) {
    // CompileString puts back whatever context it found, so the new one is made current out here
    // to stay so for the run.
    InterpContext* saved = SetCurrentContext(context);
    CodeUnit* program = nullptr;
    if (CompileString(context, text, &program)) result = RunCompiled(context, program);
    SetCurrentContext(saved);
    // The program goes first because freeing it needs the context.
    FreeProgram(context, &program);
    DeleteInterpContext(&context);
  }
  SetExactNameCompares(exact);
  // No stop was pending on entry, so this clears only one that this run raised.
  ResetRunStop();
  return result;
}

// "a\tb\r\n" becomes "a b\n". The copy never outgrows the text, which is why a buffer of its
// length plus 1 is enough.
void CopyScriptText(const char* text, char* buffer) {
  for (; *text; ++text) {
    if (*text == '\r') continue;
    *buffer++ = *text == '\t' ? ' ' : *text;
  }
  *buffer = '\0';
}

CQkObject* DefaultOutputTarget() {
  CQkObject* target = UtlGetOutputTarget();
  if (target) target->AddReference();
  return target;
}

int INTERPSTRING(const char* text, InterpStringCallback callback, void* data, CQkObject* target, intptr_t value) {
  if (!text) return 0;
  InterpStringRequest* request = nullptr;
  try {
    // Zero-filled, so that FreeRequest finds null in the fields not yet set.
    request = static_cast<InterpStringRequest*>(UtlAllocZeroed(sizeof(InterpStringRequest)));
    if (!request) throw std::bad_alloc();
    request->text = static_cast<char*>(UtlAlloc(static_cast<uint32_t>(std::strlen(text) + 1)));
    if (!request->text) {
      // Nothing is posted, so no callback follows.
      FreeRequest(request);
      return -1;
    }
    CopyScriptText(text, request->text);
    request->callback = callback;
    request->data = data;
    if (target) {
      target->AddReference();
      request->target = target;
    }
    UtlRef<CQkDeferredCall> call(UtlNewDeferredCall(1, 1));
    if (!call) throw std::bad_alloc();
    call->Post(RunInterpStringRequest, request, value);
    return 0;
  } catch (const std::exception& error) {
    UtlShowException(error, kUtlNoPosition, kUtlNoPosition);
    FreeRequest(request);
    return -1;
  }
}

int RunInterpStringRequest(void* argument, intptr_t) {
  auto* request = static_cast<InterpStringRequest*>(argument);
  int success = 1;
  UtlRef<CQkObject> earlier(UtlGetOutputTarget());
  // A request without a target takes the output target of the moment it runs, not of the moment it
  // was posted.
  if (!request->target) request->target = DefaultOutputTarget();
  UtlSetOutputTarget(request->target);
  // The current context, not a fresh one: globals and functions of earlier
  // runs are there.
  InterpContext* context = CurrentContext();
  CodeUnit* program = nullptr;
  if (request->text) {
    if (context && CompileString(context, request->text, &program)) {
      UtlFree(request->text);
      // Null keeps FreeRequest from freeing the text a second time.
      request->text = nullptr;
      success = RunCompiled(context, program) == 1 ? 1 : 0;
    } else {
      success = 0;
    }
  }
  // The callback comes before FreeRequest because its data is read from the request.
  if (request->callback) request->callback(request->data, static_cast<int16_t>(success));
  FreeRequest(request);
  UtlNotifyRunDone();
  UtlEndBusy();
  UtlSetOutputTarget(earlier.get());
  if (program) FreeProgram(context, &program);
  ResetRunStop();
  return success;
}
