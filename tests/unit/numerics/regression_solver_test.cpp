/*
 * Checks SolveRegression directly on moment matrices, without scripts or sheets. Moments sums the
 * products of the data rows, Fit passes that matrix to the solver and owns both it and the result,
 * and the tests read coefficients and summary values through Fit's accessors. The cases cover
 * ordinary fits, the degenerate ones where some statistics are missing or 0, and the error codes.
 * The allocation tests call the solver without Fit, because the failure must be armed between
 * building the matrix and solving.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/double_matrix.h"
#include "numerics/regression.h"
#include "numerics_support.h"
#include "support/message_capture.h"

namespace {

// The augmented moment matrix of regressors x[0], x[1], ... and the
// dependent y, as the builders make it from columns.
DoubleMatrix* Moments(const std::vector<std::vector<double>>& x, const std::vector<double>& y) {
  // m counts the parameters with the constant, and the extra row and column hold the dependent.
  // For x = 1..5 the top left element is 5, the row count, the next is 15, the sum of x, and the
  // last in row 0 is the sum of y. The caller frees the matrix.
  int m = int(x.size()) + 1;
  DoubleMatrix* M = FilledDoubleMatrix(m + 1, m + 1, 0.0);
  for (size_t r = 0; r < y.size(); ++r) {
    std::vector<double> v{1.0};
    for (const auto& column : x) v.push_back(column[r]);
    v.push_back(y[r]);
    for (int i = 0; i <= m; ++i)
      for (int j = 0; j <= m; ++j) M->At(i, j) += v[i] * v[j];
  }
  return M;
}

// Solves on construction and frees the matrix and the result on destruction, also when the solve
// failed. The accessors follow the result's pointers unchecked, so a test that expects an error
// looks at code and the raw pointers instead.
struct Fit {
  DoubleMatrix* moments = nullptr;
  RegressionResult* result = nullptr;
  int16_t code = 0;
  Fit(const std::vector<std::vector<double>>& x, const std::vector<double>& y, int16_t hasConstant = 1,
      int32_t totalRows = -1) {
    moments = Moments(x, y);
    // A negative totalRows means that no row was missing: the total is then the number of rows in
    // y.
    result = SolveRegression(moments, hasConstant, totalRows < 0 ? int32_t(y.size()) : totalRows, &code);
  }
  ~Fit() {
    FreeRegressionResult(&result);
    FreeDoubleMatrix(&moments);
  }
  double Coef(int i) const { return result->coefficients->data[i]; }
  double Se(int i) const { return result->stdErrors->data[i]; }
  double T(int i) const { return result->tValues->data[i]; }
  double P(int i) const { return result->pValues->data[i]; }
  float Summary(int i) const { return result->summary[i]; }
};

// Float results at six significant digits.
void ExpectClose(double actual, double expected, const char* what) {
  // The small absolute term leaves some room when the expected value is 0, where the relative part
  // vanishes.
  EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-6 + 1e-12) << what;
}

const std::vector<double> kX5 = {1, 2, 3, 4, 5};
// Written as floats and then widened, so 2.1 is held as about 2.0999999. That matters: together
// these roundings move the intercept of about 0.05 by some 2e-7, while ExpectClose allows only
// 5e-8 there.
const std::vector<double> kY5 = {2.1f, 3.9f, 6.2f, 7.8f, 10.1f};

TEST(SolveRegression, MatchesOrdinaryLeastSquares) {
  Fit fit({kX5}, kY5);
  ASSERT_EQ(fit.code, 0);
  const auto ref = ReadFixture("ols_linear.csv").at(0);
  for (int i = 0; i < 2; ++i) {
    ExpectClose(fit.Coef(i), ref[0 + i], "coefficient");
    ExpectClose(fit.Se(i), ref[2 + i], "standard error");
    ExpectClose(fit.T(i), ref[4 + i], "t");
    ExpectClose(fit.P(i), ref[6 + i], "p");
  }
  const auto summary = ReadFixture("ols_linear_summary.csv").at(0);
  for (int i = 0; i < kSummarySize; ++i) ExpectClose(fit.Summary(i), summary[i], "summary");
  EXPECT_EQ(fit.result->hasConstant, 1);
  ASSERT_NE(fit.result->inverseXtX, nullptr);
  EXPECT_EQ(fit.result->inverseXtX->rows, 2);
}

TEST(SolveRegression, MissingRowsAreCountedFromTheTotal) {
  // Eight rows in total and five in the moments leave three missing.
  Fit fit({kX5}, kY5, 1, 8);
  EXPECT_EQ(fit.Summary(kSumMissingObservations), 3.0f);
}

TEST(SolveRegression, AnExactFitHasNoErrorButNoTValues) {
  // The points lie on 1 + 2x with two degrees of freedom to spare. The standard errors are then
  // exactly 0, so t and F would divide by 0 and are missing, while their probabilities are set to
  // 0.
  Fit fit({{1, 2, 3, 4}}, {3, 5, 7, 9});
  ASSERT_EQ(fit.code, 0);
  EXPECT_NEAR(fit.Coef(0), 1, 1e-9);
  EXPECT_NEAR(fit.Coef(1), 2, 1e-9);
  EXPECT_EQ(fit.Summary(kSumErrorStdDev), 0.0f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fit.Se(i), 0.0);
    EXPECT_TRUE(IsMissingDouble(fit.T(i)));
    EXPECT_EQ(fit.P(i), 0.0);
  }
  EXPECT_TRUE(UtlIsMissing(fit.Summary(kSumF)));
  EXPECT_EQ(fit.Summary(kSumProbabilityOfF), 0.0f);
}

// With as many parameters as rows nothing is left to judge the fit by.
TEST(SolveRegression, NoDegreesOfFreedomLeaveTheStatisticsMissing) {
  Fit fit({{1, 2}}, {3, 5});
  ASSERT_EQ(fit.code, 0);
  EXPECT_EQ(fit.Summary(kSumDegreesOfFreedom), 0.0f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(IsMissingDouble(fit.Se(i)));
    EXPECT_TRUE(IsMissingDouble(fit.T(i)));
    EXPECT_TRUE(IsMissingDouble(fit.P(i)));
  }
  EXPECT_TRUE(UtlIsMissing(fit.Summary(kSumF)));
  EXPECT_TRUE(UtlIsMissing(fit.Summary(kSumProbabilityOfF)));
  // Unlike F and the t values, these two are 0 rather than missing when no degrees of freedom
  // remain.
  EXPECT_EQ(fit.Summary(kSumAdjustedRSquared), 0.0f);
  EXPECT_EQ(fit.Summary(kSumErrorStdDev), 0.0f);
}

// A dependent in small units has a tiny residual sum of squares without
// being an exact fit: its t values are those of the same data in large units.
TEST(SolveRegression, SmallUnitsAreNotAnExactFit) {
  std::vector<double> tiny;
  for (double y : kY5) tiny.push_back(y * 1e-6);
  Fit fit({kX5}, tiny);
  ASSERT_EQ(fit.code, 0);
  const auto ref = ReadFixture("ols_linear.csv").at(0);
  // The residual sum of squares is about 0.107 for kY5 and scales with the square of the unit,
  // giving about 1.07e-13. Coefficients and standard errors shrink by the same factor, so t and p
  // must not change.
  EXPECT_LT(fit.Summary(kSumResidualSS), 1e-12f);
  ExpectClose(fit.T(0), ref[4], "t0");
  ExpectClose(fit.T(1), ref[5], "t1");
  ExpectClose(fit.P(1), ref[7], "p1");
}

TEST(SolveRegression, AConstantDependentHasNoRSquared) {
  // The total sum of squares is 0, so R squared would be 0 / 0.
  Fit fit({kX5}, {4, 4, 4, 4, 4});
  EXPECT_TRUE(UtlIsMissing(fit.Summary(kSumRSquared)));
  EXPECT_TRUE(UtlIsMissing(fit.Summary(kSumAdjustedRSquared)));
}

// The regressor explains nothing: SST - SSE is rounding and may come out
// below 0, which is an F of 0, not a domain error of its probability.
TEST(SolveRegression, ANegativeFFromRoundingIsZero) {
  // Declared before the fit so that it catches messages from the solve in Fit's constructor.
  MessageCapture capture;
  Fit fit({kX5}, {9.3, 8.3, 7.3, 8.3, 9.3});
  ASSERT_EQ(fit.code, 0);
  EXPECT_EQ(fit.Summary(kSumF), 0.0f);
  EXPECT_EQ(fit.Summary(kSumProbabilityOfF), 1.0f);
  EXPECT_EQ(capture.Count(), 0u);
}

TEST(SolveRegression, SingularRegressorsGive205) {
  std::vector<double> triple;
  for (double x : kX5) triple.push_back(3 * x);
  // An exact copy and a multiple by 3 are both linearly dependent on the first regressor. The
  // result record still comes back, only without an inverse.
  for (const auto& second : {kX5, triple}) {
    Fit fit({kX5, second}, kY5);
    EXPECT_EQ(fit.code, 205);
    ASSERT_NE(fit.result, nullptr);
    EXPECT_EQ(fit.result->inverseXtX, nullptr);
  }
}

TEST(SolveRegression, FewerRowsThanParametersGive204) {
  // One row cannot fix two parameters, and neither can none. Two rows for two parameters are
  // accepted, as the test without degrees of freedom shows.
  Fit one({{1}}, {2});
  EXPECT_EQ(one.code, 204);
  Fit none({{}}, {});
  EXPECT_EQ(none.code, 204);
}

// Ill-conditioned but real: the moments of x = 1..1000 up to x^10.
TEST(SolveRegression, AnOrderFivePolynomialOnAThousandRowsIsSolved) {
  std::vector<std::vector<double>> powers(5);
  std::vector<double> y;
  for (int i = 1; i <= 1000; ++i) {
    double x = i;
    for (int k = 0; k < 5; ++k) powers[k].push_back(std::pow(x, k + 1));
    // The cubic reaches 1000 at the last row, while the i % 7 ripple stays within 0.6. What the
    // polynomial leaves unexplained is about 5e-7 of the variance, just inside the bound below.
    // The matrix elements run from 1000 to nearly 1e32, so a fixed limit on pivot size would
    // wrongly call it singular.
    y.push_back(0.5 + 0.01 * x + 1e-6 * x * x * x + 0.1 * (i % 7));
  }
  Fit fit(powers, y);
  EXPECT_EQ(fit.code, 0);
  EXPECT_GT(fit.Summary(kSumRSquared), 0.999999f);
}

TEST(SolveRegression, WithoutAConstantKCountsTheSlopesOnly) {
  // The matrix still carries the row and column of ones; hasConstant = 0 makes the solver leave
  // them out. One parameter on five rows leaves 4 degrees of freedom.
  Fit fit({kX5}, kY5, 0);
  ASSERT_EQ(fit.code, 0);
  EXPECT_EQ(fit.result->hasConstant, 0);
  EXPECT_EQ(fit.Summary(kSumParameters), 1.0f);
  EXPECT_EQ(fit.Summary(kSumDegreesOfFreedom), 4.0f);
  // b = sum xy / sum x^2; F = df b'Gb / (p SSE).
  double sxy = 0, sxx = 0, syy = 0;
  for (int i = 0; i < 5; ++i) sxy += kX5[i] * kY5[i], sxx += kX5[i] * kX5[i], syy += kY5[i] * kY5[i];
  double b = sxy / sxx, sse = syy - b * sxy;
  ExpectClose(fit.Coef(0), b, "slope");
  ExpectClose(fit.Summary(kSumF), 4 * b * b * sxx / sse, "F");
}

TEST(SolveRegression, AUserBreakStopsTheSolve) {
  // Requested before Fit is built, because its constructor runs the solve. The record exists by
  // the time the break is seen, but the coefficients do not.
  UtlRequestUserBreak();
  Fit fit({kX5}, kY5);
  EXPECT_EQ(fit.code, 20273);
  ASSERT_NE(fit.result, nullptr);
  EXPECT_EQ(fit.result->coefficients, nullptr);
}

TEST(SolveRegression, NoMemoryForTheRecordIs20046) {
  // Built before the failure is armed, so that the solver's first allocation, the record itself,
  // is the one that fails. Only then is the return value null.
  DoubleMatrix* moments = Moments({kX5}, kY5);
  int16_t code = 0;
  UtlFailNextAllocations(1);
  EXPECT_EQ(SolveRegression(moments, 1, 5, &code), nullptr);
  EXPECT_EQ(code, 20046);
  FreeDoubleMatrix(&moments);
}

TEST(SolveRegression, AnyAllocationFailingLeaksNothing) {
  MessageCapture capture;
  DoubleMatrix* moments = Moments({kX5}, kY5);
  for (int k = 1; k <= 60; ++k) {
    int16_t code = 0;
    // Fails the k-th allocation of the solve; 0 disarms it before the cleanup. Whatever comes
    // back, null, partial or complete, is released through the same call.
    UtlFailAllocationAt(k);
    RegressionResult* result = SolveRegression(moments, 1, 5, &code);
    UtlFailAllocationAt(0);
    FreeRegressionResult(&result);
  }
  FreeDoubleMatrix(&moments);
}

}  // namespace
