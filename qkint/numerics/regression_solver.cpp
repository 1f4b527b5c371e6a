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
  DoubleMatrix* crossXyT = nullptr;
  DoubleMatrix* explained = nullptr;  // 1 x 1
  DoubleMatrix* covariance = nullptr;
  DoubleMatrix* variances = nullptr;
  DoubleMatrix* absT = nullptr;
  DoubleMatrix* tails = nullptr;
  ~SolveTemporaries() {
    for (DoubleMatrix** m : {&regressors, &crossXy, &crossXyT, &explained, &covariance, &variances, &absT, &tails})
      FreeDoubleMatrix(m);
  }
};

double Absolute(double x) { return std::fabs(x); }

}  // namespace

RegressionResult* NewRegressionResult() {
  auto* record = static_cast<RegressionResult*>(UtlAllocZeroed(sizeof(RegressionResult)));
  if (record) record->hasConstant = 1;
  return record;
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
  double determinant;
  int16_t inverted = 0;
  DoubleMatrix* inverse = InvertDoubleMatrix(t.regressors, &determinant, &inverted);
  if (inverted || !inverse) {
    FreeDoubleMatrix(&inverse);
    *code = inverted == kCodeSingular ? kCodeSingularRegressors : inverted;
    return unfinished();
  }
  record->inverseXtX = inverse;
  if (!(t.crossXyT = TransposeDoubleMatrix(t.crossXy)) ||
      !(record->coefficients = MultiplyDoubleMatrix(inverse, t.crossXyT, code)) ||
      !(t.explained = MultiplyDoubleMatrix(t.crossXy, record->coefficients, code)))
    return unfinished();

  const double sse = yy - t.explained->data[0];
  const double ybar = moments->At(0, m) / n;
  const double sst = yy - n * ybar * ybar;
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
    if (hasConstant) {
      numeratorDf = p - 1;
      f = ((sst - sse) / numeratorDf) / mse;
    } else {
      numeratorDf = p;
      double bGb = QuadraticForm(record->coefficients, t.regressors, code);
      if (*code) return record;
      f = df * bGb / (p * sse);
    }
    if (f < 0.0) f = 0.0;  // rounding, not a negative explained share
    probabilityOfF = FUpperTail(f, numeratorDf, df);
    if (!(t.absT = MapDoubleMatrix(record->tValues, Absolute)) || !(t.tails = TTailDoubleMatrix(t.absT, df)) ||
        !(record->pValues = ScaleDoubleMatrix(t.tails, 2.0)))
      return unfinished();
  }

  const double summary[kSummarySize] = {ybar, double(n), double(totalRows - n), sst, sse, errorStdDev, r2,
                                        adjustedR2, double(df), double(p), f, probabilityOfF};
  for (int i = 0; i < kSummarySize; ++i) record->summary[i] = NumStoreFloat(summary[i]);
  return record;
}
