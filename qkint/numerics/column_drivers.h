// What the statistics handlers share: the drivers that apply a scalar
// routine to column arguments of the current built-in call, and the store
// of a new column into the column variable of an argument.
#pragma once

#include <cstdint>

#include "engine/element_loop.h"

struct COL;

using FloatElementFn = float (*)(float);

// A new column of argument 1's length and the letter: missing where the
// argument is missing, else fn of the value. The argument is removed and the
// column pushed: 1. -1 after 158 (the argument stays), 195 (not a float
// column), 20046 or 75.
int16_t ApplyDistFnToCOLArg(char resultType, FloatElementFn fn);
// Arguments 1, 2 and 3 of one length walked block by block with the result:
// their blocks as the source, second and third blocks of the element-loop
// state, the result's as its result block, once per block. The three are
// removed and the result pushed: 1. -1 after 158, 195, 157 (lengths
// differ), 20046 or 75; nothing is removed then.
int16_t ApplyFnToThreeCOLArgs(char resultType, ElementRoutine routine);

// Makes column the one that the column variable with the index in the
// running unit names: the sheet (or the object record) takes its own use
// and drops its use of the column it held; the caller keeps its use. 0, or
// the data system's status, which is also written to *code.
int StoreCOLInArg(COL* column, uint16_t index, int16_t* code);
