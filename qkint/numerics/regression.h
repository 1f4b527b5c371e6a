// The least-squares core: a regression solved from an augmented moment
// matrix, whose element [0][0] is the number of rows, [0][j] the sums and
// [i][j] the sums of products of the variables, the dependent last.
#pragma once

#include <cstdint>

#include "qknum.h"

// Every field zero or null except hasConstant = 1; null when memory is short.
RegressionResult* NewRegressionResult();

// Fills hasConstant, coefficients, their statistics, inverseXtX and the
// summary. The record comes back also when a code stops the solve (null only
// when it cannot be made, code 20046); the caller frees it.
RegressionResult* SolveRegression(const DoubleMatrix* moments, int16_t hasConstant, int32_t totalRows,
                                  int16_t* code);
