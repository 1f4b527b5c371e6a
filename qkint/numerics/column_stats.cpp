/*
 * The extremes run a block routine over the shared g_elementLoop state, so the column and start
 * value are put there before the walk. The median works on a copy without missing values, which it
 * sorts and frees.
 */
#include "numerics/column_stats.h"

#include "numerics/column_walks.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

float Extreme(COL* column, uint32_t startBits, BlockRoutine routine) {
  g_elementLoop.source = column;
  g_elementLoop.count = 0;
  g_elementLoop.floatValue = UtlFloatFromBits(startBits);
  ForEachBlockOfSourceCOL(routine);
  return g_elementLoop.floatValue;
}

}  // namespace

float GetCOLMin(COL* column) { return Extreme(column, kNoMinimumBits, MinOfBlock); }

float GetCOLMax(COL* column) { return Extreme(column, kNoMaximumBits, MaxOfBlock); }

float MedianOfCOL(const COL* column, int16_t* code) {
  FLOATMAT* values = COLToFLOATMATNoMissing(column, code);
  if (!values) return UtlMissingValue();
  const int32_t n = values->rows;
  float* v = values->Values();
  float median = UtlMissingValue();
  if (n == 1) {
    median = v[0];
  } else if (n >= 2) {
    HeapSortFloats(v, size_t(n));
    // With 4 sorted values this is the mean of v[1] and v[2], summed in double.
    median = n % 2 ? v[n / 2] : static_cast<float>(0.5 * (double(v[n / 2 - 1]) + v[n / 2]));
  }
  FreeFLOATMAT(&values);
  return median;
}
