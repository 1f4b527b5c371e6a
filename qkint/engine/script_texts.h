// Script texts run at once in a fresh context, or posted to run later in
// the current context (INTERPSTRINGSYNCHRONOUS and INTERPSTRING, qkint.h).
#pragma once

#include <cstdint>

#include "qkint.h"

class CQkObject;

struct InterpStringRequest {
  char* text;  // owned copy
  InterpStringCallback callback;
  void* data;
  CQkObject* target;  // a reference held; may be null
};

// Copies the text with every tab as a blank and without carriage returns;
// the buffer holds at least the text's length plus 1.
void CopyScriptText(const char* text, char* buffer);
// The target of a posted run that names none: the current output target
// with a reference added for the request.
CQkObject* DefaultOutputTarget();
// The posted call: compiles and runs the request's text in the current
// context, tells the callback and frees the request. The success it gives.
int RunInterpStringRequest(void* request, intptr_t value);
