// The interpreter library's entry points for the host and the sibling
// libraries: start-up and shut-down, interpreter contexts, reserved words.
#pragma once

#include <cstdint>

struct InterpContext;

// Use-counted: the first QKINTINIT opens the utility library and the data
// system and binds the DDE library; the last QKINTEXIT closes them.
void QKINTINIT();
void QKINTEXIT();

// Contexts: 0 or an error code. The trailing arguments are ignored; outside
// callers may pass their own.
int AllocInterpContext(InterpContext** context);  // zero, not yet initialised
int InitInterpContext(InterpContext* context, void* ignored = nullptr, int32_t unused = 0);
// Allocates and initialises; the pointer is null on failure.
int NewInterpContext(InterpContext** context, void* ignored = nullptr, int32_t unused = 0);
int ReleaseInterpContext(InterpContext* context, void* ignored = nullptr);
// Releases and frees; clears the pointer.
int DeleteInterpContext(InterpContext** context, void* ignored = nullptr);
void SetContextDebugState(InterpContext* context, uint32_t state);
uint32_t GetContextDebugState(const InterpContext* context);
// Frees the user-function and global scalar tables shared by all contexts.
void FreeInterpGlobals();

// Makes the context current (its line and column become the message
// position) and gives the previous one.
InterpContext* SetCurrentContext(InterpContext* context);

// 1 when the word is reserved in scripts (built-in function words included).
int ReservedWord(const char* name);
