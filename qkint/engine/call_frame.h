// A running unit's frame: instruction pointer, argument stack and result.
// Frames chain from the context's current frame back to the program's.
#pragma once

#include <cstdint>

#include "engine/variables.h"

struct CodeUnit;
struct CORE_TABLE;

struct CallFrame {
  const uint8_t* ip = nullptr;  // next code byte
  const uint8_t* codeStart = nullptr;
  const uint8_t* codeEnd = nullptr;
  CORE_TABLE* codeTable = nullptr;
  CodeUnit* unit = nullptr;
  uint16_t codeLength = 0;
  uint16_t codeWord = 0;    // the word being executed
  uint16_t jumpTarget = 0;  // operand of the last JZ
  VariableRecord result{};
  uint16_t resultCount = 0;
  uint16_t ownsArgStack = 0;
  CORE_TABLE* argStack = nullptr;  // 16-bit variable indexes
  uint16_t savedDeclaredCount = 0;
  CallFrame* previous = nullptr;
  uint16_t unitFreeFlags = 0;
  CORE_TABLE* callerScopeStack = nullptr;
  CORE_TABLE* callerSavedSheets = nullptr;
  uint16_t madeSavedSheets = 0;
  uint16_t madeScopeStack = 0;
};

// A new frame, or null. Only frames without a unit are made so far: the
// context's first frame, which gets its stack and code when a program is
// prepared.
CallFrame* NewCallFrame(CodeUnit* unit, CallFrame* previous, int ownsArgStack, uint16_t unitFreeFlags, int bind);
// Releases what the frame holds and the frames below it.
void ReleaseCallFrame(CallFrame* frame);
// Releases the frame, frees its record and clears the pointer.
void FreeCallFrames(CallFrame** frame);
