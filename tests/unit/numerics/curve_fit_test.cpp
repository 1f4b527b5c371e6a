/*
 * Runs FitRegression over small columns and checks coefficients, predictions, bounds, residuals
 * and summary values against exact lines, parabolas and reference fixtures. Most tests go through
 * Fit, which turns a FitOptions into the arguments of one call and can make a chosen allocation
 * fail. A stopped fit sets the code and may return either null or a partly filled
 * RegressionResult, so the code is read before the fields and the result is freed in both cases.
 * The last test repeats many fits with failing allocations and counts the uses of the caller's
 * columns.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "column_support.h"
#include "numerics/double_matrix.h"
#include "support/message_capture.h"

namespace {

const float M = UtlMissingValue();

// One call of FitRegression with the options of the plots and commands.
struct FitOptions {
  // With order 0 and curveType 0, one x column gives a straight line; an order above 0 gives a
  // polynomial with that highest power.
  int16_t order = 0;
  int16_t hasConstant = 1;
  int16_t wantResiduals = 0;
  int16_t wantPredicted = 1;
  int16_t wantCorrelations = 0;
  // The types 0 to 4 are accepted and 5 gives 323. Types 1 and 4 refuse a y that is not above 0
  // with 478; types 2, 3 and 4 refuse such an x with 479.
  int16_t curveType = 0;
  // One pair of upper and lower bound columns is made for each level; left empty, a null matrix is
  // passed.
  std::vector<float> levels;
  std::vector<float> range;  // {count, from, to, by} or empty
};

// failAt above 0: that allocation of the call fails, counted from 1.
RegressionResult* Fit(COL* x, COL* y, const FitOptions& o, int16_t* code, int failAt = 0) {
  // The dependent column goes last. The list and the levels are handed over with the call and not
  // freed here; the range stays with the caller and is freed below.
  ColumnList* list = ListOf({x, y});
  FLOATMAT* levels = nullptr;
  if (!o.levels.empty()) {
    levels = NewFLOATMAT(int32_t(o.levels.size()), 1);
    std::copy(o.levels.begin(), o.levels.end(), levels->Values());
  }
  FLOATMAT* range = nullptr;
  if (!o.range.empty()) {
    range = NewFLOATMAT(4, 1);
    std::copy(o.range.begin(), o.range.end(), range->Values());
  }
  // Set after the list, the levels and the range exist, so that allocation 1 is the first one made
  // by the fit itself.
  UtlFailAllocationAt(failAt);
  RegressionResult* fit = FitRegression(list, o.order, o.hasConstant, o.wantResiduals, o.wantPredicted,
                                        o.wantCorrelations, o.curveType, levels, range, code);
  // Switched off at once, so that a count not yet reached cannot hit an allocation made after the
  // fit.
  UtlFailAllocationAt(0);
  FreeFLOATMAT(&range);
  return fit;
}

// The constant, when there is one, has index 0; the terms follow, for a polynomial in rising
// powers.
double Coef(const RegressionResult* fit, int i) { return fit->coefficients->data[i]; }

void ExpectClose(double actual, double expected, double relative = 1e-6) {
  // The small fixed part keeps the check usable when the expected value is 0.
  EXPECT_NEAR(actual, expected, std::fabs(expected) * relative + 1e-12);
}

using CurveFit = ColumnTest;

TEST_F(CurveFit, ASquareIsFittedByItsPolynomial) {
  COL* x = FloatColumn(Counting(5));
  COL* y = FloatColumn({1, 4, 9, 16, 25});
  int16_t code = 0;
  FitOptions o;
  o.order = 2;
  RegressionResult* fit = Fit(x, y, o, &code);
  ASSERT_NE(fit, nullptr);
  ASSERT_EQ(code, 0);
  // Order 2 with a constant has three coefficients; for y = x * x they are 0, 0 and 1.
  ASSERT_EQ(fit->coefficients->rows, 3);
  EXPECT_NEAR(Coef(fit, 0), 0, 1e-4);
  EXPECT_NEAR(Coef(fit, 1), 0, 1e-4);
  EXPECT_NEAR(Coef(fit, 2), 1, 1e-4);
  ExpectValues(fit->predicted, {1, 4, 9, 16, 25}, 1e-4f);
  EXPECT_EQ(fit->order, 2);
  FreeRegressionResult(&fit);
  EXPECT_EQ(fit, nullptr);
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

TEST_F(CurveFit, PolynomialOrdersUpTo88) {
  std::vector<float> xs, ys;
  for (int i = 1; i <= 100; ++i) xs.push_back(0.01f * float(i)), ys.push_back(std::sin(5.0f * 0.01f * float(i)));
  COL* x = FloatColumn(xs);
  COL* y = FloatColumn(ys);
  MessageCapture capture;
  FitOptions o;
  // One order above the limit is refused outright, with a null result. Order 88 must return a
  // result, though its code is not checked.
  o.order = 89;
  int16_t code = 0;
  EXPECT_EQ(Fit(x, y, o, &code), nullptr);
  EXPECT_EQ(code, 220);
  o.order = 88;
  code = 0;
  RegressionResult* fit = Fit(x, y, o, &code);
  EXPECT_NE(fit, nullptr);
  FreeRegressionResult(&fit);
  // Not more terms than rows.
  COL* five = FloatColumn(Counting(5));
  // Order 5 with a constant has six terms, one more than the five rows, which gives 470.
  o.order = 5;
  code = 0;
  fit = Fit(five, five, o, &code);
  EXPECT_EQ(code, 470);
  FreeRegressionResult(&fit);
  for (COL** c : {&x, &y, &five}) DsFreeColumn(c);
}

TEST_F(CurveFit, AnExponentialIsJudgedInTheUnitsOfTheData) {
  COL* x = FloatColumn(Counting(6));
  COL* y = FloatColumn({2.7f, 4.6f, 8.8f, 14.1f, 25.0f, 40.5f});
  FitOptions o;
  o.curveType = 1;
  int16_t code = 0;
  RegressionResult* fit = Fit(x, y, o, &code);
  ASSERT_NE(fit, nullptr);
  ASSERT_EQ(code, 0);
  // The fixture row holds the factor, the exponent, the mean of y, the total and the residual sum
  // of squares, R-squared in the units of y and last R-squared on the log scale.
  const auto ref = ReadFixture("exp_fit.csv").at(0);
  // Coefficient 0 is the factor itself and not its logarithm, as the predicted values below,
  // factor * exp(exponent * x), show.
  ExpectClose(Coef(fit, 0), ref[0]);
  ExpectClose(Coef(fit, 1), ref[1]);
  ExpectClose(fit->summary[kSumMeanOfDependent], ref[2]);
  ExpectClose(fit->summary[kSumTotalSS], ref[3]);
  EXPECT_NEAR(fit->summary[kSumResidualSS], ref[4], 1e-4);
  ExpectClose(fit->summary[kSumRSquared], ref[5]);
  EXPECT_GT(std::fabs(fit->summary[kSumRSquared] - ref[6]), 1e-4);  // not the log-scale value
  EXPECT_EQ(fit->dependentTransformed, 1);
  // The result refers to the caller's own y column and not to a copy of it.
  EXPECT_EQ(fit->untransformedDependent, y);
  std::vector<float> expected;
  for (int i = 1; i <= 6; ++i) expected.push_back(float(ref[0] * std::exp(ref[1] * i)));
  ExpectValues(fit->predicted, expected, 1e-5f);
  FreeRegressionResult(&fit);
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

// A logarithm needs values above 0: a negative value and a 0 are refused.
TEST_F(CurveFit, LogarithmsOfValuesNotAbove0AreRefused) {
  struct Case {
    int16_t curveType;
    std::vector<float> x, y;
    int16_t code;
  };
  const Case cases[] = {
      {1, {1, 2, 3, 4}, {2, -1, 3, 4}, 478}, {1, {1, 2, 3, 4}, {2, 0, 3, 4}, 478},
      {4, {1, 2, 3, 4}, {2, 0, 3, 4}, 478},  {2, {1, -2, 3, 4}, {2, 3, 3, 4}, 479},
      {3, {0, 2, 3, 4}, {2, 3, 3, 4}, 479},  {4, {0, 2, 3, 4}, {2, 3, 3, 4}, 479},
  };
  for (const Case& c : cases) {
    COL* x = FloatColumn(c.x);
    COL* y = FloatColumn(c.y);
    FitOptions o;
    o.curveType = c.curveType;
    int16_t code = 0;
    RegressionResult* fit = Fit(x, y, o, &code);
    EXPECT_EQ(code, c.code) << c.curveType;
    // This refusal comes with a result object that has no coefficients; testing the pointer alone
    // would take it for a finished fit.
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->coefficients, nullptr);
    FreeRegressionResult(&fit);
    DsFreeColumn(&x);
    DsFreeColumn(&y);
  }
}

TEST_F(CurveFit, APredictionRangeFromTheData) {
  COL* x = FloatColumn(Counting(4));
  COL* y = FloatColumn({3, 5, 7, 9});
  FitOptions o;
  // The count is 10 and the step 0.5; the start comes from the data, whose smallest x is 1, and
  // the end follows as 1 + 9 * 0.5 = 5.5.
  o.range = {10, UtlDataValue(), UtlAutoValue(), 0.5f};
  int16_t code = 0;
  RegressionResult* fit = Fit(x, y, o, &code);
  ASSERT_NE(fit, nullptr);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(fit->rangeUsed, 1);
  std::vector<float> xs, ys;
  for (int i = 0; i < 10; ++i) xs.push_back(1 + 0.5f * float(i)), ys.push_back(1 + 2 * xs.back());
  // With a range, predictionX and predicted have the 10 rows of the range and not the 4 rows of
  // the data.
  ExpectValues(fit->predictionX, xs);
  ExpectValues(fit->predicted, ys, 1e-5f);
  ASSERT_NE(fit->rangeSpec, nullptr);
  // The result keeps count, start and step, already resolved to numbers; the end follows from
  // them.
  EXPECT_EQ(fit->rangeSpec->rows, 3);
  EXPECT_EQ(fit->rangeSpec->Values()[0], 10.0f);
  EXPECT_EQ(fit->rangeSpec->Values()[1], 1.0f);
  EXPECT_EQ(fit->rangeSpec->Values()[2], 0.5f);
  FreeRegressionResult(&fit);

  // The data can supply a start but not a step, so this is refused with 598.
  o.range = {10, 1, 5, UtlDataValue()};
  code = 0;
  fit = Fit(x, y, o, &code);
  EXPECT_EQ(code, 598);
  FreeRegressionResult(&fit);
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

// The prediction x of a logarithmic regressor is refused like the data.
TEST_F(CurveFit, ARangeThroughZeroOfALogarithmicRegressorIs479) {
  COL* x = FloatColumn(Counting(4));
  COL* y = FloatColumn({3, 5, 7, 9});
  // The x data, 1 to 4, have logarithms, so the 479 can only come from the range, which starts at
  // 0 or at -1.
  for (float from : {0.0f, -1.0f}) {
    FitOptions o;
    o.curveType = 3;
    o.range = {5, from, UtlAutoValue(), 1};
    int16_t code = 0;
    RegressionResult* fit = Fit(x, y, o, &code);
    EXPECT_EQ(code, 479) << from;
    FreeRegressionResult(&fit);
  }
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

TEST_F(CurveFit, TheCallersRangeIsCompletedOnACopy) {
  COL* x = FloatColumn(Counting(4));
  COL* y = FloatColumn({3, 5, 7, 9});
  FLOATMAT* range = NewFLOATMAT(4, 1);
  const float members[] = {UtlAutoValue(), 1, 4, 0.5f};
  std::copy(members, members + 4, range->Values());
  // The automatic count is 1 + (4 - 1) / 0.5 = 7. The second pass uses the same matrix again and
  // would not test the completion if the first had written the 7 into it.
  for (int pass = 0; pass < 2; ++pass) {
    int16_t code = 0;
    RegressionResult* fit = FitRegression(ListOf({x, y}), 0, 1, 0, 1, 0, 0, nullptr, range, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fit->rangeSpec->Values()[0], 7.0f);
    FreeRegressionResult(&fit);
    // The caller's member must still have the exact bits of the automatic value.
    EXPECT_EQ(UtlFloatBits(range->Values()[0]), kUtlAutoBits);
  }
  FreeFLOATMAT(&range);
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

TEST_F(CurveFit, ARangeWithTwoRegressorsIsIgnoredWithAWarning) {
  MessageCapture capture;
  COL* a = FloatColumn({1, 2, 3, 4, 5, 6});
  COL* b = FloatColumn({1, 0, 2, 1, 3, 1});
  COL* y = FloatColumn({2, 3, 6, 6, 9, 8.5f});
  FLOATMAT* range = NewFLOATMAT(4, 1);
  // The specification is complete in itself, with a step of (5 - 1) / 4 = 1, so the second
  // regressor is the reason for the warning.
  const float members[] = {5, 1, 5, UtlAutoValue()};
  std::copy(members, members + 4, range->Values());
  int16_t code = 0;
  RegressionResult* fit = FitRegression(ListOf({a, b, y}), 0, 1, 0, 1, 0, 0, nullptr, range, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(fit->rangeUsed, 0);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Last().number, 10326);
  // Six predictions, one per data row, and not the five that the range asks for.
  EXPECT_EQ(ValuesOf(fit->predicted).size(), 6u);
  FreeRegressionResult(&fit);
  FreeFLOATMAT(&range);
  for (COL** c : {&a, &b, &y}) DsFreeColumn(c);
}

TEST_F(CurveFit, BoundsOfANewObservation) {
  COL* x = FloatColumn(Counting(5));
  COL* y = FloatColumn({2.1f, 3.9f, 6.2f, 7.8f, 10.1f});
  FitOptions o;
  // The first level is a probability; the second, 1, is a special case checked further down.
  o.levels = {0.95f, 1.0f};
  o.wantResiduals = 1;
  int16_t code = 0;
  RegressionResult* fit = Fit(x, y, o, &code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(fit->bounds->count, 2);
  std::vector<float> upper, lower, predicted;
  for (const auto& r : ReadFixture("ols_linear_bounds.csv"))
    predicted.push_back(float(r[1])), upper.push_back(float(r[2])), lower.push_back(float(r[3]));
  ExpectValues(fit->predicted, predicted, 1e-5f);
  ExpectValues(fit->bounds->upper->columns[0], upper, 1e-5f);
  ExpectValues(fit->bounds->lower->columns[0], lower, 1e-5f);
  // A level of 1 gives one standard deviation of the error times the factor.
  std::vector<float> wide = ValuesOf(fit->bounds->upper->columns[1]);
  // Five rows less two coefficients leave 3 degrees of freedom. The bounds at 0.95 lie t times as
  // far from the fit as those at level 1, so multiplying the latter by t must give the former.
  const double t = 3.18244630528371;  // t(0.975, 3)
  for (int i = 0; i < 5; ++i) EXPECT_NEAR((wide[i] - predicted[i]) * t, upper[i] - predicted[i], 1e-4);
  std::vector<float> residuals;
  // A residual is the observed value minus the predicted one.
  for (int i = 0; i < 5; ++i) residuals.push_back(ValuesOf(y)[i] - predicted[i]);
  ExpectValues(fit->residuals, residuals, 1e-5f);
  FreeRegressionResult(&fit);
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

// Without a constant term the prediction factor has no leading 1.
TEST_F(CurveFit, BoundsOfAPolynomialWithoutAConstant) {
  COL* x = FloatColumn(Counting(7));
  COL* y = FloatColumn({1.2f, 4.1f, 9.8f, 15.2f, 26.1f, 35.0f, 50.3f});
  FitOptions o;
  o.order = 2;
  // Two coefficients remain, for x and for its square.
  o.hasConstant = 0;
  o.levels = {0.9f};
  int16_t code = 0;
  RegressionResult* fit = Fit(x, y, o, &code);
  ASSERT_EQ(code, 0);
  std::vector<float> upper, lower, predicted;
  for (const auto& r : ReadFixture("poly_no_constant_bounds.csv"))
    predicted.push_back(float(r[1])), upper.push_back(float(r[2])), lower.push_back(float(r[3]));
  ExpectValues(fit->predicted, predicted, 1e-5f);
  ExpectValues(fit->bounds->upper->columns[0], upper, 1e-5f);
  ExpectValues(fit->bounds->lower->columns[0], lower, 1e-5f);
  FreeRegressionResult(&fit);
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

TEST_F(CurveFit, MissingRowsStayMissing) {
  // The third row lacks x and the fourth lacks y, which leaves 4 of 6 rows for the fit.
  COL* x = FloatColumn({1, 2, M, 4, 5, 6});
  COL* y = FloatColumn({2, 4, 6, M, 10, 12.5f});
  FitOptions o;
  o.wantResiduals = 1;
  o.levels = {0.9f};
  int16_t code = 0;
  RegressionResult* fit = Fit(x, y, o, &code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(fit->summary[kSumObservations], 4.0f);
  EXPECT_EQ(fit->summary[kSumMissingObservations], 2.0f);
  // The outputs keep the row positions of the data. The fourth row stays missing even though its x
  // is known and a prediction could be computed.
  for (COL* column : {fit->predicted, fit->residuals, fit->bounds->upper->columns[0]}) {
    std::vector<float> v = ValuesOf(column);
    EXPECT_TRUE(UtlIsMissing(v[2]));
    EXPECT_TRUE(UtlIsMissing(v[3]));
    EXPECT_FALSE(UtlIsMissing(v[0]));
  }
  FreeRegressionResult(&fit);
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

TEST_F(CurveFit, WithoutAnXColumnTheRowNumbersStandIn) {
  COL* y = FloatColumn({3, 5, 7, 9, 11, 13});
  FitOptions o;
  int16_t code = 0;
  // Row numbers from 1 take the place of x, so these values lie on y = 1 + 2 * row.
  RegressionResult* fit = Fit(nullptr, y, o, &code);
  ASSERT_EQ(code, 0);
  ExpectValues(fit->predictionX, Counting(6));
  EXPECT_NEAR(Coef(fit, 0), 1, 1e-5);
  EXPECT_NEAR(Coef(fit, 1), 2, 1e-5);
  FreeRegressionResult(&fit);
  COL* none = FloatColumn({});
  code = 0;
  // With neither x nor rows there is nothing to number: the result is null and the code 339.
  EXPECT_EQ(Fit(nullptr, none, o, &code), nullptr);
  EXPECT_EQ(code, 339);
  DsFreeColumn(&y);
  DsFreeColumn(&none);
}

TEST_F(CurveFit, NoConstantAndCorrelations) {
  COL* x = FloatColumn(Counting(5));
  COL* y = FloatColumn({2.1f, 3.9f, 6.2f, 7.8f, 10.1f});
  FitOptions o;
  o.hasConstant = 0;
  o.wantCorrelations = 1;
  int16_t code = 0;
  RegressionResult* fit = Fit(x, y, o, &code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(fit->coefficients->rows, 1);
  // Without a constant R-squared is the squared correlation of y and the fit.
  ExpectClose(fit->summary[kSumRSquared], 0.9973053319148926, 1e-5);
  ASSERT_NE(fit->correlations, nullptr);
  // Without a constant the fit is a multiple of x, so its correlation with y is that of x and y,
  // the square root of R-squared.
  EXPECT_NEAR(fit->correlations->At(0, 1), std::sqrt(0.9973053319148926), 1e-6);
  FreeRegressionResult(&fit);
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

TEST_F(CurveFit, AnOrderFivePolynomialOnAThousandRows) {
  std::vector<float> xs, ys;
  for (int i = 1; i <= 1000; ++i) {
    double x = i;
    xs.push_back(float(x));
    // The term in i % 7 adds a ripple of at most 0.6 to values that rise beyond 1000. The hard
    // part is the scale: the moments of order 5 go up to the tenth power of x, which is 1e30 at
    // the last row, beside a row count of 1000.
    ys.push_back(float(0.5 + 0.01 * x + 1e-6 * x * x * x + 0.1 * (i % 7)));
  }
  COL* x = FloatColumn(xs);
  COL* y = FloatColumn(ys);
  FitOptions o;
  o.order = 5;
  int16_t code = 0;
  RegressionResult* fit = Fit(x, y, o, &code);
  EXPECT_EQ(code, 0);
  EXPECT_GT(fit->summary[kSumRSquared], 0.999999f);
  FreeRegressionResult(&fit);
  DsFreeColumn(&x);
  DsFreeColumn(&y);
}

// Every fit, finished or stopped by a code or by memory running out at any
// allocation, gives back exactly the uses it took of the caller's columns and
// leaves no column of its own behind.
TEST_F(CurveFit, OwnershipOfColumns) {
  MessageCapture capture;
  struct Case {
    const char* what;
    bool nullX;
    int16_t curveType;
    int16_t order;
    bool range;
    std::vector<float> y;
    int16_t code;
  };
  const std::vector<float> positive = {2.7f, 4.6f, 8.8f, 14.1f, 25.0f, 40.5f};
  std::vector<Case> cases;
  // The curve types 0 to 4, each without and with a prediction range, are fits that finish.
  for (int16_t type = 0; type <= 4; ++type)
    for (bool range : {false, true}) cases.push_back({"type", false, type, 0, range, positive, 0});
  cases.push_back({"null x", true, 0, 0, false, positive, 0});
  // The row numbers start at 1, so their logarithms exist.
  cases.push_back({"null x, log x, range", true, 3, 0, true, positive, 0});
  cases.push_back({"polynomial, range", false, 0, 2, true, positive, 0});
  cases.push_back({"478", false, 4, 0, false, {2.7f, 4.6f, 0, 14.1f, 25.0f, 40.5f}, 478});
  // Order 6 with a constant has seven terms for six rows.
  cases.push_back({"470", false, 0, 6, false, positive, 470});
  cases.push_back({"323", false, 5, 0, false, positive, 323});

  for (const Case& c : cases) {
    COL* x = FloatColumn(Counting(6));
    COL* y = FloatColumn(c.y);
    // With k = 0 no allocation fails; a k above 0 stops the fit at its allocation number k, and a
    // k larger than the number of allocations lets it finish.
    for (int k = 0; k <= 400; ++k) {
      FitOptions o;
      o.curveType = c.curveType;
      o.order = c.order;
      o.levels = {0.95f};
      o.wantResiduals = 1;
      // The range runs 1.5, 2.5, 3.5, 4.5, above 0 throughout, so the logarithmic types accept it
      // too.
      if (c.range) o.range = {4, 1.5f, UtlAutoValue(), 1};
      int16_t code = 0;
      RegressionResult* fit = Fit(c.nullX ? nullptr : x, y, o, &code, k);
      // With a failing allocation the code may be that of the failure, so the expected code holds
      // for k = 0 only.
      if (k == 0) {
        EXPECT_EQ(code, c.code) << c.what << " type " << c.curveType << " range " << c.range;
      }
      FreeRegressionResult(&fit);
      // One use is the caller's own: a higher count means that the fit kept a use, a lower one
      // that it released a use it had not taken. The assertion stops at the first k that goes
      // wrong.
      ASSERT_EQ(x->useCount, 1) << c.what << " k " << k;
      ASSERT_EQ(y->useCount, 1) << c.what << " k " << k;
      // Called after each fit, so that a stop set during one k does not carry over to the next.
      UtlResetRunStop();
    }
    DsFreeColumn(&x);
    DsFreeColumn(&y);
    // Only the caller's two columns were alive: none of the fit's is left.
    DsExit();
    ASSERT_EQ(DsSetBlockBytes(32), 0) << c.what << ": a column of the fit outlived it";
    ASSERT_EQ(DsInit(), 0);
  }
}

}  // namespace
