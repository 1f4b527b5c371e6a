// The least-squares core: a regression solved from an augmented moment
// matrix, whose element [0][0] is the number of rows, [0][j] the sums and
// [i][j] the sums of products of the variables, the dependent last.
#pragma once

#include <cstdint>

#include "qknum.h"

// Every field zero or null except hasConstant = 1; null when memory is short.
RegressionResult* NewRegressionResult();
// Sets a summary value, as a float and as computed (a NaN becomes missing).
void SetSummary(RegressionResult* record, int index, double value);

// Fills hasConstant, coefficients, their statistics, inverseXtX and the
// summary. The record comes back also when a code stops the solve (null only
// when it cannot be made, code 20046); the caller frees it.
RegressionResult* SolveRegression(const DoubleMatrix* moments, int16_t hasConstant, int32_t totalRows,
                                  int16_t* code);

// ---------------------------------------------------------------- moments from columns
// A row counts where the mask column is not 0.0.

// The moment matrix of the list's columns in list order over the mask; codes
// 20273, 158 (a null entry), 195 (not a float column). Null on failure.
DoubleMatrix* BuildMomentMatrix(const ColumnList* list, COL* mask, int16_t* code);
// The moments of 1, x, x^2 ... x^order and y from one pass over the rows.
DoubleMatrix* BuildPolyMomentMatrix(COL* x, COL* y, COL* mask, int32_t order, int16_t* code);
// The sum of squares of the counted values; their sum through *sum.
double SumAndSumSqUnderMask(COL* column, COL* mask, double* sum, int16_t* code);
double CrossProductUnderMask(COL* a, COL* b, COL* mask);
// Without counted rows min and max keep their start values.
void MinMaxUnderMask(COL* column, COL* mask, float* min, float* max);
DoubleMatrix* CorrelationMatrixOfCOLs(const ColumnList* list, int16_t* code);
// Entry [1][0] of the correlation matrix of a and b; missing when not made.
double CorrelationOfTwoCOLs(COL* a, COL* b, int16_t* code);
