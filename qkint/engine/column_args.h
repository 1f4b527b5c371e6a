// Column arguments of built-in calls and the block drivers that run an
// element routine over them through the element-loop state.
#pragma once

#include <cstdint>

#include "engine/element_loop.h"

struct COL;

// The column of argument n and its length (0 without a column); null when
// the variable holds none, and with reportMissing also for a column of
// length 0 (158 with the variable's text). For writing, a column that
// others share is first replaced by a private copy, which the sheet or the
// variable then holds. The handler owns no use of the column.
COL* GetCOLArg(uint32_t n, int32_t* length, bool forWriting, bool reportMissing);

// Scalar argument n into the element-loop state: f as the float value, l as
// the long value and its float, s as the string value (cut to 31 bytes).
void LoadScalarArgForLoop(char type, uint32_t n);

// Modes of ForEachBlockOfCOLArg.
inline constexpr int kWalkRead = 0;        // the routine leaves its result in the state
inline constexpr int kWalkCopyResult = 1;  // in place; a copy of the old column is the result
inline constexpr int kWalkInPlace = 2;     // in place; the walked column is the result
// Walks argument 1's column block by block, removes the argument and pushes
// the result the mode names with the letter. 1, or 0 when the column is
// missing (158) or a block cannot be locked (75, the argument stays).
int ForEachBlockOfCOLArg(char resultType, int mode, ElementRoutine routine);
// Walks argument 2's column with scalar argument 1 loaded by its letter,
// removes both and, with push, pushes the column with the letter. 1 or 0.
int ForEachBlockOfCOLArgWithScalar(char resultType, char scalarType, bool push, bool forWriting,
                                   ElementRoutine routine);
// Walks the source and second columns of the state together, block by
// block, both locked for writing; they must be of one length (157). The user
// break is polled before each block (20273). 1 or 0.
int ForEachBlockOfCOLPair(ElementRoutine routine);

// Appends text to the name in a text cell (32 bytes), which keeps at most 31
// bytes, cut on a character boundary.
void CatNAME31(char* name, const char* text);
