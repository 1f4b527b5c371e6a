/*
 * Releases a regression record with the matrices it owns and nulls the caller's pointer, so a
 * repeated call does nothing.
 */
#include "numerics/double_matrix.h"
#include "numerics/regression.h"
#include "qkutl.h"

void FreeRegressionResult(RegressionResult** record) {
  RegressionResult* r = *record;
  if (!r) return;
  for (DoubleMatrix** m : {&r->coefficients, &r->stdErrors, &r->tValues, &r->pValues, &r->inverseXtX, &r->correlations})
    FreeDoubleMatrix(m);
  FreeFLOATMAT(&r->rangeSpec);
  UtlFree(r);
  *record = nullptr;
}
