// The interpreter library's entry points for the host and the sibling
// libraries: start-up and shut-down, interpreter contexts, reserved words.
// The numbers in comments are the original export ordinals.
#pragma once

#include <cstdint>

struct InterpContext;

// Use-counted: the first QKINTINIT opens the utility library and the data
// system and binds the DDE library; the last QKINTEXIT closes them.
void QKINTINIT();  // ordinal 2
void QKINTEXIT();  // ordinal 3

// Contexts: 0 or an error code. The trailing arguments are ignored; outside
// callers may pass their own.
int AllocInterpContext(InterpContext** context);  // 57; zero, not yet initialised
int InitInterpContext(InterpContext* context, void* ignored = nullptr, int32_t unused = 0);  // 6
// Allocates and initialises; the pointer is null on failure.
int NewInterpContext(InterpContext** context, void* ignored = nullptr, int32_t unused = 0);  // 56
int ReleaseInterpContext(InterpContext* context, void* ignored = nullptr);  // 58
// Releases and frees; clears the pointer.
int DeleteInterpContext(InterpContext** context, void* ignored = nullptr);  // 59
void SetContextDebugState(InterpContext* context, uint32_t state);  // 60
uint32_t GetContextDebugState(const InterpContext* context);  // 61
// Frees the user-function and global scalar tables shared by all contexts.
void FreeInterpGlobals();  // 68

// Makes the context current (its line and column become the message
// position) and gives the previous one.
InterpContext* SetCurrentContext(InterpContext* context);  // 91

// 1 when the word is reserved in scripts (built-in function words included).
int ReservedWord(const char* name);  // 25
