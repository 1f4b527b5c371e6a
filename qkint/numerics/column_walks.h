// Moving column data into and out of float matrices, and the walks that
// fill columns and build row masks. Error words are set only on failure;
// callers clear them first.
#pragma once

#include <cstdint>

#include "numerics/element_loop.h"
#include "qkdsys.h"
#include "qknum.h"

// Element routines copying one block into a matrix being filled: the block's
// values, the output cursor (advanced past what is written), the number
// written, and the block length; the mask family also gets the mask block.
using PlainCopyRoutine = void (*)(const float* values, float** cursor, int32_t* written, int32_t n);
using MaskCopyRoutine = void (*)(const float* values, float** cursor, const float* mask, int32_t* written,
                                 int32_t n);
void CopyValuesNotMissing(const float* values, float** cursor, int32_t* written, int32_t n);
void CopyValuesAll(const float* values, float** cursor, int32_t* written, int32_t n);
// Mask values that are 0.0 or unordered leave their rows out.
void CopyValuesWhereMaskNonzero(const float* values, float** cursor, const float* mask, int32_t* written,
                                int32_t n);
// The first value n times.
void FillWithFirstValue(const float* values, float** cursor, const float* mask, int32_t* written, int32_t n);

// The values that are not the missing pattern; -1 after reporting a break
// (20273) or a bad block (75).
int32_t CountValidInCOL(const COL* column);
// An n x 1 matrix of the column's values through the routine: n is the valid
// count when countValid is set, else the length. 195 not a float column, 327
// no memory, 75 a bad block, 20273 a break.
FLOATMAT* COLToFLOATMATWith(const COL* column, int16_t* code, int countValid, PlainCopyRoutine routine);
FLOATMAT* COLToFLOATMATNoMissing(const COL* column, int16_t* code);
// The same under a mask column; n is the column's length unless useN is set.
// A matrix that cannot be made gives null with the code untouched.
FLOATMAT* COLToFLOATMATUnder(const COL* column, const COL* mask, int32_t n, int16_t* code, int useN,
                             MaskCopyRoutine routine);
// The values of the rows whose mask is not 0; n is the number of such rows.
FLOATMAT* COLToFLOATMATByMask(const COL* column, const COL* mask, int32_t n, int16_t* code);
// A new float column of the matrix's values in storage order; 20046, 75.
COL* FLOATMATToCOL(const FLOATMAT* matrix, int16_t* code);

// Every value of the column becomes value.
void FillCOL(COL* column, float value);

// Row tests of the row masks, run per block with {low, high, k}.
struct RowTestData {
  const float* low;
  const float* high;
  int32_t k;
};
// A value whose exponent bits are all set (missing, any NaN, infinity)
// clears the row's mask; rows still set are counted.
void MissingRowTest(void* data);
void CountRowsOfTwoCOLs(COL* column, COL* mask, int32_t* count, BlockRoutineWithData test, const float* low,
                        const float* high, int32_t k);
// A mask column of the list's common length: 1 where every column passes the
// test, 0 elsewhere; *count the rows still 1. 199 no rows, 195 a column
// missing or not float, 20046, or the negative status of the length check.
COL* BuildRowMaskOfCOLs(const ColumnList* list, int32_t* count, BlockRoutineWithData test, const float* low,
                        const float* high, int16_t* code);
COL* ValidRowMaskOfCOLs(const ColumnList* list, int32_t* count, int16_t* code);
