/*
 * Holds the one interpreter context that is current for the whole process, with small accessors
 * around it. Installing a context also hands the utility library two position callbacks, which
 * read whichever context is current when they are called.
 */
#include "engine/context.h"
#include "engine/executor_steps.h"
#include "engine/strings.h"

InterpContext* g_currentContext = nullptr;

InterpContext* CurrentContext() { return g_currentContext; }

int GetCurrentLine() { return g_currentContext ? g_currentContext->line : kUtlNoPosition; }

int GetCurrentColumn() { return g_currentContext ? g_currentContext->column : kUtlNoPosition; }

// Returns the context it replaces, so that the caller can put it back; with null the callbacks
// give kUtlNoPosition.
InterpContext* SetCurrentContext(InterpContext* context) {
  InterpContext* previous = g_currentContext;
  g_currentContext = context;
  UtlSetLineProvider(GetCurrentLine);
  UtlSetColumnProvider(GetCurrentColumn);
  return previous;
}

void SetDefaultOptions() {
  if (g_currentContext) g_currentContext->lineNumbers = 1;
  SetExactNameCompares(false);
}

void SetContextDebugState(InterpContext* context, uint32_t state) {
  if (context) context->debugState = state;
}

uint32_t GetContextDebugState(const InterpContext* context) { return context ? context->debugState : 0; }

void SetMessagePrefix(InterpContext* context, std::string_view text) {
  context->messagePrefix.assign(text.substr(0, CutLength(text, kMessagePrefixSize - 1)));
}
