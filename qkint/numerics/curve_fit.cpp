/*
 * Fits the last column of a list to the others, or to powers of the first, and gathers the results
 * in one record. FitRegression drives the work: logarithms, row mask, moment matrix and solving
 * come first, then predictions, residuals, R-squared and confidence bounds. The steps share the
 * record, so their order matters: residuals and bounds need predictions, and with a logged
 * dependent the constant must be on the log scale whenever predictions are made. Columns that the
 * fit makes for the list are also held in madeColumns, so freeing the record releases them and not
 * the caller's.
 */
#include "numerics/curve_fit.h"

#include <cmath>
#include <cstring>

#include "numerics/column_stats.h"
#include "numerics/column_walks.h"
#include "numerics/distributions.h"
#include "numerics/double_matrix.h"
#include "numerics/num_frame.h"
#include "numerics/regression.h"
#include "numerics/sequence_completion.h"
#include "qkutl.h"

namespace {

constexpr int kMaxWalked = 96;  // 89 regressors at most, the mask and the result

// Locks block i of every column together and calls fn(blocks, n); the
// columns must be of one length. 75 for a length that differs or a block
// that cannot be locked.
template <class Fn>
int16_t WalkColumns(COL* const* columns, const bool* writable, int count, Fn fn) {
  // The block pointers below sit in an array of fixed size, so more columns than it holds are
  // refused.
  if (count > kMaxWalked) return kCodeInternal;
  // Equal lengths are taken to mean equal blocks, since only the first column's block count and
  // block lengths are read.
  for (int c = 1; c < count; ++c)
    if (columns[c]->length != columns[0]->length) return kCodeInternal;
  float* blocks[kMaxWalked];
  const int32_t blockCount = DsGetBlockCount(columns[0]);
  for (int32_t i = 0; i < blockCount; ++i) {
    bool locked = true;
    for (int c = 0; c < count; ++c) {
      blocks[c] = writable[c] ? static_cast<float*>(DsLockBlock(columns[c], i))
                              : const_cast<float*>(static_cast<const float*>(DsLockBlockForReading(columns[c], i)));
      // Locking goes on after a failure, so that the unlocking below can treat all the columns
      // alike.
      locked = locked && blocks[c];
    }
    if (locked) fn(blocks, DsGetBlockLength(columns[0], i));
    for (int c = 0; c < count; ++c) DsUnlockBlock(columns[c], i);
    // Earlier blocks keep what fn wrote, so after a nonzero return a written column may be partly
    // changed and should be given up.
    if (!locked) return kCodeInternal;
  }
  return 0;
}

template <class Fn>
int16_t Walk2(COL* written, COL* read, Fn fn) {
  COL* columns[] = {written, read};
  const bool writable[] = {true, false};
  return WalkColumns(columns, writable, 2, fn);
}

template <class Fn>
int16_t Walk3(COL* written, COL* read1, COL* read2, Fn fn) {
  COL* columns[] = {written, read1, read2};
  const bool writable[] = {true, false, false};
  return WalkColumns(columns, writable, 3, fn);
}

bool Counted(float maskValue) { return maskValue != 0.0f; }

int32_t Entries(const ColumnList* list) { return list ? list->count : 0; }

// Holds one more use of a column for a second holder.
COL* AddUse(COL* column) {
  ++column->useCount;
  return column;
}

// An empty slot is passed over, so fields that were never filled can be handed in.
void Release(COL** column) {
  if (*column) DsReleaseObject(column);
}

// Gives a made column up again: out of the record's list and released.
void ReleaseMade(ColumnList* made, COL* column) {
  for (int32_t i = 0; i < made->count; ++i) {
    if (made->columns[i] != column) continue;
    // Closes the gap and keeps the order: taking index 1 out of 4 entries moves 2 of them down.
    // The entry leaves the list before its release, so freeing the record cannot release it again.
    std::memmove(made->columns + i, made->columns + i + 1, sizeof(COL*) * size_t(made->count - i - 1));
    --made->count;
    DsReleaseObject(&column);
    return;
  }
}

// Takes over the caller's use of the column in both cases: the list holds it, or it is released
// here. The caller must not release it after a failure.
int16_t Remember(ColumnList* made, COL* column) {
  if (DsAppendToColumnList(made, column) == 0) return 0;
  DsReleaseObject(&column);
  return kCodeNoMemory;
}

// log10 for type 2, ln otherwise, in place; missing values stay missing.
int16_t LogInPlace(COL* column, int16_t curveType) {
  const bool decimal = curveType == 2;
  // The column fills both places because Walk2 wants two; the routine touches only the written
  // one. Callers have already checked that the smallest value is above 0.
  return Walk2(column, column, [decimal](float* const* b, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      float v = b[0][k];
      if (!UtlIsMissing(v)) b[0][k] = NumStoreFloat(decimal ? std::log10(double(v)) : std::log(double(v)));
    }
  });
}

double Coefficient(const RegressionResult* fit, int i) { return fit->coefficients->data[i]; }

// Missing outside the mask; exp of the value where the dependent was
// replaced by its logarithm.
int16_t FinishPredicted(RegressionResult* fit, COL* predicted) {
  const bool exponential = fit->dependentTransformed;
  return Walk2(predicted, fit->predictionMask, [exponential](float* const* b, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      if (!Counted(b[1][k])) b[0][k] = UtlMissingValue();
      else if (exponential) b[0][k] = NumStoreFloat(std::exp(double(b[0][k])));
    }
  });
}

void PredictLinear(RegressionResult* fit, int16_t* code) {
  const ColumnList* list = fit->columns;
  // Index of the first slope: coefficient 0 is the constant term when there is one.
  const int first = fit->hasConstant ? 1 : 0;
  // The list includes the dependent. Two regressors and a dependent make 3 entries, which match 3
  // coefficients with a constant and, less 1, the 2 without.
  if (Entries(list) - (fit->hasConstant ? 0 : 1) != fit->coefficients->rows) {
    *code = kCodeInternal;
    return;
  }
  const float start = fit->hasConstant ? static_cast<float>(Coefficient(fit, 0)) : 0.0f;
  // Each row starts at the constant term (step 0), and the loop adds one regressor's share per
  // walk.
  COL* predicted = NewSequenceCOL(fit->predictionMask->length, start, 0.0f);
  if (!predicted) {
    *code = kCodeNoMemory;
    return;
  }
  // The bound j + 1 leaves out the last entry, the dependent.
  for (int32_t j = 0; j + 1 < Entries(list) && !*code; ++j) {
    COL* x = list->columns[j];
    if (!x) {
      *code = kCodeColumnMissing;
      break;
    }
    const float b = static_cast<float>(Coefficient(fit, first + j));
    *code = Walk3(predicted, x, fit->predictionMask, [b](float* const* v, int32_t n) {
      // Rows outside the mask are not summed, as their regressors may be missing; FinishPredicted
      // marks them missing afterwards.
      for (int32_t k = 0; k < n; ++k)
        if (Counted(v[2][k])) v[0][k] = static_cast<float>(double(v[0][k]) + double(v[1][k]) * b);
    });
  }
  if (!*code) *code = FinishPredicted(fit, predicted);
  // The record takes the pointer in either case, so this counts on DsReleaseObject clearing it.
  if (*code) DsReleaseObject(&predicted);
  fit->predicted = predicted;
}

void PredictPolynomial(RegressionResult* fit, int16_t* code) {
  const int order = fit->order;
  const int first = fit->hasConstant ? 1 : 0;
  COL* x = fit->columns->columns[0];
  if (fit->coefficients->rows != order + first) {
    *code = kCodeInternal;
    return;
  }
  if (!x) {
    *code = kCodeColumnMissing;
    return;
  }
  COL* predicted = DsNewColumn(fit->predictionMask->length, 'F');
  if (!predicted) {
    *code = kCodeNoMemory;
    return;
  }
  // b[j] for power j; b[0] is 0 without a constant term.
  const double* c = fit->coefficients->data;
  auto b = [c, first](int j) { return j == 0 ? (first ? c[0] : 0.0) : c[j - 1 + first]; };
  *code = Walk3(predicted, x, fit->predictionMask, [&](float* const* v, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      if (!Counted(v[2][k])) continue;
      const double xv = v[1][k];
      // Horner's scheme from the highest power down. For b = 1, 2, 3 and x = 2, acc goes from 6 to
      // (2 + 6) * 2 = 16, and with b(0) the value is 17, the same as 1 + 4 + 12.
      double acc = xv * b(order);
      for (int j = order - 1; j >= 1; --j) acc = (b(j) + acc) * xv;
      v[0][k] = static_cast<float>(b(0) + acc);
    }
  });
  if (!*code) *code = FinishPredicted(fit, predicted);
  if (*code) DsReleaseObject(&predicted);
  fit->predicted = predicted;
}

// sqrt(1 + x0' inverseXtX x0) on the prediction rows, x0 made per row from
// the values of the walked columns (all but the last two: mask and factor).
template <class MakeX0>
COL* PredictionFactor(RegressionResult* fit, COL* const* regressors, int regressorCount, MakeX0 makeX0,
                      int16_t* code) {
  COL* factor = DsNewColumn(fit->predictionMask->length, 'F');
  DoubleMatrix* x0 = factor ? NewDoubleMatrix(fit->inverseXtX->rows, 1) : nullptr;
  if (!x0) {
    if (factor) DsReleaseObject(&factor);
    *code = kCodeNoMemory;
    return nullptr;
  }
  COL* columns[kMaxWalked];
  bool writable[kMaxWalked] = {};
  for (int c = 0; c < regressorCount; ++c) columns[c] = regressors[c];
  // The walked columns are the regressors, then the mask, then the factor, which alone is locked
  // for writing.
  columns[regressorCount] = fit->predictionMask;
  columns[regressorCount + 1] = factor;
  writable[regressorCount + 1] = true;
  const DoubleMatrix* inverse = fit->inverseXtX;
  *code = WalkColumns(columns, writable, regressorCount + 2, [&](float* const* b, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      if (!Counted(b[regressorCount][k])) {
        b[regressorCount + 1][k] = UtlMissingValue();
        continue;
      }
      // x0 is reused from row to row, so makeX0 has to fill every element, in the order of the
      // coefficients.
      makeX0(x0->data, b, k);
      int16_t shape = 0;
      // The added 1 is the scatter of a single new observation, so the bounds are those of a
      // prediction and not of the fitted mean. A quadratic form of 0.21 gives 1.1.
      b[regressorCount + 1][k] = NumStoreFloat(std::sqrt(QuadraticForm(x0, inverse, &shape) + 1.0));
    }
  });
  FreeDoubleMatrix(&x0);
  if (*code) DsReleaseObject(&factor);
  return factor;
}

// Moves the solver's results into the fit's own record.
void TakeSolution(RegressionResult* solved, RegressionResult* fit) {
  fit->hasConstant = solved->hasConstant;
  fit->coefficients = solved->coefficients;
  fit->stdErrors = solved->stdErrors;
  fit->tValues = solved->tValues;
  fit->pValues = solved->pValues;
  fit->inverseXtX = solved->inverseXtX;
  std::memcpy(fit->summary, solved->summary, sizeof fit->summary);
  std::memcpy(fit->summaryWide, solved->summaryWide, sizeof fit->summaryWide);
  UtlFree(solved);
}

// R-squared as the squared correlation of the caller's dependent and the
// predictions, for fits whose own R-squared is not about the data's mean.
void RecomputeRSquared(RegressionResult* fit) {
  int16_t failed = 0;
  double r = CorrelationOfTwoCOLs(fit->untransformedDependent, fit->predicted, &failed);
  if (failed) UtlReportMessage(failed, "", kUtlNoPosition, kUtlNoPosition);
  SetSummary(fit, kSumRSquared, r * r);
}

}  // namespace

// Mode 1 releases every made column and leaves the list's pointers as they are, so the list must
// not be walked afterwards. Otherwise logged copies take the places of the columns that curveType
// names. The result is 1 when the dependent was logged; failures show only in *code, with 0
// returned.
int16_t TransformRegressionColumns(ColumnList* list, int16_t curveType, int mode, ColumnList* made, int16_t* code) {
  if (mode == 1) {
    while (made->count > 0) ReleaseMade(made, made->columns[made->count - 1]);
    return 0;
  }
  const int32_t last = Entries(list) - 1;
  int32_t from, to;
  // With three columns last is 2: type 1 takes column 2, types 2 and 3 take 0 and 1, and type 4
  // takes all three.
  switch (curveType) {
    case 0:
      return 0;
    case 1:
      from = to = last;
      break;
    case 2:
    case 3:
      from = 0, to = last - 1;
      break;
    case 4:
      from = 0, to = last;
      break;
    default:
      *code = kCodeCurveType;
      return 0;
  }
  // All columns are checked before the first copy is made, so a refused one leaves the list
  // unchanged.
  for (int32_t i = from; i <= to; ++i) {
    COL* column = list->columns[i];
    if (!column) {
      *code = kCodeColumnMissing;
      return 0;
    }
    // The logarithm needs values above 0; a 0 would enter the sums as -inf.
    if (!(GetCOLMin(column) > 0.0f)) {
      *code = i == last ? kCodeLogDependent : kCodeLogRegressor;
      return 0;
    }
  }
  for (int32_t i = from; i <= to; ++i) {
    COL* copy = DsCopyColumn(list->columns[i]);
    if (!copy) {
      *code = kCodeNoMemory;
      return 0;
    }
    // The copy is remembered before its logarithms are taken, so if that walk fails the record
    // still releases it.
    if ((*code = Remember(made, copy))) return 0;
    if ((*code = LogInPlace(copy, curveType))) return 0;
    list->columns[i] = copy;
  }
  return curveType == 1 || curveType == 4;
}

// Needs the solver's summary in the record, as the number of observations can stand in for the
// count. The values are count, start, end and step; without exactly 4 rows there is no range,
// which is no error.
int16_t SetPredictionRange(RegressionResult* fit, COL* x, const FLOATMAT* range) {
  fit->rangeSpec = nullptr;
  if (!range || range->rows != 4) return 0;
  FLOATMAT* copy = NewFLOATMAT(4, 1);
  if (!copy) return kCodeNoMemory;
  float* v = copy->Values();
  // Values lie row by row, so this reads the first column of a matrix that may have several.
  for (int i = 0; i < 4; ++i) v[i] = range->Values()[i * range->cols];
  auto isData = [](float value) { return UtlFloatBits(value) == kUtlDataBits; };
  int16_t code = 0;
  if (isData(v[3])) code = kCodeStepIsData;
  if (!code) {
    // A DATA marker takes its value from the fit: the observations for the count, the smallest and
    // largest x for the ends. A step has no such source and was refused above.
    if (isData(v[0])) v[0] = fit->summary[kSumObservations];
    if (isData(v[1])) v[1] = GetCOLMin(x);
    if (isData(v[2])) v[2] = GetCOLMax(x);
    CompleteSequenceSpec(copy, &code);
  }
  if (!code) {
    fit->rangeSpec = NewFLOATMAT(3, 1);
    if (fit->rangeSpec) {
      float* range = fit->rangeSpec->Values();
      // The end is not kept, because NewSequenceCOL works from count, start and step.
      range[0] = v[0];
      range[1] = v[1];
      range[2] = v[3];
    } else {
      code = kCodeNoMemory;
    }
  }
  FreeFLOATMAT(&copy);
  return code;
}

// Drops the earlier predictions first, so it can be called again after the list's first column and
// the mask have changed.
void ComputePredicted(RegressionResult* fit, bool polynomial, int16_t* code) {
  Release(&fit->predicted);
  if (polynomial) PredictPolynomial(fit, code);
  else PredictLinear(fit, code);
}

// Works on the data rows, so the predictions must have been made with the data's own x and mask.
// Without predictions it does nothing and sets no code.
void ComputeResiduals(RegressionResult* fit, int16_t* code) {
  if (!fit->predicted) return;
  // The copy starts as the caller's dependent, in its own units, and the predictions are
  // subtracted in place.
  COL* residuals = DsCopyColumn(fit->untransformedDependent);
  if (!residuals) {
    *code = kCodeNoMemory;
    return;
  }
  int16_t walked = Walk3(residuals, fit->predicted, fit->validMask, [](float* const* b, int32_t n) {
    for (int32_t k = 0; k < n; ++k)
      b[0][k] = Counted(b[2][k]) ? NumStoreFloat(double(b[0][k]) - b[1][k]) : UtlMissingValue();
  });
  if (walked) {
    *code = walked;
    DsReleaseObject(&residuals);
    return;
  }
  // The old residuals are given up only when the new ones are complete.
  Release(&fit->residuals);
  fit->residuals = residuals;
}

// Turns the constant and the sums of squares of a logged fit into the units of the data. The
// residuals must already be there, since they supply the residual sum of squares; the slopes are
// left alone.
void BackTransformFit(RegressionResult* fit) {
  if (!fit->dependentTransformed) return;
  const double df = std::trunc(fit->summary[kSumDegreesOfFreedom]);
  if (fit->hasConstant) {
    const double se0 = fit->stdErrors->data[0];
    const double b0 = std::exp(fit->coefficients->data[0]);
    fit->coefficients->data[0] = b0;
    // The standard error scales with the slope of exp at the constant. A log constant of 0.693
    // with error 0.1 becomes about 2 with error 0.2, and t is 2 / 0.2 = 10, which is 1 / se0.
    fit->stdErrors->data[0] = b0 * se0;
    if (se0 > 0.0) {
      fit->tValues->data[0] = 1.0 / se0;
      fit->pValues->data[0] = 2.0 * StudentTUpperTail(1.0 / se0, static_cast<int32_t>(df));
    } else {
      fit->tValues->data[0] = fit->pValues->data[0] = NumMissingDouble();
    }
  }
  double sum = 0.0, sumSquares = 0.0, residualSS = 0.0;
  COL* columns[] = {fit->untransformedDependent, fit->validMask};
  const bool writable[] = {false, false};
  WalkColumns(columns, writable, 2, [&](float* const* b, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      if (!Counted(b[1][k])) continue;
      sum += b[0][k];
      sumSquares += double(b[0][k]) * b[0][k];
    }
  });
  if (fit->residuals) {
    COL* residual[] = {fit->residuals, fit->validMask};
    WalkColumns(residual, writable, 2, [&](float* const* b, int32_t n) {
      for (int32_t k = 0; k < n; ++k)
        if (Counted(b[1][k])) residualSS += double(b[0][k]) * b[0][k];
    });
  }
  const double n = std::trunc(fit->summary[kSumObservations]);
  const double mean = sum / n;
  // For the values 1, 2, 3 the squares sum to 14 and n * mean * mean is 12, which leaves 2.
  const double totalSS = sumSquares - n * mean * mean;
  SetSummary(fit, kSumMeanOfDependent, mean);
  SetSummary(fit, kSumTotalSS, totalSS);
  // Without spread or with fewer than two observations the ratios have no meaning. The negated
  // comparisons send a NaN this way too.
  if (!(totalSS > 0.0) || !(n - 1.0 > 0.0)) {
    SetSummary(fit, kSumRSquared, NumMissingDouble());
    SetSummary(fit, kSumAdjustedRSquared, NumMissingDouble());
  }
  SetSummary(fit, kSumResidualSS, residualSS);
}

COL* PredictionFactorCOL(RegressionResult* fit, int16_t* code) {
  const ColumnList* list = fit->columns;
  const int regressors = Entries(list) - 1;
  const bool constant = fit->hasConstant;
  return PredictionFactor(
      fit, list->columns, regressors,
      [regressors, constant](double* x0, float* const* b, int32_t k) {
        // The order has to match the rows of inverseXtX: the constant first, then the regressors
        // as listed, without the dependent.
        int i = 0;
        if (constant) x0[i++] = 1.0;
        for (int c = 0; c < regressors; ++c) x0[i++] = b[c][k];
      },
      code);
}

COL* PredictionFactorPoly(RegressionResult* fit, int16_t* code) {
  const int order = fit->order;
  const bool constant = fit->hasConstant;
  return PredictionFactor(
      fit, fit->columns->columns, 1,
      [order, constant](double* x0, float* const* b, int32_t k) {
        const double x = b[0][k];
        double power = 1.0;
        int i = 0;
        if (constant) x0[i++] = 1.0;
        // The power grows by one factor of x each time: x = 3 and order 2 with a constant give 1,
        // 3, 9.
        for (int e = 1; e <= order; ++e) x0[i++] = power *= x;
      },
      code);
}

// Needs predictions and factor on the same rows, those of predictionMask. The factor is changed in
// place for a logged dependent, so it serves for one call only.
void ConfidenceBoundCOLs(RegressionResult* fit, COL* factor, int16_t* code) {
  COL* mask = fit->predictionMask;
  if (fit->dependentTransformed) {
    *code = Walk3(factor, fit->predicted, mask, [](float* const* b, int32_t n) {
      // A small change in the logarithm is a change of that share of the value itself, so the
      // width is scaled by the prediction.
      for (int32_t k = 0; k < n; ++k)
        b[0][k] = Counted(b[2][k]) ? NumStoreFloat(double(b[0][k]) * b[1][k]) : UtlMissingValue();
    });
    if (*code) return;
  }
  ConfidenceBounds* bounds = fit->bounds;
  const double s = fit->summary[kSumErrorStdDev];
  const float df = std::trunc(fit->summary[kSumDegreesOfFreedom]);
  for (int32_t i = 0; i < bounds->count && bounds->levels; ++i) {
    const float level = bounds->levels->Values()[i];
    // Level 0.95 asks for the inverse at 0.025, which lies below 0, hence the minus sign. A level
    // that is not between 0 and 1 gives a width of one error standard deviation.
    const double c =
        !(level > 0.0f) || level >= 1.0f ? s : s * -double(StudentTInverse(float((1.0 - level) * 0.5), df));
    for (ColumnList* side : {bounds->upper, bounds->lower}) {
      const double sign = side == bounds->upper ? 1.0 : -1.0;
      COL* bound = DsCopyColumn(fit->predicted);
      // The bound joins its list before it is filled, so if the walk below fails it is released
      // with the record.
      if (!bound || DsAppendToColumnList(side, bound)) {
        if (bound) DsReleaseObject(&bound);
        *code = kCodeNoMemory;
        return;
      }
      COL* columns[] = {bound, factor, mask};
      const bool writable[] = {true, false, false};
      *code = WalkColumns(columns, writable, 3, [c, sign](float* const* b, int32_t n) {
        for (int32_t k = 0; k < n; ++k)
          b[0][k] = Counted(b[2][k]) ? NumStoreFloat(b[0][k] + sign * c * b[1][k]) : UtlMissingValue();
      });
      if (*code) return;
    }
  }
}

ConfidenceBounds* NewConfidenceBounds(int32_t n) {
  if (n < 0) n = 0;
  // Zeroed memory lets FreeConfidenceBounds clean up when only some of the parts could be made.
  auto* bounds = static_cast<ConfidenceBounds*>(UtlAllocZeroed(sizeof(ConfidenceBounds)));
  if (bounds) {
    bounds->count = static_cast<int16_t>(n);
    bounds->levels = NewFLOATMAT(n, 1);
    bounds->upper = DsNewColumnList(n);
    bounds->lower = DsNewColumnList(n);
  }
  if (!bounds || !bounds->levels || !bounds->upper || !bounds->lower) {
    FreeConfidenceBounds(&bounds);
    UtlReportMessage(kCodeNoMemory, "");
    return nullptr;
  }
  return bounds;
}

void FreeConfidenceBounds(ConfidenceBounds** bounds) {
  ConfidenceBounds* b = *bounds;
  if (!b) return;
  for (ColumnList** side : {&b->upper, &b->lower}) {
    if (!*side) continue;
    for (int32_t i = 0; i < (*side)->count; ++i) Release(&(*side)->columns[i]);
    DsFreeColumnList(side);
  }
  FreeFLOATMAT(&b->levels);
  UtlFree(b);
  *bounds = nullptr;
}

void FreeRegressionResult(RegressionResult** record) {
  RegressionResult* r = *record;
  if (!r) return;
  for (DoubleMatrix** m : {&r->coefficients, &r->stdErrors, &r->tValues, &r->pValues, &r->inverseXtX, &r->correlations})
    FreeDoubleMatrix(m);
  FreeFLOATMAT(&r->rangeSpec);
  if (r->madeColumns) {
    int16_t unused = 0;
    TransformRegressionColumns(r->columns, r->curveType, 1, r->madeColumns, &unused);
  }
  // Without a prediction range both fields name one mask with a single use, so one is cleared to
  // release it once.
  if (r->predictionMask == r->validMask) r->predictionMask = nullptr;
  // The untransformed dependent is not among these: it is the caller's column, and the fit added
  // no use of its own.
  for (COL** column : {&r->validMask, &r->predictionMask, &r->predicted, &r->residuals, &r->predictionX})
    Release(column);
  FreeConfidenceBounds(&r->bounds);
  DsFreeColumnList(&r->columns);
  DsFreeColumnList(&r->madeColumns);
  UtlFree(r);
  *record = nullptr;
}

RegressionResult* FitRegression(ColumnList* list, int16_t order, int16_t hasConstant, int16_t wantResiduals,
                                int16_t wantPredicted, int16_t wantCorrelations, int16_t curveType,
                                FLOATMAT* levels, const FLOATMAT* rangeSpec, int16_t* code) {
  // The fit owns list and levels from here on, whatever happens.
  if (!list || list->count < 2 || order > kMaxPolynomialOrder) {
    *code = order > kMaxPolynomialOrder ? kCodeOrder : kCodeInternal;
    DsFreeColumnList(&list);
    FreeFLOATMAT(&levels);
    return nullptr;
  }
  RegressionResult* fit = NewRegressionResult();
  ColumnList* made = fit ? DsNewColumnList(4) : nullptr;
  if (!made) {
    *code = kCodeNoMemory;
    UtlFree(fit);
    DsFreeColumnList(&list);
    FreeFLOATMAT(&levels);
    return nullptr;
  }
  // Every column made from here on is held by the record, so that freeing it
  // releases exactly what the fit made.
  fit->columns = list;
  fit->madeColumns = made;
  DoubleMatrix* moments = nullptr;
  // After stop the caller gets the record even when *code is set, perhaps partly filled, and has
  // to free it. After fail there is no record.
  auto stop = [&]() {
    FreeDoubleMatrix(&moments);
    FreeFLOATMAT(&levels);
    return fit;
  };
  auto fail = [&]() {
    FreeDoubleMatrix(&moments);
    FreeFLOATMAT(&levels);
    FreeRegressionResult(&fit);
    return nullptr;
  };

  const bool polynomial = order >= 1;
  const int32_t last = list->count - 1;
  COL* dependent = list->columns[last];
  const int32_t totalRows = dependent ? dependent->length : 0;
  // A null first column stands for the row numbers 1, 2, 3 and so on, up to the dependent's
  // length.
  if (!list->columns[0]) {
    if (totalRows < 1) {
      *code = kCodeNoObservations;
      return fail();
    }
    COL* rows = NewSequenceCOL(totalRows, 1.0f, 1.0f);
    if (!rows || (*code = Remember(made, rows))) {
      *code = kCodeNoMemory;
      return stop();
    }
    list->columns[0] = rows;
  }
  // Taken before any logarithm, so that a range is completed, and predictionX given, in the units
  // of the data. The extra use lets the record release it apart from the list.
  COL* x = list->columns[0];
  fit->predictionX = AddUse(x);

  int16_t transformed = 0;
  if (curveType > 0) {
    transformed = TransformRegressionColumns(list, curveType, 0, made, code);
    if (*code) return stop();
  }
  // A logged dependent needs residuals even when none were asked for, because BackTransformFit
  // sums their squares.
  bool residualsPending = wantResiduals || transformed;

  int32_t validRows = 0;
  COL* mask = ValidRowMaskOfCOLs(list, &validRows, code);
  if (!mask) return stop();
  fit->validMask = fit->predictionMask = mask;

  if (polynomial) {
    // Order 2 needs at least 3 rows.
    if (x->length <= order || dependent->length <= order) {
      *code = kCodeTooFewForOrder;
      return stop();
    }
    moments = BuildPolyMomentMatrix(list->columns[0], list->columns[last], mask, order, code);
  } else {
    moments = BuildMomentMatrix(list, mask, code);
  }
  if (!moments) return stop();
  if (UtlPollUserBreak()) {
    *code = kCodeUserBreak;
    return stop();
  }
  RegressionResult* solved = SolveRegression(moments, hasConstant, totalRows, code);
  // Without a solution the record is dropped; a solution that comes with a code is kept and handed
  // back.
  if (!solved) return fail();
  TakeSolution(solved, fit);
  if (*code) return stop();

  if ((*code = SetPredictionRange(fit, x, rangeSpec))) return stop();
  fit->dependentTransformed = transformed;
  fit->untransformedDependent = dependent;
  fit->curveType = curveType;
  fit->order = order;
  fit->rangeUsed = 0;
  bool recomputeR2 = !fit->hasConstant || transformed;

  fit->bounds = NewConfidenceBounds(levels ? levels->rows : 0);
  if (!fit->bounds) {
    *code = kCodeNoMemory;
    return stop();
  }
  // The caller's levels replace the matrix that came with the new bounds. The record owns them
  // from here, so levels is cleared to keep stop and fail from freeing them too.
  FreeFLOATMAT(&fit->bounds->levels);
  fit->bounds->levels = levels;
  levels = nullptr;
  const bool haveLevels = fit->bounds->levels != nullptr;
  if (UtlPollUserBreak()) {
    *code = kCodeUserBreak;
    return stop();
  }

  double backConstant = 0.0;
  if (transformed) {
    // The order is fixed: predictions need the log-scale constant, residuals need the predictions,
    // and BackTransformFit needs the residuals and then overwrites the constant.
    ComputePredicted(fit, polynomial, code);
    if (!*code) ComputeResiduals(fit, code);
    if (*code) return stop();
    residualsPending = false;
    const double logConstant = fit->hasConstant ? Coefficient(fit, 0) : 0.0;
    BackTransformFit(fit);
    if (fit->hasConstant) {
      backConstant = Coefficient(fit, 0);
      fit->coefficients->data[0] = logConstant;  // predictions work on the log scale
    }
    Release(&fit->predicted);
  }

  if (fit->rangeSpec) {
    if (list->count == 2) {
      // Residuals and R-squared compare with the data rows, so they are finished before the range
      // replaces x and the mask.
      if (wantResiduals || recomputeR2) {
        ComputePredicted(fit, polynomial, code);
        if (!*code && residualsPending) {
          ComputeResiduals(fit, code);
          residualsPending = false;
        }
        if (*code) return stop();
        if (recomputeR2) RecomputeRSquared(fit);
        recomputeR2 = false;
        Release(&fit->predicted);
      }
      const float* range = fit->rangeSpec->Values();
      const int32_t count = static_cast<int32_t>(range[0]);
      Release(&fit->predictionX);
      x = fit->predictionX = NewSequenceCOL(count, range[1], range[2]);
      if (!x) {
        *code = kCodeNoMemory;
        return stop();
      }
      // The slopes were fitted to logarithms of x, so the range's x needs them too, in a copy;
      // predictionX keeps the plain values.
      if (curveType >= 2 && curveType <= 4) {
        COL* logX = DsCopyColumn(x);
        if (!logX || (*code = Remember(made, logX))) {
          *code = kCodeNoMemory;
          return stop();
        }
        // A range can reach 0 or below even though the data did not.
        if (!(GetCOLMin(logX) > 0.0f)) {
          *code = kCodeLogRegressor;
          return stop();
        }
        if ((*code = LogInPlace(logX, curveType))) return stop();
        // Frees the logged data column, which the fit made itself. The dependent keeps its data
        // length, which does no harm because the prediction walks leave it out.
        ReleaseMade(made, list->columns[0]);
        list->columns[0] = logX;
      } else {
        list->columns[0] = x;
      }
      // Every row of a range is predicted, so the mask is 1 throughout. It is now a column of its
      // own, and validMask still describes the data rows.
      fit->predictionMask = NewSequenceCOL(count, 1.0f, 0.0f);
      if (!fit->predictionMask) {
        *code = kCodeNoMemory;
        return stop();
      }
      fit->rangeUsed = 1;
      wantPredicted = 1;
    } else {
      UtlReportMessage(10326, "");
    }
  }

  // Once a range is in place neither residuals nor R-squared are still pending, so those two
  // conditions apply to predictions on the data rows.
  if (wantPredicted || haveLevels || residualsPending || recomputeR2) {
    ComputePredicted(fit, polynomial, code);
    if (*code) return stop();
    if (recomputeR2) RecomputeRSquared(fit);
  }
  if (residualsPending) {
    ComputeResiduals(fit, code);
    if (*code) return stop();
  }
  if (haveLevels) {
    COL* factor = polynomial ? PredictionFactorPoly(fit, code) : PredictionFactorCOL(fit, code);
    if (*code) return stop();
    ConfidenceBoundCOLs(fit, factor, code);
    // The factor belongs to no record and is released here whether or not the bounds succeeded.
    DsReleaseObject(&factor);
    if (*code) return stop();
  }
  if (wantCorrelations) {
    fit->correlations = CorrelationFromMoments(moments, code);
    if (*code) return stop();
  }
  // Comes last because the predictions above needed the log-scale constant; an earlier stop leaves
  // that one in the record.
  if (transformed && fit->hasConstant) fit->coefficients->data[0] = backConstant;
  return stop();
}
