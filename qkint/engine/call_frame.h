// A running unit's frame: instruction pointer, argument stack and result.
// Frames chain from the context's current frame back to the program's.
#pragma once

#include <cstdint>

#include "engine/variables.h"

struct CodeUnit;
struct CORE_TABLE;
struct InterpContext;
struct PlainValue;

struct CallFrame {
  const uint8_t* ip = nullptr;  // next code byte
  const uint8_t* codeStart = nullptr;
  const uint8_t* codeEnd = nullptr;
  CORE_TABLE* codeTable = nullptr;
  CodeUnit* unit = nullptr;
  uint16_t codeLength = 0;
  uint16_t codeWord = 0;    // the word being executed
  uint16_t jumpTarget = 0;  // operand of the last JZ
  uint8_t wordLoopFirst = 0;  // the word at ip is for the word-by-word executor, not the translated code
  uint8_t endsNested = 0;     // a call the translated code waits on: its end is left to that code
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
  // Parked once: what ParkCall asks of the frame itself held then, and a
  // taken spare keeps it (its stacks, flags and clone stay as parked).
  uint8_t spare = 0;
  // Taken for a clone reset from an unchanged function: the code fields
  // below still hold its code.
  uint8_t codeKept = 0;
  CodeUnit* function = nullptr;  // the user function a clone runs for; a reference held
  uint16_t functionDepth = 0;    // user-function calls nested up to this frame
};

// Unit free flags of a frame that runs a unit for a caller who keeps it
// (the nonlinear fits' model functions).
inline constexpr uint16_t kFunctionUnitFlags = 39;

// The current context's current frame and the unit it runs; null when none.
CallFrame* CurrentCallFrame();
CodeUnit* CurrentUnit();

// A new frame, or null. A frame without a unit has no stack or code (the
// context's first frame until a program is prepared). With bind the unit's
// scopes start at scope 0 with their sheets made, and every record it holds
// counts as declared.
CallFrame* NewCallFrame(CodeUnit* unit, CallFrame* previous, int ownsArgStack, uint16_t unitFreeFlags, int bind);
// A new frame above the context's current one, made current; 1, or -1.
int PushCallFrame(InterpContext* context, CodeUnit* unit, uint16_t unitFreeFlags, int ownsArgStack, int bind);
// A user-function call: a clone of the function gets the caller's arguments
// and runs in a new current frame. 1, or -1 reported; more than 10,000
// nested calls are refused with 75.
int PushFunctionFrame(InterpContext* context, CodeUnit* function);
// A frame for a call of the function from a call that ended (its clone
// made again from the function, nothing bound yet), taken off the
// function's spare calls; null when there is none to take.
CallFrame* TakeSpareCall(CodeUnit* function);
// Frees the function's spare calls.
void FreeSpareCalls(CodeUnit* function);
// The frame of a taken spare call above the caller's, its scopes begun as
// NewCallFrame begins them; 1, or 0 with the frame freed.
int ResumeSpareCall(CallFrame* frame, CallFrame* caller);
// Frees a taken spare call (a failed binding).
void FreeSpareCall(CallFrame** frame);

// Releases what the frame holds and the frames below it (freeing their
// records), however deep the chain.
void ReleaseCallFrame(CallFrame* frame);
// Releases the frame, frees its record and clears the pointer.
void FreeCallFrames(CallFrame** frame);

// Ends the current frame after its code ran (status is that of the last
// Exec): a function's result goes onto its caller's stack. 1 when the
// program's frame ended, 0 when the caller's frame is current again, -1 on
// failure (the frame is ended all the same).
int ReturnFromUnit(InterpContext* context, int status);
// The same, where sheetChecked says that the current data sheet was checked
// and found with nothing run since (leaving the call's last scope checked
// it): the check is not made again when releasing the call's temporaries
// can change no sheet.
// With number set, a typed number result (the caller knows there is one)
// goes there instead of onto the caller's stack.
int ReturnFromCall(InterpContext* context, int status, bool sheetChecked, PlainValue* number = nullptr);
// ReturnFromCall(context, 1, sheetChecked, number) with number set, for the
// direct calls on numbers.
int ReturnNumberFromCall(InterpContext* context, bool sheetChecked, PlainValue* number);
