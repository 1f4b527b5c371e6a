/*
 * Checks the Stats command and the structured entry StatsOnColumns by filling columns of sheet S,
 * running one of the two and reading the result columns back by name. Results come in two layouts:
 * by variable, a column such as x_STAT with a row for each statistic, or by result, a column such
 * as _MEAN with a row for each variable. Script tests go through RunClean or RunFailing, which
 * clear the messages first; structured tests build a column list, pass it on and free it
 * themselves. Cells are stored as float, so some expected figures differ from plain decimal
 * arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "statistics_support.h"

namespace {

using Strings = std::vector<std::string>;

class StatsCommandTest : public StatisticsScripts {
 protected:
  // The one statistic of x by result: the column _NAME's only value.
  double Statistic(const std::vector<double>& x, const char* keyword, const char* column) {
    Floats("x", x);
    RunClean(std::string("Stats {x} ByResult ") + keyword + ";");
    std::vector<double> values = Values(column);
    // ASSERT_EQ returns without a value and cannot be used in a function that returns double,
    // hence EXPECT_EQ here and the guard against an empty vector below.
    EXPECT_EQ(values.size(), 1u) << keyword;
    return values.empty() ? 0.0 : values[0];
  }
};

TEST_F(StatsCommandTest, GeometricMeanOfValuesNotAboveZero) {
  EXPECT_NEAR(Statistic({1, 100}, "GeometricMean", "_GEO_MEAN"), 10.0, 1e-5);
  EXPECT_EQ(Statistic({0, 100}, "GeometricMean", "_GEO_MEAN"), 0.0);
  EXPECT_TRUE(std::isnan(Statistic({-1, 100}, "GeometricMean", "_GEO_MEAN")));
}

TEST_F(StatsCommandTest, SpreadIsTakenAboutTheData) {
  std::vector<double> constant(38, 123.456);
  for (auto [keyword, column] : {std::pair{"Variance", "_VARIANCE"}, std::pair{"StdDev", "_STD_DEV"},
                                 std::pair{"StdErr", "_STD_ERR"}})
    EXPECT_EQ(Statistic(constant, keyword, column), 0.0) << keyword;
  // As floats the values lie 26, 51 and 77 steps of 1/256 above 65432. Their squared deviations
  // add up to 1300.667 steps, and 1300.667 / 2 / 65536 = 0.0099233, not the 0.01 of the decimals.
  const double variance = Statistic({65432.1, 65432.2, 65432.3}, "Variance", "_VARIANCE");
  EXPECT_NEAR(variance, 0.00992330, 0.00992330 * 1e-6);
}

TEST_F(StatsCommandTest, AFractionalLevelIsComputedAsGiven) {
  Floats("x", {2, 8});
  RunClean("Stats {x} Mean ConfidenceInterval = 0.975;");
  EXPECT_EQ(Texts("_STATS"), (Strings{"Mean", "98 Conf Int"}));
  // The mean is 5 and the standard error 3; t at 0.9875 with one degree of freedom is 25.4517,
  // which gives 76.3551. Only the label is rounded to 98: a true 98 % level would give about 95.5.
  ExpectNear(Values("x_STAT"), {5, 76.3551}, 1e-6);
}

TEST_F(StatsCommandTest, AllStatisticsByResult) {
  Floats("w", {3.5, 1.25, 7, 2, 9.75, 4});
  RunClean("Stats {w} Min Max Sum Mean GeometricMean Variance StdDev StdErr Median ValidObs TotalObs "
           "ConfidenceInterval = 95 ByResult;");
  EXPECT_EQ(Texts("_VARIABLES"), (Strings{"w"}));
  const struct {
    const char* column;
    double value;
  } expected[] = {{"_MIN", 1.25},        {"_MAX", 9.75},      {"_SUM", 27.5},       {"_MEAN", 27.5 / 6},
                  {"_GEO_MEAN", 3.65619}, {"_MEDIAN", 3.75},  {"_VARIANCE", 10.3667}, {"_STD_DEV", 3.21973},
                  {"_STD_ERR", 1.31445},  {"_VALID_OBS", 6},  {"_TOTAL_OBS", 6},    {"_95CONF_INT", 3.37890}};
  for (const auto& e : expected) ExpectNear(Values(e.column), {e.value}, 1e-5);
}

TEST_F(StatsCommandTest, OneValueLeavesOnlyTheCounts) {
  Floats("x", {4, NAN, NAN});
  Floats("s", {});
  DsCreateColumn(sheet_, ColumnNumber("s"), 'S');
  RunClean("Stats {x s};");
  // With one valid value even the minimum, maximum and mean are missing; the last two rows are the
  // valid and the total count.
  ExpectNear(Values("x_STAT"), {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, 1, 3}, 0);
  EXPECT_TRUE(Values("s_STAT").empty());
}

TEST_F(StatsCommandTest, RefusesBadLevelsAndWords) {
  Floats("x", {1, 2});
  RunFailing("Stats {x} ConfidenceInterval = 100;", 468);
  RunFailing("Stats {x} ConfidenceInterval = 0;", 468);
  RunFailing("Stats {x} Mode;", 73);
  RunFailing("Stats x;", 73);
  RunFailing("Stats DataSheet = S DataSheet = S {x};", 222);
  // Called directly, StatsCommand takes the text without the command word and answers 0 for
  // success and 1 for failure, unlike Run with its 1 and -1.
  EXPECT_EQ(StatsCommand("{x} Mean ByResult", -1, -1), 0);
  EXPECT_EQ(StatsCommand("{x} Mean Nothing", -1, -1), 1);
}

// The structured entry: columns by reference, so names are never read as
// words, and the interval named from the level as the caller passes it.
class StatsOnColumnsTest : public StatsCommandTest {
 protected:
  // A list of the columns of sheet S, by name.
  ColumnRefList* List(std::initializer_list<const char*> names) {
    // The caller owns the list and must release it with DsFreeColumnRefList once the call under
    // test is done.
    ColumnRefList* list = DsNewColumnRefList(int32_t(names.size()));
    for (const char* name : names) EXPECT_EQ(DsAddColumnRef(list, sheet_, ColumnNumber(name)), 0);
    return list;
  }
};

TEST(ConfIntColumnName, NamesTheLevelInWholePercentHalfUp) {
  // The float levels are widened to double first: 0.175f is 0.174999997, so 17.4999997 goes down
  // to 17, while the double 0.175 gives 17.5 and goes up to 18. 0.125 tells half up (13) from half
  // to even (12).
  const struct {
    double level;
    const char* name;
  } cases[] = {{0.95f, "_95CONF_INT"}, {0.9f, "_90CONF_INT"}, {0.175f, "_17CONF_INT"},
               {0.175, "_18CONF_INT"}, {0.125, "_13CONF_INT"}, {0.005f, "_0CONF_INT"},
               {0.995, "_100CONF_INT"}};
  for (const auto& c : cases) EXPECT_EQ(ConfIntColumnName(c.level), c.name) << c.level;
}

TEST_F(StatsOnColumnsTest, ByResultAtTheExactLevel) {
  // Names a command text would split or read as keywords.
  Floats("a, b = {1}", {1, 3, 5});
  Floats("Mean", {3, 4, 5, 9});
  ColumnRefList* list = List({"a, b = {1}", "Mean"});
  StatsRequest request;
  request.mean = request.geometricMean = request.median = request.stdDev = request.stdErr = 1;
  request.byResult = 1;
  request.level = 0.175f;
  Clear();
  EXPECT_EQ(StatsOnColumns(list, sheet_, request), 0);
  DsFreeColumnRefList(list);
  EXPECT_EQ(Reported(), Strings{});
  EXPECT_EQ(Texts("_VARIABLES"), (Strings{"a, b = {1}", "Mean"}));
  ExpectNear(Values("_MEAN"), {3, 5.25}, 1e-6);
  ExpectNear(Values("_GEO_MEAN"), {2.46621, 4.82057}, 1e-5);
  ExpectNear(Values("_MEDIAN"), {3, 4.5}, 1e-6);
  ExpectNear(Values("_STD_DEV"), {2, 2.62996}, 1e-5);
  ExpectNear(Values("_STD_ERR"), {1.1547, 1.31498}, 1e-5);
  // qt(1 - (1 - l) / 2, n - 1) * sd / sqrt(n) at l = 0.175 itself, not at 18 %.
  ExpectNear(Values("_17CONF_INT"), {0.290253, 0.317072}, 1e-5);
  EXPECT_EQ(ColumnNumber("_18CONF_INT"), 0);
}

TEST_F(StatsOnColumnsTest, ScriptStatsKeepsItsOwnIntervalName) {
  Floats("x", {1, 3, 5});
  // The script reaches the same interval value as the structured call above, but its column is
  // named 18 rather than 17.
  RunClean("Stats {x} ConfidenceInterval = 0.175 ByResult;");
  ExpectNear(Values("_18CONF_INT"), {0.290253}, 1e-5);
}

TEST_F(StatsOnColumnsTest, NoFlagsIsEveryStatisticButTheGeometricMeanByVariable) {
  Floats("x", {2, 8});
  ColumnRefList* list = List({"x"});
  EXPECT_EQ(StatsOnColumns(list, sheet_, StatsRequest{}), 0);
  DsFreeColumnRefList(list);
  // The rows are minimum, maximum, sum, 5 for both mean and median, variance (9 + 9) / 1 = 18, its
  // root, the standard error and the two counts; there is no interval row.
  ExpectNear(Values("x_STAT"), {2, 8, 10, 5, 5, 18, std::sqrt(18.0), 3, 2, 2}, 1e-6);
}

TEST_F(StatsOnColumnsTest, RefusesLevelsOutsideTheOpenIntervalAndEmptyLists) {
  Floats("x", {1, 2});
  ColumnRefList* list = List({"x"});
  // The level here is a fraction strictly between 0 and 1, so 95.0 is refused although the script
  // command accepts 95 as a percentage.
  for (double level : {1.0, -0.2, 95.0}) {
    StatsRequest request;
    request.level = level;
    Clear();
    EXPECT_EQ(StatsOnColumns(list, sheet_, request), 1) << level;
    EXPECT_EQ(Reported(), Strings{"468 "}) << level;
  }
  ColumnRefList* empty = DsNewColumnRefList(1);
  // A list with nothing added and a null list get the same answer. The cast gives both elements
  // one type, which the braced list needs.
  for (const ColumnRefList* l : {empty, static_cast<ColumnRefList*>(nullptr)}) {
    Clear();
    EXPECT_EQ(StatsOnColumns(l, sheet_, StatsRequest{}), 1);
    EXPECT_EQ(Reported(), Strings{"231 "});
  }
  DsFreeColumnRefList(empty);
  DsFreeColumnRefList(list);
}

}  // namespace
