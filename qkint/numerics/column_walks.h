// The walks that fill columns and build row masks; the copies between
// columns and float matrices are declared in qknum.h. Error words are set
// only on failure; callers clear them first.
#pragma once

#include <cstdint>

#include "numerics/element_loop.h"
#include "qkdsys.h"
#include "qknum.h"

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
// As MissingRowTest, and a value outside low[k]..high[k] (both inclusive)
// clears the row's mask too.
void RangeRowTest(void* data);
void CountRowsOfTwoCOLs(COL* column, COL* mask, int32_t* count, BlockRoutineWithData test, const float* low,
                        const float* high, int32_t k);
// A mask column of the list's common length: 1 where every column passes the
// test, 0 elsewhere; *count the rows still 1. 199 no rows, 195 a column
// missing or not float, 20046, or the negative status of the length check.
COL* BuildRowMaskOfCOLs(const ColumnList* list, int32_t* count, BlockRoutineWithData test, const float* low,
                        const float* high, int16_t* code);
COL* ValidRowMaskOfCOLs(const ColumnList* list, int32_t* count, int16_t* code);
