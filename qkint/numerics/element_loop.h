// The walkers of the numerics over the element-loop state's columns, and
// their block routines.
#pragma once

#include <cstdint>

#include "engine/element_loop.h"
#include "qkdsys.h"

using BlockRoutine = ElementRoutine;
using BlockRoutineWithData = void (*)(void* data);

// Every block of the source column. A break reports 20273 (no position), a
// block that cannot be locked 75 (current line); either ends the walk and
// gives false.
bool ForEachBlockOfSourceCOL(BlockRoutine routine, bool forWriting = false);
// The source and the mask column together; they must be of one length (75).
// The mask is locked for writing.
void ForEachBlockOfTwoCOLs(BlockRoutine routine);
void ForEachBlockOfTwoCOLsWithData(BlockRoutineWithData routine, void* data);
// The source, second and mask columns, all read; unequal lengths report 157.
void ForEachBlockOfThreeCOLs(BlockRoutine routine);

// Block routines over the source block (the valid values: not the missing
// pattern): count and minimum, count and maximum, count and sum, count, sum
// and sum of squares, count.
void MinOfBlock();
void MaxOfBlock();
void SumOfBlock();
void SumAndSquaresOfBlock();
void CountOfBlock();

// The values of the mask column of the state that are not 0.0 (missing ones
// count); the source column and its block pointer are kept.
int32_t CountNonzeroOfMask();
