#include "engine/context.h"
#include "engine/strings.h"

namespace {

InterpContext* g_current = nullptr;

}  // namespace

InterpContext* CurrentContext() { return g_current; }

int GetCurrentLine() { return g_current ? g_current->line : kUtlNoPosition; }

int GetCurrentColumn() { return g_current ? g_current->column : kUtlNoPosition; }

InterpContext* SetCurrentContext(InterpContext* context) {
  InterpContext* previous = g_current;
  g_current = context;
  UtlSetLineProvider(GetCurrentLine);
  UtlSetColumnProvider(GetCurrentColumn);
  return previous;
}

void SetDefaultOptions() {
  if (g_current) g_current->lineNumbers = 1;
  SetExactNameCompares(false);
}

void SetContextDebugState(InterpContext* context, uint32_t state) {
  if (context) context->debugState = state;
}

uint32_t GetContextDebugState(const InterpContext* context) { return context ? context->debugState : 0; }

void SetMessagePrefix(InterpContext* context, std::string_view text) {
  context->messagePrefix.assign(text.substr(0, CutLength(text, kMessagePrefixSize - 1)));
}
