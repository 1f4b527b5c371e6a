// The NIST linear regression datasets: the agreement the fit reaches with
// the certified values, in digits (LRE), from data held as floats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "column_support.h"
#include "numerics/double_matrix.h"
#include "numerics/regression.h"
#include "statistics_support.h"
#include "support/message_capture.h"

namespace {

// Order 0 takes the regressors as they stand, as with the six of Longley; a positive order builds
// powers of a single x. A bound of 4.5 digits allows a relative error of about 3e-5.
struct NistCase {
  const char* file;
  int regressors;  // columns after y; a polynomial has one
  int16_t order;
  double coefficients, stdErrors, residualSd, rSquared;  // LRE reached at least
};

// The fixture's columns: y first, then the regressors.
std::vector<std::vector<float>> Columns(const char* file) {
  // Turns rows into columns. The resize does nothing after the first row as long as the rows are
  // equally long; the cast to float brings in the rounding that the bounds allow for.
  std::vector<std::vector<float>> columns;
  for (const auto& row : ReadFixture(file)) {
    columns.resize(row.size());
    for (size_t c = 0; c < row.size(); ++c) columns[c].push_back(static_cast<float>(row[c]));
  }
  return columns;
}

// The loop runs over the expected values, so the matrix must hold at least that many. 15 is the
// highest score possible.
double SmallestLre(const DoubleMatrix* actual, const std::vector<double>& expected) {
  double smallest = 15.0;
  for (size_t i = 0; i < expected.size(); ++i)
    smallest = std::min(smallest, LogRelativeError(actual->data[i], expected[i]));
  return smallest;
}

using NistRegression = ColumnTest;

TEST_F(NistRegression, FitsReachTheDigitsTheFloatDataKeep) {
  const std::vector<NistCase> cases = {
      {"nist_norris.csv", 1, 0, 4.5, 4.9, 4.9, 9.0},
      {"nist_longley.csv", 6, 0, 4.4, 5.6, 6.8, 8.8},
      {"nist_pontius.csv", 1, 2, 5.5, 4.7, 4.7, 11},
      {"nist_wampler3.csv", 1, 5, 7.0, 9.5, 9.5, 12},
      {"nist_wampler4.csv", 1, 5, 7.0, 9.5, 9.5, 12},
  };
  for (const NistCase& c : cases) {
    SCOPED_TRACE(c.file);
    auto data = Columns(c.file);
    std::vector<COL*> columns;
    ColumnList* list = DsNewColumnList(c.regressors + 1);
    // The regressors go in first and y last, although the fixture has y in front: the fit takes
    // the last entry of the list as the dependent variable.
    for (int j = 1; j <= c.regressors; ++j) columns.push_back(FloatColumn(data[size_t(j)]));
    columns.push_back(FloatColumn(data[0]));
    for (COL* column : columns) DsAppendToColumnList(list, column);
    int16_t code = 0;
    RegressionResult* fit = FitRegression(list, c.order, 1, 0, 0, 0, 0, nullptr, nullptr, &code);
    // Both checks are fatal because the lines below read through fit and its matrices.
    ASSERT_NE(fit, nullptr);
    ASSERT_EQ(code, 0);
    EXPECT_GE(SmallestLre(fit->coefficients, ReadCertified(c.file, "b")), c.coefficients);
    EXPECT_GE(SmallestLre(fit->stdErrors, ReadCertified(c.file, "se")), c.stdErrors);
    EXPECT_GE(LogRelativeError(fit->summaryWide[kSumErrorStdDev], ReadCertified(c.file, "sd")[0]), c.residualSd);
    EXPECT_GE(LogRelativeError(fit->summaryWide[kSumRSquared], ReadCertified(c.file, "r2")[0]), c.rSquared);
    FreeRegressionResult(&fit);
    // Looping by reference hands DsFreeColumn the address of the vector's own pointer, not of a
    // copy.
    for (COL*& column : columns) DsFreeColumn(&column);
  }
}

TEST_F(NistRegression, AnExactPolynomialHasNoErrorLeft) {
  auto data = Columns("nist_wampler1.csv");
  COL* x = FloatColumn(data[1]);
  COL* y = FloatColumn(data[0]);
  int16_t code = 0;
  RegressionResult* fit = FitRegression(ListOf({x, y}), 5, 1, 0, 0, 0, 0, nullptr, nullptr, &code);
  ASSERT_NE(fit, nullptr);
  ASSERT_EQ(code, 0);
  EXPECT_GE(SmallestLre(fit->coefficients, ReadCertified("nist_wampler1.csv", "b")), 7.0);
  // The true error of an exact fit is zero, and a relative error against zero means nothing. The
  // bounds are therefore absolute and scaled by the largest y.
  const double largest = *std::max_element(data[0].begin(), data[0].end());
  // Order 5 and the constant make six coefficients.
  for (int i = 0; i < 6; ++i) EXPECT_LE(fit->stdErrors->data[i], 1e-7 * largest);
  EXPECT_LE(fit->summaryWide[kSumErrorStdDev], 1e-7 * largest);
  EXPECT_GE(LogRelativeError(fit->summaryWide[kSumRSquared], 1.0), 12);
  FreeRegressionResult(&fit);
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

TEST_F(NistRegression, MomentsWithoutACorrectDigitAreSingular) {
  auto data = Columns("nist_filip.csv");
  COL* x = FloatColumn(data[1]);
  COL* y = FloatColumn(data[0]);
  int16_t code = 0;
  RegressionResult* fit = FitRegression(ListOf({x, y}), 10, 1, 0, 1, 0, 0, nullptr, nullptr, &code);
  // Singular moments still return a result, only without coefficients or predictions. A caller
  // must look at the code before using the matrices and must free the result all the same.
  EXPECT_EQ(code, 205);
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(fit->coefficients, nullptr);
  EXPECT_EQ(fit->predicted, nullptr);
  FreeRegressionResult(&fit);

  // The same order on x = 0.01 .. 1.00 still fits.
  std::vector<float> xs, ys;
  for (int i = 1; i <= 100; ++i) xs.push_back(0.01f * float(i)), ys.push_back(std::exp(0.01f * float(i)));
  COL* smooth = FloatColumn(xs);
  COL* values = FloatColumn(ys);
  // Reset so that the 205 of the first fit cannot be taken for the outcome of this one.
  code = 0;
  fit = FitRegression(ListOf({smooth, values}), 10, 1, 0, 1, 0, 0, nullptr, nullptr, &code);
  EXPECT_EQ(code, 0);
  FreeRegressionResult(&fit);
  for (COL** c : {&x, &y, &smooth, &values}) DsFreeColumn(c);
}

TEST_F(NistRegression, TheConstantAloneHasNoF) {
  // y = 1..4 on the constant: n, the sum and the sum of squares.
  const double moments[] = {4, 10, 10, 30};
  DoubleMatrix* m = DoubleMatrixFromArray(moments, 2, 2);
  MessageCapture messages;
  int16_t code = 0;
  RegressionResult* fit = SolveRegression(m, 1, 4, &code);
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_NEAR(fit->coefficients->data[0], 2.5, 1e-12);
  // With no regressor beside the constant, F has zero numerator degrees of freedom. Both it and
  // its probability come back as missing, and this counts as neither a message nor an error.
  EXPECT_TRUE(UtlIsMissing(fit->summary[kSumF]));
  EXPECT_TRUE(UtlIsMissing(fit->summary[kSumProbabilityOfF]));
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(work_->errorWord, 0);
  FreeRegressionResult(&fit);
  // The moments still belong to the test after the solve.
  FreeDoubleMatrix(&m);
}

TEST_F(NistRegression, AListOfOneEntryIsRefused) {
  COL* y = FloatColumn({1, 2, 3});
  int16_t code = 0;
  // One entry leaves y without a regressor. The refusal gives a null result, so only the column
  // needs freeing.
  EXPECT_EQ(FitRegression(ListOf({y}), 0, 1, 0, 0, 0, 0, nullptr, nullptr, &code), nullptr);
  EXPECT_EQ(code, 75);
  DsFreeColumn(&y);
}

// The same sets through the command: the float columns it writes.
class NistRegressCommand : public StatisticsScripts {
 protected:
  // names[c] labels fixture column c, so y must be named first and there may be no more names than
  // columns. The values pass through float, so they carry the same rounding as in the direct fits.
  void Load(const char* file, const std::vector<const char*>& names) {
    auto data = Columns(file);
    for (size_t c = 0; c < names.size(); ++c) Floats(names[c], std::vector<double>(data[c].begin(), data[c].end()));
  }
  static double Smallest(const std::vector<double>& actual, const std::vector<double>& expected) {
    double smallest = 15.0;
    // at() throws when the command wrote fewer values than are certified, so a short column fails
    // the test.
    for (size_t i = 0; i < expected.size(); ++i) smallest = std::min(smallest, LogRelativeError(actual.at(i), expected[i]));
    return smallest;
  }
};

TEST_F(NistRegressCommand, WrittenColumnsMeetTheSameBounds) {
  struct Case {
    const char* file;
    std::vector<const char*> names;
    const char* text;
    double coefficients, stdErrors, residualSd, rSquared;
  };
  // The bounds for R squared are 6.5 here against 8.8 and 11 in the direct fits, since a float
  // column keeps only about seven digits.
  const std::vector<Case> cases = {
      {"nist_longley.csv", {"y", "x1", "x2", "x3", "x4", "x5", "x6"}, "Regress y {x1 x2 x3 x4 x5 x6};", 4.4, 5.6, 6.5,
       6.5},
      {"nist_pontius.csv", {"y", "x"}, "Regress y {x} Order = 2;", 5.5, 4.7, 4.7, 6.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Load(c.file, c.names);
    RunClean(c.text);
    EXPECT_GE(Smallest(Values("y_COEFS"), ReadCertified(c.file, "b")), c.coefficients);
    EXPECT_GE(Smallest(Values("y_STDERR"), ReadCertified(c.file, "se")), c.stdErrors);
    const std::vector<double> summary = Values("y_SUMMARY");
    // The summary column uses the same slot numbers as the summary arrays of the fit result.
    EXPECT_GE(LogRelativeError(summary.at(kSumErrorStdDev), ReadCertified(c.file, "sd")[0]), c.residualSd);
    EXPECT_GE(LogRelativeError(summary.at(kSumRSquared), ReadCertified(c.file, "r2")[0]), c.rSquared);
  }
}

}  // namespace
