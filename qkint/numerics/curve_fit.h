// The steps of FitRegression, each on the record it fills.
#pragma once

#include <cstdint>

#include "qkdsys.h"
#include "qknum.h"

inline constexpr int16_t kMaxPolynomialOrder = 88;

// Mode 0 replaces the entries the curve type linearises (1 the dependent,
// 2 and 3 the regressors, 4 all) by their logarithms, records each new column
// in made and gives 1 when the dependent was replaced; 478/479 for a value
// not above 0, 158 a null entry, 323 an unknown type. Mode 1 releases the
// columns recorded in made, and only those.
int16_t TransformRegressionColumns(ColumnList* list, int16_t curveType, int mode, ColumnList* made, int16_t* code);
// Completes a copy of range {count, from, to, by} (the caller's stays as it
// was) into rangeSpec {count, from, by}; a null range or one without 4 rows
// means none.
int16_t SetPredictionRange(RegressionResult* fit, COL* x, const FLOATMAT* range);
void ComputePredicted(RegressionResult* fit, bool polynomial, int16_t* code);
void ComputeResiduals(RegressionResult* fit, int16_t* code);
// Takes the constant and the summary back from the logarithm of the dependent.
void BackTransformFit(RegressionResult* fit);
// Per prediction row sqrt(1 + x0' inverseXtX x0); other rows missing.
COL* PredictionFactorCOL(RegressionResult* fit, int16_t* code);
COL* PredictionFactorPoly(RegressionResult* fit, int16_t* code);
void ConfidenceBoundCOLs(RegressionResult* fit, COL* factor, int16_t* code);
// count = max(n, 0) levels and two empty lists; message 20046 and null when
// any part cannot be made.
ConfidenceBounds* NewConfidenceBounds(int32_t n);
