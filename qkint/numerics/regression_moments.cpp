/*
 * Sums products and powers of float columns over the rows a mask selects, and builds from them the
 * moment matrices for regression and correlation. Each sum sets the columns it needs in the shared
 * loop state and then starts a walk that is handed one of the block functions. Since that state
 * and the file's accumulators are global, one walk must finish before the next is set up.
 */
#include "numerics/column_stats.h"
#include "numerics/column_walks.h"
#include "numerics/double_matrix.h"
#include "numerics/element_loop.h"
#include "numerics/num_frame.h"
#include "numerics/regression.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

ElementLoopState& S = g_elementLoop;

// Moment sums are kept in extended precision and stored as doubles, so that
// long columns of large values keep the digits their differences need.
using Sum = long double;

// The power sums of the polynomial builder's one pass.
struct PowerSums {
  int32_t order;
  Sum* powers;  // sum of x^e, e = 0 .. 2 order
  Sum* crossY;  // sum of x^i y, i = 0 .. order
  Sum yy;
};
// The three-column walk takes a block function without a data argument, so its accumulators are
// reached through globals. This one points at a local of the polynomial builder and is set only
// around its walk.
PowerSums* g_powerSums;
Sum g_crossProduct;

// data is two sums: the values, then their squares. The pointers advance in the loop header, so a
// row skipped by continue still moves source and mask together.
void SumAndSquaresUnderMaskBlock(void* data) {
  Sum* sums = static_cast<Sum*>(data);
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock, ++S.maskBlock) {
    if (*S.maskBlock == 0.0f) continue;
    const Sum v = *S.sourceBlock;
    sums[0] += v;
    sums[1] += v * v;
  }
}

void MinMaxUnderMaskBlock(void* data) {
  auto* extremes = static_cast<float*>(data);
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock, ++S.maskBlock) {
    if (*S.maskBlock == 0.0f) continue;
    float v = *S.sourceBlock;
    // Two separate tests, since the first counted value may have to become both minimum and
    // maximum.
    if (v < extremes[0]) extremes[0] = v;
    if (v > extremes[1]) extremes[1] = v;
  }
}

void CrossProductBlock() {
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock, ++S.secondBlock, ++S.maskBlock)
    if (*S.maskBlock != 0.0f) g_crossProduct += Sum(*S.sourceBlock) * *S.secondBlock;
}

// Source y, second x.
void PowerSumsBlock() {
  PowerSums& p = *g_powerSums;
  // Products of two powers up to the order reach twice the order: for order 2 the powers run to
  // x^4, while the sums with y stop at x^2.
  const int32_t top = 2 * p.order;
  for (int32_t k = 0; k < S.valuesInBlock; ++k, ++S.sourceBlock, ++S.secondBlock, ++S.maskBlock) {
    if (*S.maskBlock == 0.0f) continue;
    const Sum x = *S.secondBlock;
    const Sum y = *S.sourceBlock;
    Sum power = 1.0L;
    // The zeroth power adds 1 for each counted row, so powers[0] ends up as the row count.
    p.powers[0] += 1.0;
    p.crossY[0] += y;
    for (int32_t e = 1; e <= top; ++e) {
      power *= x;
      p.powers[e] += power;
      if (e <= p.order) p.crossY[e] += power * y;
    }
    p.yy += y * y;
  }
}

// Run before each column is used, so a user break stops a long build between walks; the break is
// tested first and wins over a column error.
int16_t CheckColumn(const COL* column) {
  if (UtlPollUserBreak()) return kCodeUserBreak;
  if (!column) return kCodeColumnMissing;
  if (column->type != 'F') return kCodeNotFloat;
  return 0;
}

}  // namespace

// Returns the sum of squares and passes the plain sum through *sum. For a null or non-float column
// the result is missing and *sum is left untouched.
double SumAndSumSqUnderMask(COL* column, COL* mask, double* sum, int16_t* code) {
  if (!column || column->type != 'F') {
    *code = kCodeNotFloat;
    return NumMissingDouble();
  }
  S.source = column;
  S.mask = mask;
  Sum sums[2] = {0.0L, 0.0L};
  ForEachBlockOfTwoCOLsWithData(SumAndSquaresUnderMaskBlock, sums);
  *sum = static_cast<double>(sums[0]);
  return static_cast<double>(sums[1]);
}

// Checks neither column; the matrix builder passes both through CheckColumn before calling.
double CrossProductUnderMask(COL* a, COL* b, COL* mask) {
  S.source = a;
  S.second = b;
  S.mask = mask;
  g_crossProduct = 0.0L;
  ForEachBlockOfThreeCOLs(CrossProductBlock);
  return static_cast<double>(g_crossProduct);
}

void MinMaxUnderMask(COL* column, COL* mask, float* min, float* max) {
  float extremes[2] = {UtlFloatFromBits(kNoMinimumBits), UtlFloatFromBits(kNoMaximumBits)};
  S.source = column;
  S.mask = mask;
  ForEachBlockOfTwoCOLsWithData(MinMaxUnderMaskBlock, extremes);
  *min = extremes[0];
  *max = extremes[1];
}

// Needs *code to be 0 on entry, because the loop and the final test both read it. Each pair is
// walked once: 3 columns take 3 walks for the diagonal and 3 for the cross products.
DoubleMatrix* BuildMomentMatrix(const ColumnList* list, COL* mask, int16_t* code) {
  const int32_t k = list->count;
  DoubleMatrix* m = NewDoubleMatrix(k + 1, k + 1);
  if (!m) return nullptr;
  // The mask must be in the loop state before the count, which takes no argument.
  S.mask = mask;
  m->At(0, 0) = CountNonzeroOfMask();
  for (int32_t i = 0; i < k && !*code; ++i) {
    COL* a = list->columns[i];
    if ((*code = CheckColumn(a))) break;
    double sum = 0.0;
    m->At(i + 1, i + 1) = SumAndSumSqUnderMask(a, mask, &sum, code);
    m->At(0, i + 1) = m->At(i + 1, 0) = sum;
    for (int32_t j = i + 1; j < k; ++j) {
      COL* b = list->columns[j];
      // This break leaves only the inner loop; the outer one then ends on its own test of *code.
      if ((*code = CheckColumn(b))) break;
      m->At(i + 1, j + 1) = m->At(j + 1, i + 1) = CrossProductUnderMask(a, b, mask);
    }
  }
  if (*code) FreeDoubleMatrix(&m);
  return m;
}

DoubleMatrix* BuildPolyMomentMatrix(COL* x, COL* y, COL* mask, int32_t order, int16_t* code) {
  if (!x || !y) {
    *code = kCodeColumnMissing;
    return nullptr;
  }
  if (x->type != 'F' || y->type != 'F') {
    *code = kCodeNotFloat;
    return nullptr;
  }
  if (UtlPollUserBreak()) {
    *code = kCodeUserBreak;
    return nullptr;
  }
  DoubleMatrix* m = NewDoubleMatrix(order + 2, order + 2);
  if (!m) return nullptr;
  // One block holds both sets of sums, 2 * order + 1 powers and then order + 1 products with y.
  // For order 2 that is 5 + 3 = 8, and crossY starts at index 5.
  auto* block = static_cast<Sum*>(NumAllocZeroed(size_t(3 * order + 2), sizeof(Sum)));
  if (!block) {
    FreeDoubleMatrix(&m);
    *code = kCodeNoMemory;
    return nullptr;
  }
  PowerSums sums{order, block, block + 2 * order + 1, 0.0L};
  g_powerSums = &sums;
  S.source = y;
  S.second = x;
  S.mask = mask;
  ForEachBlockOfThreeCOLs(PowerSumsBlock);
  g_powerSums = nullptr;
  for (int32_t i = 0; i <= order; ++i) {
    // The product of x^i and x^j is x^(i + j), so one power sum serves several elements: (0, 2),
    // (1, 1) and (2, 0) all take powers[2].
    for (int32_t j = 0; j <= order; ++j) m->At(i, j) = static_cast<double>(sums.powers[i + j]);
    m->At(i, order + 1) = m->At(order + 1, i) = static_cast<double>(sums.crossY[i]);
  }
  m->At(order + 1, order + 1) = static_cast<double>(sums.yy);
  m->At(0, 0) = static_cast<double>(sums.powers[0]);
  NumFree(&block);
  return m;
}

DoubleMatrix* CorrelationMatrixOfCOLs(const ColumnList* list, int16_t* code) {
  int32_t rows = 0;
  // One mask serves the whole list, so a row with a missing value in any column is left out of
  // every sum and all entries rest on the same rows.
  COL* mask = ValidRowMaskOfCOLs(list, &rows, code);
  if (!mask) return nullptr;
  DoubleMatrix* moments = BuildMomentMatrix(list, mask, code);
  // Released before the result is tested, so that both outcomes give the mask back.
  DsReleaseObject(&mask);
  if (!moments) return nullptr;
  DoubleMatrix* r = CorrelationFromMoments(moments, code);
  FreeDoubleMatrix(&moments);
  return r;
}

double CorrelationOfTwoCOLs(COL* a, COL* b, int16_t* code) {
  ColumnList* list = DsNewColumnList(2);
  // The chain stops at the first failure, so nothing is appended to a null list.
  if (!list || DsAppendToColumnList(list, a) || DsAppendToColumnList(list, b)) {
    DsFreeColumnList(&list);
    *code = kCodeNoMemory;
    return NumMissingDouble();
  }
  DoubleMatrix* r = CorrelationMatrixOfCOLs(list, code);
  DsFreeColumnList(&list);
  // The value is copied out before the matrix is freed; without a matrix the result is missing and
  // *code keeps what the build left there.
  double value = r ? r->At(1, 0) : NumMissingDouble();
  FreeDoubleMatrix(&r);
  return value;
}
