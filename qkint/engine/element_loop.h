// The element-loop state: one set of library-wide fields through which the
// block drivers and walkers hand each data block to an element routine.
// Element routines take no arguments and keep their cursor here, so that
// their inner loops make no calls. One walk at a time: a routine must not
// start another walk, and no script code runs during one.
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
  // Text blocks are read through TextCells.
  float* sourceBlock;
  float* secondBlock;
  float* maskBlock;
  float* thirdBlock;
  float* resultBlock;
  float floatValue;  // scalar argument (a long converted), fill value, running minimum or maximum
  int32_t longValue;
  char stringValue[32];  // scalar text argument, cut to 31 bytes and NUL-padded
  int32_t arg1Length;    // lengths of the columns fetched for arguments 1 and 2
  int32_t arg2Length;
  int32_t count;      // the loop count
  double sum;         // sums; the sequence's running value
  double sumSquares;  // sums of squares
  double step;        // the sequence's step
  // The elementwise drivers and the bracket forms.
  COL* result;          // the new column a driver fills
  COL* target;          // the column a bracket form writes into
  int32_t arg3Length;   // length of the column fetched for argument 3
  float elementResult;  // the new value of the element an indexed update changed last
  char textBuffer[32];  // the text an indexed string update fills
  int16_t firstFlag;    // scratch words of the element routines
  int16_t secondFlag;
  // A sequence's repeat form: the start it goes back to, the values made of
  // the current period and the values a period (or a repeated value) holds.
  double sequenceStart;
  int32_t periodPosition;
  int32_t repeatLength;
};

extern ElementLoopState g_elementLoop;

using ElementRoutine = void (*)();

// The 32-byte cells of a text block.
inline char (*TextCells(float* block))[32] { return reinterpret_cast<char (*)[32]>(block); }

// Marks a walk as running for its lifetime; debug builds assert that no walk
// starts while another one runs.
class ElementWalk {
 public:
  ElementWalk();
  ~ElementWalk();
  ElementWalk(const ElementWalk&) = delete;
  ElementWalk& operator=(const ElementWalk&) = delete;
};
