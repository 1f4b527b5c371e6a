/*
 * Moves float columns block by block. Fills, sequences and row masks go through the shared
 * g_elementLoop state: the caller sets the source and running values, and the walk hands each
 * block to a small routine. The copies between columns and matrices lock blocks themselves and
 * pass a cursor, which the copy routine advances. A row mask starts as all ones and each column in
 * turn clears the rows that fail its test. Since every walk through the shared state overwrites
 * it, one must end before the next begins.
 */
#include "numerics/column_walks.h"

#include <cstring>

#include "numerics/num_frame.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

// The sign and mantissa bits are masked off, so infinities of both signs pass as well as every
// NaN.
bool AllExponentBits(float value) { return (UtlFloatBits(value) & 0x7F800000u) == 0x7F800000u; }

void FillBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k) *S.sourceBlock++ = S.floatValue;
}

void SequenceBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k) {
    *S.sourceBlock++ = static_cast<float>(S.sum);
    // The sum carries over between blocks, so start 1 and step 1 run on as 1, 2, 3 across a block
    // boundary.
    S.sum += S.step;
  }
}

}  // namespace

// The copy routines share one contract: write from *cursor on, move it past what was written and
// put the number of values in *written.
void CopyValuesNotMissing(const float* values, float** cursor, int32_t* written, int32_t n) {
  int32_t count = 0;
  for (int32_t k = 0; k < n; ++k)
    if (!UtlIsMissing(values[k])) (*cursor)[count++] = values[k];
  *cursor += count;
  *written = count;
}

void CopyValuesAll(const float* values, float** cursor, int32_t* written, int32_t n) {
  std::memcpy(*cursor, values, sizeof(float) * size_t(n));
  *cursor += n;
  *written = n;
}

void CopyValuesWhereMaskNonzero(const float* values, float** cursor, const float* mask, int32_t* written,
                                int32_t n) {
  int32_t count = 0;
  // A NaN in the mask fails both comparisons, so its row is left out just like a row with 0.
  for (int32_t k = 0; k < n; ++k)
    if (mask[k] < 0.0f || mask[k] > 0.0f) (*cursor)[count++] = values[k];
  *cursor += count;
  *written = count;
}

// Repeats the first value of the block, not of the column; values[0] is not read when n is 0.
void FillWithFirstValue(const float* values, float** cursor, const float*, int32_t* written, int32_t n) {
  for (int32_t k = 0; k < n; ++k) (*cursor)[k] = values[0];
  *cursor += n;
  *written = n;
}

// A result of -1 means that the break or the failed lock has already been reported, so callers
// test for a negative count.
int32_t CountValidInCOL(const COL* column) {
  int32_t count = 0;
  const int32_t blocks = DsGetBlockCount(column);
  for (int32_t i = 0; i < blocks; ++i) {
    if (UtlPollUserBreak()) {
      UtlReportMessage(kCodeUserBreak, "", kUtlNoPosition, kUtlNoPosition);
      return -1;
    }
    const auto* values = static_cast<const float*>(DsLockBlockForReading(column, i));
    if (!values) {
      DsUnlockBlock(column, i);
      UtlReportMessage(kCodeInternal, "", kUtlNoPosition, kUtlNoPosition);
      return -1;
    }
    const int32_t n = DsGetBlockLength(column, i);
    for (int32_t k = 0; k < n; ++k)
      if (!UtlIsMissing(values[k])) ++count;
    DsUnlockBlock(column, i);
  }
  return count;
}

FLOATMAT* COLToFLOATMATWith(const COL* column, int16_t* code, int countValid, PlainCopyRoutine routine) {
  // A column that is not a float column is refused before its cells are read.
  if (!column || column->type != 'F') {
    *code = kCodeNotFloat;
    return nullptr;
  }
  // Counting first gives the matrix exactly the rows that CopyValuesNotMissing fills. A routine
  // that keeps more than the valid values needs countValid 0, or it would write past the end.
  const int32_t n = countValid ? CountValidInCOL(column) : column->length;
  if (n < 0) return nullptr;
  FLOATMAT* matrix = NewFLOATMAT(n, 1);
  if (!matrix) {
    *code = kCodeMatrixMemory;
    return nullptr;
  }
  float* cursor = matrix->Values();
  const int32_t blocks = DsGetBlockCount(column);
  // The loop also stops on *code, so a code left from an earlier call would end it before the
  // first block.
  for (int32_t i = 0; i < blocks && !*code; ++i) {
    if (UtlPollUserBreak()) {
      *code = kCodeUserBreak;
      break;
    }
    const auto* values = static_cast<const float*>(DsLockBlockForReading(column, i));
    int32_t written = 0;
    if (values) routine(values, &cursor, &written, DsGetBlockLength(column, i));
    else *code = kCodeInternal;
    DsUnlockBlock(column, i);
  }
  if (*code) FreeFLOATMAT(&matrix);
  return matrix;
}

FLOATMAT* COLToFLOATMATNoMissing(const COL* column, int16_t* code) {
  return COLToFLOATMATWith(column, code, 1, CopyValuesNotMissing);
}

FLOATMAT* COLToFLOATMATUnder(const COL* column, const COL* mask, int32_t n, int16_t* code, int useN,
                             MaskCopyRoutine routine) {
  // One row per value of the column is enough for a routine that writes at most one value for each
  // one it reads.
  if (!useN) n = column->length;
  FLOATMAT* matrix = NewFLOATMAT(n, 1);
  if (!matrix) return nullptr;
  float* const end = matrix->Values() + n;
  float* cursor = matrix->Values();
  float* spare = nullptr;  // takes a block that might not fit in the rows left
  const int32_t blocks = DsGetBlockCount(column);
  for (int32_t i = 0; i < blocks && !*code; ++i) {
    if (UtlPollUserBreak()) {
      *code = kCodeUserBreak;
      break;
    }
    const int32_t length = DsGetBlockLength(column, i);
    const auto* maskValues = static_cast<const float*>(DsLockBlockForReading(mask, i));
    const auto* values = static_cast<const float*>(DsLockBlockForReading(column, i));
    int32_t written = 0;
    if (!maskValues || !values || DsGetBlockLength(mask, i) < length) {
      *code = kCodeInternal;
    } else if (end - cursor >= length) {
      routine(values, &cursor, maskValues, &written, length);
    } else if (!spare && !(spare = static_cast<float*>(UtlAlloc(sizeof(float) * uint32_t(length))))) {
      *code = kCodeNoMemory;
    } else {
      // The caller's n may be short of what the mask selects: never past it.
      float* into = spare;
      routine(values, &into, maskValues, &written, length);
      // With 3 rows left and a block of 5, 2 selected values are copied on, while 4 end the copy
      // with a code.
      if (written > end - cursor) {
        *code = kCodeInternal;
      } else {
        std::memcpy(cursor, spare, sizeof(float) * size_t(written));
        cursor += written;
      }
    }
    DsUnlockBlock(mask, i);
    DsUnlockBlock(column, i);
  }
  UtlFree(spare);
  if (*code) FreeFLOATMAT(&matrix);
  return matrix;
}

FLOATMAT* COLToFLOATMATByMask(const COL* column, const COL* mask, int32_t n, int16_t* code) {
  return COLToFLOATMATUnder(column, mask, n, code, 1, CopyValuesWhereMaskNonzero);
}

COL* FLOATMATToCOL(const FLOATMAT* matrix, int16_t* code) {
  // A null matrix counts as empty and gives a column of length 0.
  const int32_t n = matrix ? matrix->rows * matrix->cols : 0;
  COL* column = DsNewColumn(n, 'F');
  if (!column) {
    *code = kCodeNoMemory;
    return nullptr;
  }
  const float* from = matrix ? matrix->Values() : nullptr;
  const int32_t blocks = DsGetBlockCount(column);
  for (int32_t i = 0; i < blocks; ++i) {
    auto* values = static_cast<float*>(DsLockBlock(column, i));
    const int32_t length = DsGetBlockLength(column, i);
    if (values) {
      std::memcpy(values, from, sizeof(float) * size_t(length));
      from += length;
    } else {
      *code = kCodeInternal;
    }
    // The block is unlocked before the code is tested, so that a failed column is not freed while
    // locked.
    DsUnlockBlock(column, i);
    if (*code) {
      DsFreeColumn(&column);
      return nullptr;
    }
  }
  return column;
}

// Replaces the shared source, count and value, so it cannot be called from inside another walk.
void FillCOL(COL* column, float value) {
  S.floatValue = value;
  S.count = 0;
  S.source = column;
  ForEachBlockOfSourceCOL(FillBlock, true);
}

// Row k gets start + k * step, added up step by step; step 0 gives a constant column. Null means
// no memory or a walk cut short.
COL* NewSequenceCOL(int32_t n, float start, float step) {
  COL* column = DsNewColumn(n, 'F');
  if (!column) return nullptr;
  S.source = column;
  S.sum = start;
  S.step = step;
  // A walk cut short would leave values that are not the sequence's.
  if (!ForEachBlockOfSourceCOL(SequenceBlock, true)) {
    DsFreeColumn(&column);
    S.source = nullptr;
  }
  return column;
}

void MissingRowTest(void*) {
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock, ++S.maskBlock) {
    if (AllExponentBits(*S.sourceBlock)) *S.maskBlock = 0.0f;
    // Counting follows the clearing, so a row cleared here or by an earlier column is not counted.
    if (*S.maskBlock != 0.0f) ++S.count;
  }
}

void RangeRowTest(void* data) {
  const auto* bounds = static_cast<const RowTestData*>(data);
  const float low = bounds->low[bounds->k];
  const float high = bounds->high[bounds->k];
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock, ++S.maskBlock) {
    const float value = *S.sourceBlock;
    // A bound that is NaN compares false and leaves its side open.
    if (AllExponentBits(value) || low > value || high < value) *S.maskBlock = 0.0f;
    if (*S.maskBlock != 0.0f) ++S.count;
  }
}

void CountRowsOfTwoCOLs(COL* column, COL* mask, int32_t* count, BlockRoutineWithData test, const float* low,
                        const float* high, int32_t k) {
  // The count starts again for each column. Cleared rows stay cleared, so the count after the last
  // column is the number of rows that pass for all of them.
  S.count = 0;
  S.source = column;
  S.mask = mask;
  RowTestData data{low, high, k};
  ForEachBlockOfTwoCOLsWithData(test, &data);
  *count = S.count;
}

COL* BuildRowMaskOfCOLs(const ColumnList* list, int32_t* count, BlockRoutineWithData test, const float* low,
                        const float* high, int16_t* code) {
  int status = 0;
  const int32_t length = DsGetCommonLength(list, &status);
  *count = length;
  if (status < 0) {
    *code = static_cast<int16_t>(status);
    return nullptr;
  }
  if (status == 0) {
    *code = kCodeNoRows;
    return nullptr;
  }
  COL* mask = DsNewColumn(length, 'F');
  if (!mask) {
    *code = kCodeNoMemory;
    return nullptr;
  }
  // The tests clear rows and never set them, so the mask has to start at 1 throughout.
  FillCOL(mask, 1.0f);
  for (int32_t k = 0; k < list->count; ++k) {
    COL* column = list->columns[k];
    if (!column || column->type != 'F') {
      *code = kCodeNotFloat;
      DsFreeColumn(&mask);
      return nullptr;
    }
    CountRowsOfTwoCOLs(column, mask, count, test, low, high, k);
  }
  return mask;
}

COL* ValidRowMaskOfCOLs(const ColumnList* list, int32_t* count, int16_t* code) {
  return BuildRowMaskOfCOLs(list, count, MissingRowTest, nullptr, nullptr, code);
}
