// The byte-code executor: runs the current frame's code word by word,
// carrying out the instructions and the scalar operators itself and handing
// every other opcode to its handler.
#pragma once

#include <cstdint>

struct CodeUnit;
struct InterpContext;
struct VariableRecord;

// The context must be current. 1 when the current frame's code ran to its
// end, -1 when the run stopped.
int Exec(InterpContext* context);
// Exec and return from units until the program's frame ends; 1 or -1.
int RunUntilDone(InterpContext* context);
// Runs the unit in a frame of its own above the current one; its result
// record and count are handed out when its code ran to the end. 1, or 0
// when ending the frame failed.
int RunFunctionUnit(CodeUnit* unit, int ignored, VariableRecord* result, uint16_t* resultCount);
// A code word of 1000 or more: 1 done, -1 failed.
int ExecuteInstruction(CodeUnit* unit, uint16_t codeWord);

// Empties the current frame's argument stack and releases its unit's temporaries.
void ClearArgStack();
// Releases every record beyond the declared count.
void ReleaseTemporaries(CodeUnit* unit);

// Scopes of the running unit.
int IsScopeOpen(const CodeUnit* unit, int16_t id);
int LeaveScope(CodeUnit* unit);
// The same, where the current sheet is known to be there (g_sheetConfirmed):
// a scope without sheets then needs no check of it.
int LeaveScope(CodeUnit* unit, bool sheetKnown);
// Makes a sheet the data system still knows current when the current one
// went: the newest saved one, else one the data system chooses. 1, or -1.
int EnsureCurrentDataSheet(CodeUnit* unit);

// The script output: formatted under the C locale, cut at 2047 characters.
// Gives the number of characters written.
int InterpPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
