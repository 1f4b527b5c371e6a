// Bracket indexing and indexed assignment (their handlers are in
// opcode_handlers.h): single elements of columns read and changed by
// element number, and the drivers that do it once for every row of an index
// column. Elements are reached through the data system one call each; no
// block of the indexed column is held.
//
// Argument 1 is the top of the stack: c[i] has the column as argument 2 and
// the index as 1; c[i] = v the target as 3, the index as 2 and the value as 1.
#pragma once

#include <cmath>
#include <cstdint>

#include "builtins/element_drivers.h"
#include "qkdsys.h"

// The element number of a float index, rounded half away from zero; a
// missing, NaN or infinite index, or one beyond 32 bits, gives
// kNoElementNumber, which no column accepts.
inline constexpr int32_t kNoElementNumber = -1;
inline int32_t ElementNumberOf(float index) {
  double x = index;
  double rounded = x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return kNoElementNumber;
  return static_cast<int32_t>(rounded);
}

// The data system's answer for element n; -7 is reported as 162 at the
// current line with n in the column place, -20032 as 20046.
int GetCOLElement(const COL* column, int32_t n, float* value);
int SetCOLElement(COL* column, int32_t n, float value);
int UpdateCOLElement(COL* column, int32_t n, float value, float* result, DsFloatUpdate update);
// Reports what an element access answered, as the helpers above do.
void ReportElementAnswer(int answer, int32_t n);

// ---------------------------------------------------------------- drivers
// Each gives 1, or -1 after a message with nothing pushed.
// Argument 1, an index column, walked into a new column of its length and
// the result type; argument 2, the indexed column, is the state's second
// column. Two arguments removed.
int16_t GatherByIndexCOL(char resultType, ElementRoutine routine);
// Target (argument 3, for writing) into the state's target; the value column
// (argument 1) and the index column (argument 2), of one length, walked as
// source and second. Three removed; the target pushed with the letter.
int16_t ApplyIndexedKernelCOLCOL(char type, ElementRoutine routine);
// Target as above; the index column (argument 2) walked as the source with
// the value (argument 1) loaded by its letter. Three removed; the target
// pushed.
int16_t ApplyIndexedKernelCOLScalar(char type, char scalarType, ElementRoutine routine);
