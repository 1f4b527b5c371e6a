/*
 * Runs Regress and related commands as script text and checks the columns they leave behind. A
 * test first puts its data on the sheet, then runs a script that must end cleanly or fail with a
 * given number, and reads the results back by column name. Result names start with the dependent's
 * name, so the coefficients for y are looked up as y_COEFS. Expected numbers come from the
 * ols_linear fixtures or are small enough to work out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "statistics_support.h"

namespace {

using Strings = std::vector<std::string>;

class RegressCommand : public StatisticsScripts {
 protected:
  void LinearData() {
    Floats("x", {1, 2, 3, 4, 5});
    Floats("y", {2.1, 3.9, 6.2, 7.8, 10.1});
  }
  // The columns after x and y.
  Strings ResultNames() const {
    // Holds only while x and y are the first two columns of the sheet; with fewer than two names
    // the offset would run past the end.
    Strings names = ColumnNames();
    return Strings(names.begin() + 2, names.end());
  }
};

TEST_F(RegressCommand, WritesItsColumnsInOrderAndAgainInTheSamePlaces) {
  LinearData();
  const std::string text = "Regress y {x} Predicted Residuals ConfidenceBounds = {95};";
  RunClean(text);
  EXPECT_EQ(ResultNames(), (Strings{"y_REGRESS", "y_SUMMARY", "y_VARS", "y_COEFS", "y_STDERR", "y_TVALS", "y_PROBT",
                                    "y_PRED", "y_UP950", "y_DN950", "y_RESID"}));
  EXPECT_EQ(Texts("y_REGRESS").size(), 12u);
  EXPECT_EQ(Texts("y_REGRESS")[10], "F(K-1, df)");
  EXPECT_EQ(Texts("y_VARS"), (Strings{"CONSTANT", "x"}));

  // The row holds pairs, constant first and slope second: coefficients, standard errors, t values,
  // probabilities.
  const auto ref = ReadFixture("ols_linear.csv").at(0);
  ExpectNear(Values("y_COEFS"), {ref[0], ref[1]}, 1e-5, 1e-6);
  ExpectNear(Values("y_STDERR"), {ref[2], ref[3]}, 1e-5);
  ExpectNear(Values("y_TVALS"), {ref[4], ref[5]}, 1e-4);
  ExpectNear(Values("y_PROBT"), {ref[6], ref[7]}, 1e-4);
  const auto summary = ReadFixture("ols_linear_summary.csv").at(0);
  ExpectNear(Values("y_SUMMARY"), summary, 1e-5);
  // The fitted line is 0.05 + 1.99x, so x = 1 gives 2.04. Residuals are observed minus fitted: 2.1
  // - 2.04 = 0.06.
  ExpectNear(Values("y_PRED"), {2.04, 4.03, 6.02, 8.01, 10.0}, 0, 1e-5);
  ExpectNear(Values("y_RESID"), {0.06, -0.13, 0.18, -0.21, 0.10}, 0, 1e-5);
  std::vector<double> upper, lower;
  for (const auto& r : ReadFixture("ols_linear_bounds.csv")) upper.push_back(r[2]), lower.push_back(r[3]);
  ExpectNear(Values("y_UP950"), upper, 1e-5);
  ExpectNear(Values("y_DN950"), lower, 1e-5);

  // A second run must reuse the column numbers of the first and add no column, so both the numbers
  // and the count of 11 are compared.
  std::vector<int> numbers;
  for (const std::string& name : ResultNames()) numbers.push_back(ColumnNumber(name.c_str()));
  RunClean(text);
  std::vector<int> again;
  for (const std::string& name : ResultNames()) again.push_back(ColumnNumber(name.c_str()));
  EXPECT_EQ(again, numbers);
  EXPECT_EQ(ResultNames().size(), 11u);
}

TEST_F(RegressCommand, NamesBoundsPolynomialTermsAndCorrelations) {
  Floats("x", {1, 2, 3, 4, 5, 6});
  Floats("y", {1.1, 3.9, 9.2, 15.8, 25.1, 36.3});
  // A confidence level may be a fraction or a percentage, and its name carries tenths of a percent
  // in three digits: 0.95 gives 950, 99 gives 990 and 0.05 gives 050. The bounds bring y_PRED with
  // them although Predicted is not asked for.
  RunClean("Regress y {x} Order = 2 NoConstant ConfidenceBounds = {0.95, 99, 0.05} Correlations;");
  EXPECT_EQ(Texts("y_VARS"), (Strings{"x", "x^^2"}));
  Strings names = ColumnNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "y_POLYREG"), names.end());
  for (const char* bound : {"y_UP950", "y_DN950", "y_UP990", "y_DN990", "y_UP050", "y_DN050", "y_PRED"})
    EXPECT_EQ(Values(bound).size(), 6u) << bound;
  // The variables of the correlations: the terms, then the dependent.
  for (const char* name : {"x_CORR", "x__2_CORR", "y_CORR"}) EXPECT_EQ(Values(name).size(), 3u) << name;
  // The first row is the correlation of x with itself.
  EXPECT_NEAR(Values("x_CORR")[0], 1.0, 1e-6);
}

TEST_F(RegressCommand, ARangeOfThreeNumbersEndsWhereItsCountTakesIt) {
  LinearData();
  // Read as count, start, step: 4 values from 0 by 0.5 end at 1.5. The third is x = 1, where the
  // line gives 2.04.
  RunClean("Regress y on {x} CurveType = Linear PredictionRange = {4, 0, 0.5};");
  ExpectNear(Values("y_PREDX"), {0, 0.5, 1, 1.5}, 0, 1e-6);
  ASSERT_EQ(Values("y_PRED").size(), 4u);
  EXPECT_NEAR(Values("y_PRED")[2], 2.04, 1e-5);
}

TEST_F(RegressCommand, ReadsItsDataSheetAndWritesToTheOutputSheet) {
  LinearData();
  RunClean("Regress DataSheet = S, y on {x} OutputDS = Out;");
  const int32_t out = DsFindSheetByName(context_->dataSet, "Out");
  ASSERT_GT(out, 0);
  EXPECT_GT(DsFindColumnByName(out, "y_COEFS"), 0);
  // The results must be on Out alone, so the sheet that holds the data has no y_COEFS.
  EXPECT_EQ(ColumnNumber("y_COEFS"), 0);
}

TEST_F(RegressCommand, AnEmptyGroupIsAnEmptyList) {
  LinearData();
  // Blanks between the braces make no difference. Regress and ANOVA report 230 here, the other
  // three commands 231.
  for (const char* text : {"Regress y {};", "Regress y { };"}) RunFailing(text, 230);
  RunFailing("ANOVA y {};", 230);
  RunFailing("Stats {};", 231);
  RunFailing("Frequencies {};", 231);
  RunFailing("Correlations {};", 231);
}

TEST_F(RegressCommand, ReportsSingularRegressorsAndKeepsWhatItWrote) {
  LinearData();
  // z repeats x, so the two slopes cannot be told apart and no coefficients may be written.
  Floats("z", {1, 2, 3, 4, 5});
  RunFailing("Regress y {x z};", 205);
  EXPECT_EQ(ColumnNumber("y_COEFS"), 0);
}

TEST_F(RegressCommand, PolyregReturnsTheFitAndFillsTheCoefficients) {
  Floats("x", {1, 2, 3, 4, 5});
  Floats("y", {1, 4, 9, 16, 25});
  RunClean("FLOATCOL c; FLOATCOL p = polyreg(x, y, 2, c);");
  ExpectNear(Values("p"), {1, 4, 9, 16, 25}, 0, 1e-4);
  // The data are exactly x squared; coefficients run from the constant up through the powers,
  // hence 0, 0, 1.
  ExpectNear(Values("c"), {0, 0, 1}, 0, 1e-4);
}

}  // namespace
