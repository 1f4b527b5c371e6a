// The element-loop state: one set of library-wide fields through which the
// block walkers hand each data block to a block routine. One walk at a time:
// a routine must not start another walk.
#pragma once

#include <cstdint>

#include "qkdsys.h"

struct ElementLoopState {
  COL* source;  // the column walked
  COL* second;  // the second column of a pair walk
  COL* mask;    // the mask column of the two-column walkers
  int32_t blockCount;
  int32_t valuesInBlock;
  // First values of the current blocks; routines advance them themselves.
  float* sourceBlock;
  float* secondBlock;
  float* maskBlock;
  float* thirdBlock;
  float* resultBlock;
  float floatValue;  // scalar argument, fill value, running minimum or maximum
  int32_t longValue;
  char stringValue[32];
  int32_t arg1Length;
  int32_t arg2Length;
  int32_t count;      // the loop count
  double sum;         // sums; the sequence's running value
  double sumSquares;  // sums of squares
  double step;        // the sequence's step
};

extern ElementLoopState g_elementLoop;

using BlockRoutine = void (*)();
using BlockRoutineWithData = void (*)(void* data);

// Every block of the source column. A break reports 20273 (no position), a
// block that cannot be locked 75 (current line); either ends the walk.
void ForEachBlockOfSourceCOL(BlockRoutine routine, bool forWriting = false);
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
