// The interpreter library's numerics as other libraries see them: the
// per-task work record with its error table, the heap sorts, float matrices,
// and the records a regression hands back.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- work record
// One event recorded by the numerical library: the code raised by its kind
// (E +1000, F +2000, N +3000), the reporting module's base name and the line.
struct NumErrorEntry {
  int16_t code;     // 0: a free entry
  char module[14];  // at most 12 characters, NUL-terminated
  int16_t line;
};
static_assert(sizeof(NumErrorEntry) == 18);

inline constexpr int kNumErrorEntries = 5;

// The host makes one per task and stores it in QkTaskData::pSharedContext.
// The library never clears the table; the record's owner reports and empties it.
struct NumericsWork {
  NumErrorEntry errorTable[kNumErrorEntries];
  int16_t errorWord;  // 0 none, -1 a warning, above 0 an error was recorded
  // The graph plug-in's fields follow here.

  // Gridding.
  int16_t triSecond;
  int16_t triThird;
  int16_t triRanked;
  int16_t triRestart;
  void** cellTable;  // a set of three arrays of 16-bit entries
  int32_t currentCell;
  int16_t searchPhase;
  int16_t newNode;
  float shapeFactor;
  float firstSearch;
  // Splines.
  int16_t splineOutCount;
  int16_t splineOutCountX;
  int16_t splineOutCountY;
  // Robust local line fits.
  float fitIntercept;
  float fitSlope;
  float fitSums[5];
  int16_t fitIterations;
  int16_t fitWindow;
  float* fitAbsResid;
  float* fitDist;
  float* fitWeights;
  float* fitX;
  float* fitY;
  float* fitScaled;
  float* fitValues;
  float* fitSpare;
  // Spiral cell search of the gridding.
  int16_t spiralRing;
  int16_t spiralStep;
};

// ---------------------------------------------------------------- heap sorts
// Ascending, in place, not stable; fewer than two elements are left alone.
void HeapSortFloats(float* a, size_t n);
// Sorts a and makes every move of a[k] on b[k] too.
void HeapSortFloatsWith(float* a, float* b, size_t n);

// ---------------------------------------------------------------- float matrices
// One block: the header, then rows x cols floats row after row.
struct FLOATMAT {
  int32_t rows;
  int32_t cols;
  float* Values() { return reinterpret_cast<float*>(this + 1); }
  const float* Values() const { return reinterpret_cast<const float*>(this + 1); }
};
static_assert(sizeof(FLOATMAT) == 8);

// Values not cleared; null when negative, too large or memory is short.
FLOATMAT* NewFLOATMAT(int32_t rows, int32_t cols);
void FreeFLOATMAT(FLOATMAT** matrix);  // clears the pointer; null ignored

// ---------------------------------------------------------------- double matrices
// Rows x cols doubles row after row; at most 8190 elements.
struct DoubleMatrix {
  int16_t rows;
  int16_t cols;
  double* data;
  double& At(int i, int j) { return data[i * cols + j]; }
  double At(int i, int j) const { return data[i * cols + j]; }
};

// ---------------------------------------------------------------- regression records
struct COL;         // a data-system column
struct ColumnList;  // the data system's list of columns

// The confidence levels of a fit with one upper and one lower bound column
// per level.
struct ConfidenceBounds {
  int16_t count;
  FLOATMAT* levels;  // count x 1 fractions
  ColumnList* upper;
  ColumnList* lower;
};

// The positions of RegressionResult::summary.
enum RegressionSummary : int {
  kSumMeanOfDependent,
  kSumObservations,
  kSumMissingObservations,
  kSumTotalSS,
  kSumResidualSS,
  kSumErrorStdDev,
  kSumRSquared,
  kSumAdjustedRSquared,
  kSumDegreesOfFreedom,
  kSumParameters,
  kSumF,
  kSumProbabilityOfF,
  kSummarySize
};

// Everything a regression, curve fit or analysis of variance produces. The
// record owns its matrices and every column it holds except
// untransformedDependent.
struct RegressionResult {
  int16_t curveType;    // 0 linear or polynomial, 1 exponential, 2 log10, 3 ln, 4 power
  int16_t order;        // polynomial order; 0 or below: none
  int16_t hasConstant;  // 1 when the model has a constant term
  int16_t rangeUsed;    // 1 when predictions were made over a prediction range
  DoubleMatrix* coefficients;  // p x 1, the constant first
  DoubleMatrix* stdErrors;
  DoubleMatrix* tValues;
  DoubleMatrix* pValues;
  DoubleMatrix* inverseXtX;  // p x p
  DoubleMatrix* correlations;
  ColumnList* columns;  // the regressors, then the dependent
  COL* validMask;
  COL* predicted;
  FLOATMAT* rangeSpec;  // 3 x 1 {count, from, by}
  COL* predictionX;
  COL* predictionMask;
  COL* untransformedDependent;  // the caller's
  int16_t dependentTransformed;
  COL* residuals;
  ConfidenceBounds* bounds;
  float summary[kSummarySize];
  ColumnList* madeColumns;  // the list entries the fit made (generated x, logarithms); one use each
};

// Frees the record and everything it owns, and clears the pointer; null ignored.
void FreeRegressionResult(RegressionResult** record);
// Releases the bound columns, frees the levels, lists and record and clears
// the pointer; null ignored.
void FreeConfidenceBounds(ConfidenceBounds** bounds);

// ---------------------------------------------------------------- columns
// A new float column start, start + step, ... (summed in double precision),
// or null.
COL* NewSequenceCOL(int32_t n, float start, float step);

// ---------------------------------------------------------------- curve fits
// Fits the last column of the list on the others: a multiple regression, a
// polynomial of the given order (1..88) in the first, or a curve of type 1-4
// linearised by logarithms. The fit owns list and levels (n x 1 fractions)
// from the call; rangeSpec {count, from, to, by} (Data and Auto allowed) stays
// the caller's. A null first entry stands for the row numbers 1..n. Null only
// for an order above 88 (220), no rows to number (339) or no memory (20046);
// with any other code the partly filled record comes back for the caller to
// free.
RegressionResult* FitRegression(ColumnList* list, int16_t order, int16_t hasConstant, int16_t wantResiduals,
                                int16_t wantPredicted, int16_t wantCorrelations, int16_t curveType,
                                FLOATMAT* levels, const FLOATMAT* rangeSpec, int16_t* code);
