/*
 * Runs the ANOVA command through scripts and checks the datasets it leaves behind. Each test
 * stores factor and response columns with Floats, runs one command, then reads results named after
 * the response, such as y_SUMSQ. The tests cover an unbalanced two-factor design, designs that
 * must fail with a given error number, and NIST data with certified results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "statistics_support.h"

namespace {

using Anova = StatisticsScripts;

TEST_F(Anova, TwoUnbalancedFactorsGetTheirPartialSumsOfSquares) {
  Floats("a", {1, 1, 1, 2, 2, 2, 1, 2});
  Floats("b", {1, 2, 3, 1, 2, 3, 2, 3});
  Floats("y", {3.1, 4.0, 5.2, 4.1, 5.3, 6.0, 4.4, 6.2});
  RunClean("ANOVA y {a b};");
  EXPECT_EQ(Texts("y_SOURCE"), (std::vector<std::string>{"a", "b", "Error"}));
  // The design is unbalanced, so the two partial sums need not add up to the model's. The F values
  // follow from them: 0.113333 / 4 is an error mean square of 0.0283333, and 1.83333 / 0.0283333
  // gives 64.7059.
  ExpectNear(Values("y_SUMSQ"), {1.83333, 4.87417, 0.113333}, 1e-5);
  ExpectNear(Values("y_DF"), {1, 2, 4}, 0);
  ExpectNear(Values("y_F"), {64.7059, 86.0147}, 1e-5);
  ExpectNear(Values("y_PROBF"), {0.00129656, 0.000516356}, 1e-5);
  const std::vector<double> summary = Values("y_SUMMARY");
  ASSERT_EQ(summary.size(), size_t{kSummarySize});
  EXPECT_NEAR(summary[kSumRSquared], 0.985813, 1e-6);
  EXPECT_NEAR(summary[kSumF], 92.6520, 92.652 * 1e-5);
  EXPECT_NEAR(summary[kSumProbabilityOfF], 0.000375573, 0.000375573 * 1e-5);
  EXPECT_EQ(Texts("y_ANOVA").size(), 12u);
}

TEST_F(Anova, RefusesDesignsItCannotHold) {
  struct Case {
    std::vector<double> factor;
    int number;
  };
  const std::vector<Case> cases = {
      {{0, 10, 0, 10, 0, 10, 0, 10, 0, 10, 0, 10}, 205},  // nine levels between never occur
      {{0, 1e30, 0, 1e30}, 214},                          // a span no integer holds
      {{3, 3, 3, 3}, 210},
  };
  for (const Case& c : cases) {
    Floats("f", c.factor);
    std::vector<double> y;
    for (size_t i = 0; i < c.factor.size(); ++i) y.push_back(double(i));
    Floats("y", y);
    RunFailing("ANOVA y {f};", c.number);
  }
  std::vector<double> fifty, other;
  // Both factors have 50 levels, as 7 and 50 share no divisor, but i and i + 50 give the same
  // pair.
  for (int i = 0; i < 100; ++i) fifty.push_back(i % 50), other.push_back((i * 7) % 50);
  Floats("g", fifty);
  Floats("h", other);
  Floats("z", fifty);
  RunFailing("ANOVA z {g h};", 214);
  // Here f still holds the constant column of the last case, yet 73 is expected and not 210.
  RunFailing("ANOVA y {f} Residuals;", 73);
}

// The NIST sets: each digit count is what the float data keep.
TEST_F(Anova, NistSetsReachTheirCertifiedValues) {
  struct Case {
    const char* file;
    // The least number of correct digits, as a log relative error, for the table's values and for
    // the residual standard deviation.
    double sums, residualSd;
  };
  for (const Case& c : {Case{"nist_sirstv.csv", 4.2, 5.5}, Case{"nist_smls01.csv", 6.4, 6.4}}) {
    SCOPED_TRACE(c.file);
    std::vector<double> level, y;
    for (const auto& row : ReadFixture(c.file)) level.push_back(row[0]), y.push_back(row[1]);
    Floats("level", level);
    Floats("y", y);
    RunClean("ANOVA y {level};");
    const auto between = ReadCertified(c.file, "between");  // df, SS, MS, F
    const auto within = ReadCertified(c.file, "within");    // df, SS, MS
    const auto ss = Values("y_SUMSQ");
    const auto ms = Values("y_MEANSQ");
    const auto summary = Values("y_SUMMARY");
    EXPECT_EQ(Values("y_DF"), (std::vector<double>{between[0], within[0]}));
    for (auto [actual, expected] : {std::pair{ss[0], between[1]}, std::pair{ss[1], within[1]},
                                    std::pair{ms[0], between[2]}, std::pair{ms[1], within[2]},
                                    std::pair{Values("y_F")[0], between[3]},
                                    std::pair{summary[kSumRSquared], ReadCertified(c.file, "r2")[0]}})
      EXPECT_GE(LogRelativeError(actual, expected), c.sums) << actual << " " << expected;
    EXPECT_GE(LogRelativeError(summary[kSumErrorStdDev], ReadCertified(c.file, "sd")[0]), c.residualSd);
  }
}

}  // namespace
