#include <cfloat>
#include <cmath>

#include "numerics/distributions.h"
#include "numerics/double_matrix.h"
#include "numerics/num_frame.h"
#include "numerics/regression.h"
#include "qkutl.h"

namespace {

// Below these the residual sum of squares is rounding, not error: an exact
// fit, judged against the dependent's own sum of squares so that data in
// small units is not mistaken for one.
constexpr double kExactFitSSE = 1.0e-12;
constexpr double kExactFitShare = 1.0e-9;
// Below this share of the dependent's sum of squares there is no spread to
// explain.
constexpr double kNoSpreadShare = 1.0e-12;

struct SolveTemporaries {
  DoubleMatrix* regressors = nullptr;  // G
  DoubleMatrix* crossXy = nullptr;     // 1 x p
  DoubleMatrix* covariance = nullptr;
  DoubleMatrix* variances = nullptr;
  DoubleMatrix* absT = nullptr;
  DoubleMatrix* tails = nullptr;
  void* solution = nullptr;
  ~SolveTemporaries() {
    for (DoubleMatrix** m : {&regressors, &crossXy, &covariance, &variances, &absT, &tails}) FreeDoubleMatrix(m);
    UtlFree(solution);
  }
};

double Absolute(double x) { return std::fabs(x); }

}  // namespace

RegressionResult* NewRegressionResult() {
  auto* record = static_cast<RegressionResult*>(UtlAllocZeroed(sizeof(RegressionResult)));
  if (record) record->hasConstant = 1;
  return record;
}

void SetSummary(RegressionResult* record, int index, double value) {
  record->summary[index] = NumStoreFloat(value);
  record->summaryWide[index] = value != value ? NumMissingDouble() : value;
}

RegressionResult* SolveRegression(const DoubleMatrix* moments, int16_t hasConstant, int32_t totalRows,
                                  int16_t* code) {
  RegressionResult* record = NewRegressionResult();
  if (!record) {
    *code = kCodeNoMemory;
    return nullptr;
  }
  record->hasConstant = hasConstant;
  const int32_t m = moments->rows - 1;
  const int32_t n = static_cast<int32_t>(moments->At(0, 0));
  const int32_t first = hasConstant ? 0 : 1;
  const int32_t p = m - first;
  const int32_t df = n - p;
  if (df < 0) {
    *code = kCodeTooFewObservations;
    return record;
  }
  SolveTemporaries t;
  // A matrix not made has had its message (20046 or 203) reported; the code
  // still tells the caller that the record is incomplete.
  auto unfinished = [&]() {
    if (!*code) *code = kCodeNoMemory;
    return record;
  };
  const double yy = moments->At(m, m);
  if (!(t.regressors = SubDoubleMatrix(moments, first + 1, m, first + 1, m, code)) ||
      !(t.crossXy = SubDoubleMatrix(moments, m + 1, m + 1, first + 1, m, code)))
    return unfinished();
  if (UtlPollUserBreak()) {
    *code = kCodeUserBreak;
    return record;
  }
  // The coefficients come from the factors (G b = Xy), which leaves a small
  // residual whatever G's condition; the inverse serves the standard errors.
  double* b = static_cast<double*>(t.solution = UtlAlloc(uint32_t(p) * sizeof(double)));
  if (!b) return unfinished();
  for (int32_t j = 0; j < p; ++j) b[j] = t.crossXy->data[j];
  double determinant;
  int16_t inverted = 0;
  DoubleMatrix* inverse = InvertAndSolveDoubleMatrix(t.regressors, b, &determinant, &inverted);
  if (inverted || !inverse) {
    FreeDoubleMatrix(&inverse);
    *code = inverted == kCodeSingular ? kCodeSingularRegressors : inverted;
    return unfinished();
  }
  record->inverseXtX = inverse;
  // Moments this ill-conditioned carry no correct digit of the solution.
  if (ScaledConditionNumber(t.regressors, inverse) * DBL_EPSILON >= 1.0) {
    *code = kCodeSingularRegressors;
    return record;
  }
  if (!(record->coefficients = DoubleMatrixFromArray(b, p, 1))) return unfinished();
  long double explained = 0.0L;
  for (int32_t j = 0; j < p; ++j) explained += static_cast<long double>(t.crossXy->data[j]) * b[j];

  const double sse = static_cast<double>(static_cast<long double>(yy) - explained);
  const double ybar = moments->At(0, m) / n;
  const long double sumY = moments->At(0, m);
  const double sst = static_cast<double>(static_cast<long double>(yy) - sumY * sumY / n);
  double r2 = 1.0 - sse / sst;
  double adjustedR2 = df > 0 ? 1.0 - (sse / df) / (sst / (n - 1.0)) : 0.0;
  if (sst <= kNoSpreadShare * yy) r2 = adjustedR2 = NumMissingDouble();

  const double missing = NumMissingDouble();
  double errorStdDev, f, probabilityOfF;
  if (df == 0) {
    // No degrees of freedom are left to judge the fit by.
    errorStdDev = 0.0;
    f = probabilityOfF = missing;
    if (!(record->stdErrors = FilledDoubleMatrix(p, 1, missing)) ||
        !(record->tValues = FilledDoubleMatrix(p, 1, missing)) ||
        !(record->pValues = FilledDoubleMatrix(p, 1, missing)))
      return unfinished();
  } else if (sse < kExactFitSSE && sse <= kExactFitShare * yy) {
    errorStdDev = 0.0;
    f = missing;
    probabilityOfF = 0.0;
    if (!(record->stdErrors = FilledDoubleMatrix(p, 1, 0.0)) ||
        !(record->tValues = FilledDoubleMatrix(p, 1, missing)) ||
        !(record->pValues = FilledDoubleMatrix(p, 1, 0.0)))
      return unfinished();
  } else {
    const double mse = sse / df;
    errorStdDev = std::sqrt(mse);
    if (!(t.covariance = ScaleDoubleMatrix(inverse, mse)) ||
        !(t.variances = DiagonalOfDoubleMatrix(t.covariance, code)) ||
        !(record->stdErrors = SqrtDoubleMatrixElements(t.variances)) ||
        !(record->tValues = DivideDoubleMatrixElements(record->coefficients, record->stdErrors, code)))
      return unfinished();
    int32_t numeratorDf;
    if (hasConstant && p == 1) {
      // The constant alone explains nothing: F has no numerator.
      numeratorDf = 0;
      f = missing;
    } else if (hasConstant) {
      numeratorDf = p - 1;
      f = ((sst - sse) / numeratorDf) / mse;
    } else {
      numeratorDf = p;
      double bGb = QuadraticForm(record->coefficients, t.regressors, code);
      if (*code) return record;
      f = df * bGb / (p * sse);
    }
    if (f < 0.0) f = 0.0;  // rounding, not a negative explained share
    probabilityOfF = numeratorDf > 0 ? FUpperTail(f, numeratorDf, df) : missing;
    if (!(t.absT = MapDoubleMatrix(record->tValues, Absolute)) || !(t.tails = TTailDoubleMatrix(t.absT, df)) ||
        !(record->pValues = ScaleDoubleMatrix(t.tails, 2.0)))
      return unfinished();
  }

  const double summary[kSummarySize] = {ybar, double(n), double(totalRows - n), sst, sse, errorStdDev, r2,
                                        adjustedR2, double(df), double(p), f, probabilityOfF};
  for (int i = 0; i < kSummarySize; ++i) SetSummary(record, i, summary[i]);
  return record;
}
