/*
 * Builds the matrix of sums of products for an analysis of variance with indicator-coded factors,
 * and derives factor sums of squares and F tail probabilities from the later results.
 * BuildAnovaMoments finds the levels of each factor, walks the columns block by block for counts
 * and sums, and places them symmetrically in the matrix. FactorSumsOfSquares expects an inverse
 * and coefficients in that same layout, with the constant in row 1 and the factors after it. The
 * walks pass their data through the global loop state and g_walk, so two of them must not overlap.
 */
#include "numerics/anova_moments.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/column_walks.h"
#include "numerics/distributions.h"
#include "numerics/double_matrix.h"
#include "numerics/element_loop.h"
#include "numerics/num_frame.h"
#include "numerics/regression.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

// What the level kernels need beside the loop state: source the factor,
// second the dependent or the second factor.
struct LevelWalk {
  double baseA;
  int32_t levelsA;
  double baseB;
  int32_t levelsB;
  int32_t* counts;
  long double* sums;
};
// The block kernels take no arguments, so this pointer carries their data. It points to a local of
// the function that starts the walk and is set only while the walk runs.
LevelWalk* g_walk;

// Levels count from the factor's minimum: with base 1 the values 1, 2 and 3 give 0, 1 and 2. Level
// 0 is the reference level and has no indicator column, so the kernels skip it.
int32_t LevelOf(float value, double base) { return static_cast<int32_t>(std::trunc(double(value) - base)); }

void LevelSumsBlock() {
  LevelWalk& w = *g_walk;
  // The three pointers advance in the loop header, so the skips by continue keep factor, second
  // column and mask in step.
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock, ++S.secondBlock, ++S.maskBlock) {
    // Tested before LevelOf, since a value outside the mask may lie too far from the base for an
    // int32_t.
    if (*S.maskBlock == 0.0f) continue;
    const int32_t d = LevelOf(*S.sourceBlock, w.baseA);
    if (d < 1 || d > w.levelsA) continue;
    ++w.counts[d - 1];
    w.sums[d - 1] += *S.secondBlock;
  }
}

void CellCountsBlock() {
  LevelWalk& w = *g_walk;
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock, ++S.secondBlock, ++S.maskBlock) {
    if (*S.maskBlock == 0.0f) continue;
    const int32_t da = LevelOf(*S.sourceBlock, w.baseA);
    const int32_t db = LevelOf(*S.secondBlock, w.baseB);
    // The cells lie row by row: with levelsB = 3, da = 2 and db = 1 give index 3.
    // PutSymmetricCountBlock reads them back as i * k + j, so the two must change together.
    if (da >= 1 && db >= 1 && da <= w.levelsA && db <= w.levelsB) ++w.counts[(da - 1) * w.levelsB + db - 1];
  }
}

bool Inside(const DoubleMatrix* m, int32_t r, int32_t c, int32_t n, int32_t k) {
  // The block at rows r.., columns c.., its transpose at rows c.., columns r..
  return r >= 1 && c >= 1 && n >= 0 && k >= 0 && r - 1 + n <= m->rows && c - 1 + k <= m->cols &&
         c - 1 + k <= m->rows && r - 1 + n <= m->cols;
}

int16_t CheckColumn(const COL* column) {
  if (!column) return kCodeColumnMissing;
  if (column->type != 'F') return kCodeNotFloat;
  return 0;
}

}  // namespace

// Rows and columns are given from 1, while At counts from 0. On success the code is left as it
// was, so it must be 0 beforehand for a caller that tests it.
void PutSymmetricBlock(DoubleMatrix* m, int32_t r, int32_t c, const DoubleMatrix* block, int16_t* code) {
  if (m->rows != m->cols) {
    *code = 211;
    return;
  }
  if (!Inside(m, r, c, block->rows, block->cols)) {
    *code = kCodeShapes;
    return;
  }
  for (int32_t i = 0; i < block->rows; ++i)
    for (int32_t j = 0; j < block->cols; ++j) m->At(r - 1 + i, c - 1 + j) = m->At(c - 1 + j, r - 1 + i) = block->At(i, j);
}

void PutSymmetricCountBlock(DoubleMatrix* m, int32_t r, int32_t c, const int32_t* counts, int32_t n, int32_t k,
                            int16_t* code) {
  if (m->rows != m->cols) {
    *code = 211;
    return;
  }
  if (!Inside(m, r, c, n, k)) {
    *code = kCodeShapes;
    return;
  }
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < k; ++j) m->At(r - 1 + i, c - 1 + j) = m->At(c - 1 + j, r - 1 + i) = counts[i * k + j];
}

// A row of data has one level per factor, so products of two different indicators of the same
// factor are zero and stay as the matrix was filled. An indicator's square equals itself, so the
// count serves the diagonal as well as the border with the constant.
void PutLevelCounts(DoubleMatrix* m, int32_t r, int32_t levels, const int32_t* counts, int16_t* code) {
  if (m->rows != m->cols || r < 1 || levels < 0 || r - 1 + levels > m->rows) {
    *code = kCodeShapes;
    return;
  }
  for (int32_t i = 0; i < levels; ++i) {
    const int32_t at = r - 1 + i;
    m->At(at, at) = m->At(at, 0) = m->At(0, at) = counts[i];
  }
}

// Counts and sums are added to what the arrays already hold, so the caller clears them first.
void LevelCountsAndSums(COL* factor, COL* mask, float base, COL* dependent, int32_t levels, int32_t* counts,
                        double* sums, int16_t* code) {
  if (!factor || factor->type != 'F') {
    *code = kCodeNotFloat;
    return;
  }
  // Summed in long double and rounded to double once per level at the end, which keeps rounding
  // errors from building up over long columns.
  std::vector<long double> wide(size_t(levels), 0.0L);
  LevelWalk walk{base, levels, 0.0, 0, counts, wide.data()};
  g_walk = &walk;
  S.source = factor;
  S.second = dependent;
  S.mask = mask;
  ForEachBlockOfThreeCOLs(LevelSumsBlock);
  g_walk = nullptr;
  for (int32_t i = 0; i < levels; ++i) sums[i] += static_cast<double>(wide[size_t(i)]);
}

void CellCounts(COL* a, float baseA, int32_t levelsA, COL* b, float baseB, int32_t levelsB, COL* mask,
                int32_t* counts) {
  LevelWalk walk{baseA, levelsA, baseB, levelsB, counts, nullptr};
  g_walk = &walk;
  S.source = a;
  S.second = b;
  S.mask = mask;
  ForEachBlockOfThreeCOLs(CellCountsBlock);
  g_walk = nullptr;
}

// The last column of the list is the dependent, the ones before it are factors. For factors with 2
// and 1 indicators the matrix is 5 by 5: row 1 the constant, rows 2 and 3 the first factor, row 4
// the second, row 5 the dependent. The levels array receives one number per factor, and the caller
// owns the matrix.
DoubleMatrix* BuildAnovaMoments(const ColumnList* list, COL* mask, double* levels, int16_t* code) {
  if (UtlPollUserBreak()) {
    *code = kCodeUserBreak;
    return nullptr;
  }
  const int32_t k = list->count - 1;
  COL* dependent = list->columns[k];
  // Also sets the code to 0 for a good column, which the later tests of the code rely on.
  if ((*code = CheckColumn(dependent))) return nullptr;
  std::vector<float> bases(size_t(std::max(k, 0)));
  std::vector<int32_t> counts;
  // The spans are added as doubles: a span of 1e30 has no integer part that
  // an integer holds.
  double indicators = 0.0;
  for (int32_t j = 0; j < k; ++j) {
    COL* factor = list->columns[j];
    if ((*code = CheckColumn(factor))) return nullptr;
    float low = 0.0f, high = 0.0f;
    MinMaxUnderMask(factor, mask, &low, &high);
    const double span = double(high) - double(low);
    // Written as a negation so that a NaN span is refused too.
    if (!(span > 0.0)) {
      *code = kCodeNoSpread;
      return nullptr;
    }
    bases[size_t(j)] = low;
    levels[j] = std::trunc(span);
    indicators += levels[j];
  }
  // Must come before the conversions to int32_t below, which are defined only for values an
  // int32_t can hold.
  if (indicators > kMaxIndicators) {
    *code = 214;
    return nullptr;
  }
  int32_t widest = 0;
  for (int32_t j = 0; j < k; ++j) widest = std::max(widest, static_cast<int32_t>(levels[j]));
  const int32_t n = static_cast<int32_t>(indicators) + 2;
  DoubleMatrix* m = FilledDoubleMatrix(n, n, 0.0);
  if (!m) return nullptr;
  try {
    // One buffer serves each factor and each pair, since no pair needs more than widest times
    // widest cells: 2 and 4 levels take 8 of 16.
    counts.resize(size_t(widest) * size_t(widest));
  } catch (const std::bad_alloc&) {
    *code = kCodeNoMemory;
    FreeDoubleMatrix(&m);
    return nullptr;
  }
  S.mask = mask;
  // Row 1 is the constant, so its product with itself is the number of rows used.
  m->At(0, 0) = CountNonzeroOfMask();
  if (UtlPollUserBreak()) *code = kCodeUserBreak;
  double sumY = 0.0;
  if (!*code) m->At(n - 1, n - 1) = SumAndSumSqUnderMask(dependent, mask, &sumY, code);
  m->At(n - 1, 0) = m->At(0, n - 1) = sumY;
  // Counts from 1 and starts after the constant's row; it moves on by each factor's number of
  // indicators.
  int32_t position = 2;
  for (int32_t j = 0; j < k && !*code; ++j) {
    if (UtlPollUserBreak()) {
      *code = kCodeUserBreak;
      break;
    }
    const int32_t lj = static_cast<int32_t>(levels[j]);
    DoubleMatrix* sums = FilledDoubleMatrix(lj, 1, 0.0);
    if (!sums) {
      *code = kCodeNoMemory;
      break;
    }
    // The whole buffer is cleared before each walk because the kernels add to it.
    std::fill(counts.begin(), counts.end(), 0);
    LevelCountsAndSums(list->columns[j], mask, bases[size_t(j)], dependent, lj, counts.data(), sums->data, code);
    if (!*code) PutLevelCounts(m, position, lj, counts.data(), code);
    if (!*code) PutSymmetricBlock(m, position, n, sums, code);
    FreeDoubleMatrix(&sums);
    int32_t other = position + lj;
    // Later factors are enough, as each block is stored together with its transpose.
    for (int32_t q = j + 1; q < k && !*code; ++q) {
      const int32_t lq = static_cast<int32_t>(levels[q]);
      std::fill(counts.begin(), counts.end(), 0);
      CellCounts(list->columns[j], bases[size_t(j)], lj, list->columns[q], bases[size_t(q)], lq, mask, counts.data());
      PutSymmetricCountBlock(m, position, other, counts.data(), lj, lq, code);
      other += lq;
    }
    position += lj;
  }
  if (*code) FreeDoubleMatrix(&m);
  return m;
}

// Each factor's sum of squares is b' times the inverse of its block of the inverse matrix times b,
// the part the factor explains beyond the others. With one indicator, b = 3 and a block of 0.5,
// that is 3 * 2 * 3 = 18. The code must be 0 on entry, as any other value ends the loop with a
// null result.
DoubleMatrix* FactorSumsOfSquares(const DoubleMatrix* inverse, const DoubleMatrix* coefficients, int32_t k,
                                  const double* levels, double sse, int16_t* code) {
  DoubleMatrix* ss = NewDoubleMatrix(k + 1, 1);
  if (!ss) return nullptr;
  int32_t first = 2;
  for (int32_t i = 0; i < k; ++i) {
    if (UtlPollUserBreak()) {
      *code = kCodeUserBreak;
      break;
    }
    // Both ends are inclusive and count from 1: two indicators take 2 to 3, and the next factor
    // starts at 4.
    const int32_t last = first + static_cast<int32_t>(levels[i]) - 1;
    DoubleMatrix* b = SubDoubleMatrix(coefficients, first, last, 1, 1, code);
    DoubleMatrix* block = b ? SubDoubleMatrix(inverse, first, last, first, last, code) : nullptr;
    double determinant = 0.0;
    int16_t inverted = 0;
    DoubleMatrix* blockInverse = block ? InvertDoubleMatrix(block, &determinant, &inverted) : nullptr;
    if (inverted) *code = inverted;
    if (blockInverse && !*code) ss->data[i] = QuadraticForm(b, blockInverse, code);
    // A step that gave no matrix and left no code is reported as lack of memory.
    if (!blockInverse && !*code) *code = kCodeNoMemory;
    for (DoubleMatrix** temporary : {&b, &block, &blockInverse}) FreeDoubleMatrix(temporary);
    if (*code) break;
    first = last + 1;
  }
  if (*code) {
    FreeDoubleMatrix(&ss);
    return nullptr;
  }
  // The error sum of squares follows the k factors in the last row.
  ss->data[k] = sse;
  return ss;
}

DoubleMatrix* FTailDoubleMatrix(const DoubleMatrix* f, const DoubleMatrix* df, double denominatorDf, int16_t* code) {
  const int32_t n = int32_t(f->rows) * f->cols;
  // Both matrices are read by running index, so df needs at least as many elements as f but not
  // the same shape.
  if (int32_t(df->rows) * df->cols < n) {
    *code = kCodeShapes;
    return nullptr;
  }
  DoubleMatrix* tails = NewDoubleMatrix(f->rows, f->cols);
  if (!tails) return nullptr;
  for (int32_t i = 0; i < n; ++i)
    tails->data[i] = FUpperTail(f->data[i], static_cast<int32_t>(df->data[i]), static_cast<int32_t>(denominatorDf));
  return tails;
}
