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
  const double variance = Statistic({65432.1, 65432.2, 65432.3}, "Variance", "_VARIANCE");
  EXPECT_NEAR(variance, 0.00992330, 0.00992330 * 1e-6);
}

TEST_F(StatsCommandTest, AFractionalLevelIsComputedAsGiven) {
  Floats("x", {2, 8});
  RunClean("Stats {x} Mean ConfidenceInterval = 0.975;");
  EXPECT_EQ(Texts("_STATS"), (Strings{"Mean", "98 Conf Int"}));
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
  EXPECT_EQ(StatsCommand("{x} Mean ByResult", -1, -1), 0);
  EXPECT_EQ(StatsCommand("{x} Mean Nothing", -1, -1), 1);
}

}  // namespace
