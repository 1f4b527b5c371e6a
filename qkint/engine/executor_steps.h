// The word loop's own steps, which the translated code also runs for the
// words it does not compute itself (internal to the executor).
#pragma once

#include <cstdint>

struct CallFrame;
struct CallSites;
struct CodeUnit;
struct InterpContext;

// One instruction (a code word below 1000) with its inline operands, read
// from frame->ip on; 1, or -1 when it failed.
int RunInstruction(InterpContext* context, CallFrame* frame, uint16_t word);
// A code word of 1000 or more at the offset, frame->ip just after it. *slow
// is set when the step may have changed the frames or the frame's position.
int RunSymbolWord(InterpContext* context, CallFrame* frame, CallSites* sites, uint16_t word, uint32_t offset,
                  bool* slow);
// GOTO_INSTRUCTION: the scopes above the target's left, frame->ip at the
// target; 1, or -1. With sheetKnown, a scope without sheets is left without
// checking the current sheet again while g_sheetConfirmed holds.
int RunGoto(InterpContext* context, CallFrame* frame, uint16_t target, int16_t scope, bool sheetKnown = false);
// Whether the last check of the current data sheet found it there (or none
// current), with nothing run since that could remove a sheet: the
// translated steps clear it around what they do not compute.
extern bool g_sheetConfirmed __attribute__((visibility("hidden")));
// Runs of the routines that translated steps do not compute themselves (the
// word loop's, a general return, a fallback that may make or remove sheets,
// temporaries released, a frame freed): a direct call during which it did
// not move ran nothing that could change a record's kind or letter in its
// caller's unit.
extern uint64_t g_routineRuns __attribute__((visibility("hidden")));
// What CurrentContext gives, read in place on the direct calls' path.
extern InterpContext* g_currentContext __attribute__((visibility("hidden")));
// ENTERING_SCOPE; 1, or -1.
int RunEnterScope(InterpContext* context, CodeUnit* unit, int16_t id);
// CLEAR_STACK.
void ClearFrameStack(CallFrame* frame);
// What ReleaseTemporaries does when every temporary is a plain number (it
// needs nothing released); false, with nothing done, otherwise.
bool ReleasePlainTemporaries(CodeUnit* unit);
// The float-division flag's place in a site's key.
inline uint64_t DivisionBitOf(int16_t floatDivision) { return floatDivision != 0 ? uint64_t{1} << 56 : 0; }
