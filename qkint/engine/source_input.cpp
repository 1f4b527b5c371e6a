/*
 * Reads a context's source byte by byte and can take the last byte back. A pushed-back line end
 * goes before both sources: the next fetch delivers it and marks it taken, and stepping back makes
 * it pending again.
 */
#include "engine/source_input.h"

#include <cstdio>

#include "engine/context.h"

namespace {

constexpr int8_t kLineEndPending = 1;
constexpr int8_t kLineEndTaken = 2;

}  // namespace

int FetchInputChar(InterpContext* context, const char** cursor) {
  if (context->lineEndPending == kLineEndPending) {
    context->lineEndPending = kLineEndTaken;
    return '\n';
  }
  // Clearing the mark here keeps LineEndWasPushedBack true for the latest byte only.
  context->lineEndPending = 0;
  if (*cursor) {
    auto c = static_cast<unsigned char>(**cursor);
    if (c) ++*cursor;
    return c;
  }
  return context->inputFile ? std::fgetc(context->inputFile) : EOF;
}

void StepBackInput(InterpContext* context, const char** cursor, int c) {
  if (context->lineEndPending == kLineEndTaken) {
    context->lineEndPending = kLineEndPending;
  } else if (c == EOF) {
    // nothing was taken
  } else if (*cursor) {
    // Fetching a NUL did not move the cursor, so giving it back must not either.
    if (c) --*cursor;
  } else if (context->inputFile) {
    std::ungetc(c, context->inputFile);
  }
}

void PushBackLineEnd(InterpContext* context) { context->lineEndPending = kLineEndPending; }

bool LineEndWasPushedBack(const InterpContext* context) { return context->lineEndPending == kLineEndTaken; }
