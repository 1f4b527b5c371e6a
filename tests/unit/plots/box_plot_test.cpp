// The box plot's figures: hinges and medians against R's type 8 quantiles,
// fences, whiskers, notches and outliers of one box, and the grouping of
// values by their cut positions.
#include "plots/box_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot_support.h"

namespace {

std::vector<float> Sorted(std::vector<float> values) {
  std::sort(values.begin(), values.end());
  return values;
}

// Runs the calculation for one box. The defaults are a coverage of a half, which puts the hinges
// at the quartiles, and whisker fences 1.5 hinge spreads beyond them.
QkBoxStatistics Box(std::vector<float> values, float coverage = 0.5f, float whiskers = 1.5f) {
  QkBoxStatistics box;
  EXPECT_TRUE(QkComputeBoxStatistics(values, 1.0, 1.0, coverage, 0, whiskers, &box));
  return box;
}

std::vector<float> Range(int from, int to) {
  std::vector<float> values;
  for (int i = from; i <= to; ++i) values.push_back(float(i));
  return values;
}

TEST(BoxStatistics, HingesMeetRsTypeEightWhereTheWeightIsNotLimited) {
  const auto rows = ReadPlotFixture("box_quantiles.csv", 5);  // n, coverage, p, type8, clamped
  ASSERT_EQ(rows[0].size(), 240u);
  int compared = 0;
  for (size_t r = 0; r < rows[0].size(); ++r) {
    const int n = int(rows[0][r]);
    std::vector<float> x;
    // Squares divided by 7 rise with uneven gaps, so a wrong position or weight between two
    // neighbours shows up in the result.
    for (int i = 1; i <= n; ++i) x.push_back(float(double(i) * i / 7));
    const double p = rows[2][r], expected = rows[3][r];
    const double value = QkBoxQuantile(x.data(), n, p);
    // Rows marked as clamped differ from type 8 on purpose and are passed over, except for the
    // median, which has to agree regardless.
    if (rows[4][r] == 0 || p == 0.5) {
      EXPECT_NEAR(value, expected, std::abs(expected) * 1e-6) << "n " << n << " p " << p;
      ++compared;
    }
  }
  // Keeps the test from passing when nearly all rows are skipped.
  EXPECT_GT(compared, 200);
}

TEST(BoxStatistics, TheLimitOnTheWeightKeepsTheLowerHingeOnAValue) {
  const std::vector<float> x = Range(1, 6);
  // Type 8 takes position (n + 1/3) p + 1/3, and with the values 1 to 6 the position is the value:
  // 6.3333 * 0.75 + 0.3333 = 5.0833. At p = 0.25 it would be 1.9167, which the limit moves to the
  // second value.
  EXPECT_NEAR(QkBoxQuantile(x.data(), 6, 0.75), 5.083333, 1e-5);
  EXPECT_DOUBLE_EQ(QkBoxQuantile(x.data(), 6, 0.5), 3.5);
  EXPECT_DOUBLE_EQ(QkBoxQuantile(x.data(), 6, 0.25), 2.0);  // type 8: 1.91667
}

TEST(BoxStatistics, OneBoxHasItsFencesWhiskersNotchAndOutliers) {
  struct Case {
    std::vector<float> values;
    // The fields from the third on are upper whisker, upper hinge, median, lower hinge, lower
    // whisker, upper and lower notch, and the two outlier counts. For 1 to 4 the hinge spread is
    // 2.166667, and the notch is 2.5 plus or minus 1.57 * 2.166667 / sqrt(4) = 1.700833.
    std::vector<float> record;
    std::vector<float> inner, outer;
  } cases[] = {
      {Range(1, 4), {1, 1, 4, 3.583333f, 2.5f, 1.416667f, 1, 4.200833f, 0.799167f, 0, 0}, {}, {}},
      {{7}, {1, 1, 7, 7, 7, 7, 7, 7, 7, 0, 0}, {}, {}},
      // Fences 18.8333 and -5.8333, outer fences 28.0833 and -15.0833.
      {[] {
         auto v = Range(1, 10);
         v.insert(v.end(), {25, 100});
         return v;
       }(),
       {1, 1, 10, 9.583333f, 6.5f, 3.416667f, 1, 9.294856f, 3.705144f, 1, 1},
       {25},
       {100}},
      // Upper outliers first, from the largest down, then the lower ones.
      {{-60, -10, 1, 2, 3, 4, 5, 6, 7, 8, 20, 60},
       {1, 1, 8, 7.583333f, 4.5f, 1.416667f, 1, 7.294856f, 1.705144f, 2, 2},
       {20, -10},
       {60, -60}},
  };
  for (const Case& c : cases) {
    const QkBoxStatistics box = Box(c.values);
    for (int i = 0; i < kQkBoxRecordSize; ++i)
      EXPECT_NEAR(box.record[i], c.record[size_t(i)], 1e-4) << "field " << i << " of " << c.values.size();
    // Inner outliers lie between the inner and the outer fence, outer ones beyond both: 25 is past
    // 18.8333 but short of 28.0833, while 100 is past each. Comparing whole vectors checks their
    // order too.
    EXPECT_EQ(box.inner, c.inner);
    EXPECT_EQ(box.outer, c.outer);
  }
}

TEST(BoxStatistics, AtMostAHundredOutliersOfEachKindAreKept) {
  // 150 values far above a box of 1..2000.
  std::vector<float> values = Range(1, 2000);
  // The hinges are near 1613 and 538, so the outer fence is near 4839 and all 150 values lie
  // beyond it. Floats of this size still hold whole numbers exactly, so the values stay distinct.
  for (int i = 0; i < 150; ++i) values.push_back(1.0e6f + float(i));
  const QkBoxStatistics box = Box(values);
  EXPECT_EQ(box.outer.size(), 100u);
  EXPECT_EQ(box.record[10], 100);
  EXPECT_EQ(box.outer.front(), 1.0e6f + 149);  // the largest first
  EXPECT_EQ(box.record[2], 2000);
}

TEST(BoxGroups, ValuesGoToTheBoxOfTheirCutPosition) {
  const std::vector<float> x = {1.2f, 1.7f, 2.9f}, y = {1, 2, 3};
  QkBoxColumns out;
  QkComputeBoxes(x.data(), y.data(), 3, QkBoxSettings{}, &out);
  // Each box takes 11 fields, so two boxes make 22. Field 1 is the position and field 4 the
  // median; the second box starts at 11, which puts its position at 12. 1.2 and 1.7 are both cut
  // to 1.
  ASSERT_EQ(out.info.size(), 22u);
  EXPECT_EQ(out.info[1], 1);
  EXPECT_EQ(out.info[4], 1.5f);  // the median of 1 and 2
  EXPECT_EQ(out.info[12], 2);
  EXPECT_FALSE(out.singleBox);
}

TEST(BoxGroups, TheRangeLeavesOutPositionsBeforeItsStart) {
  const std::vector<float> x = {1, 2, 3, 4, 3.5f}, y = {1, 2, 3, 4, 5};
  QkBoxSettings settings;
  // Code 0 makes the start a fixed value, where code 1 would leave it automatic. 3.5 is cut to 3
  // and so stays in.
  settings.start = CQkGraphValue{3.0f, 0};
  QkBoxColumns out;
  QkComputeBoxes(x.data(), y.data(), 5, settings, &out);
  ASSERT_EQ(out.info.size(), 22u);
  EXPECT_EQ(out.info[1], 3);
  EXPECT_EQ(out.info[4], 4);  // 3 and 5 at position 3
  EXPECT_EQ(out.info[12], 4);
}

TEST(BoxGroups, WidthFactorsFollowTheSquareRootOfEachCount) {
  std::vector<float> x, y;
  for (int i = 0; i < 20; ++i) {
    x.push_back(i < 4 ? 1.0f : 2.0f);
    y.push_back(10.0f + float(i % 3));
  }
  QkBoxSettings settings;
  settings.widthMode = 1;
  QkBoxColumns out;
  QkComputeBoxes(x.data(), y.data(), 20, settings, &out);
  ASSERT_EQ(out.info.size(), 22u);
  // The counts are 4 and 16 with a mean of 10, so the factors are sqrt(4 / 10) = 0.632456 and
  // sqrt(16 / 10) = 1.264911.
  EXPECT_NEAR(out.info[0], 0.632456, 1e-5);
  EXPECT_NEAR(out.info[11], 1.264911, 1e-5);
}

TEST(BoxGroups, WithoutPositionsOneBoxStandsAtTheRangeStartOrAtOne) {
  const std::vector<float> y = {4, 1, 3, 2};
  QkBoxColumns out;
  QkComputeBoxes(nullptr, y.data(), 4, QkBoxSettings{}, &out);
  ASSERT_EQ(out.info.size(), 11u);
  EXPECT_EQ(out.info[1], 1);
  EXPECT_TRUE(out.singleBox);
  QkBoxSettings settings;
  settings.start = CQkGraphValue{5.0f, 0};
  // The same output object is used again, so the new box has to replace the one at position 1.
  QkComputeBoxes(nullptr, y.data(), 4, settings, &out);
  EXPECT_EQ(out.info[1], 5);
  EXPECT_EQ(Sorted(y), (std::vector<float>{1, 2, 3, 4}));
}

}  // namespace

namespace {

class BoxPlotMade : public PlotTest {};

// A new box plot's range ends are automatic, so positive positions get
// their boxes; one made as loading makes it keeps the stored ends (0 with
// code 0 here), which leave every positive box out.
TEST_F(BoxPlotMade, ANewPlotHasItsInitialValuesAndLoadingKeepsTheStoredOnes) {
  const int s = Sheet("S");
  Floats(s, "x", {1, 1, 2, 2});
  Floats(s, "y", {1, 2, 3, 4});
  // Create gives a plot its initial settings, while the bare constructor leaves them as loading
  // expects to find them.
  UtlRef<CQkBoxPlot> made(static_cast<CQkBoxPlot*>(CQkBoxPlot::Create()));
  UtlRef<CQkBoxPlot> loaded(new CQkBoxPlot);
  for (CQkBoxPlot* plot : {made.get(), loaded.get()}) Bind(*plot, "S", {"x", "y"});
  // The 22 passed in is the vector's number; the length of 22 is two boxes of 11 fields each.
  EXPECT_EQ(Vector(*made.get(), 22).size(), 22u);
  EXPECT_TRUE(Vector(*loaded.get(), 22).empty());
  int16_t line = 0, median = 0, inner = 0, outer = 0;
  float whiskers = 0, coverage = 0, width = 0;
  CQkGraphValue start{}, end{};
  made->GetLineStyle(&line);
  made->GetMedianLineStyle(&median);
  made->GetSymbolKind(&inner);
  made->GetOuterSymbol(&outer);
  made->GetWhiskerFactor(&whiskers);
  made->GetCoverage(&coverage);
  made->GetBoxWidth(&width);
  made->GetBoxRangeStart(&start);
  made->GetBoxRangeEnd(&end);
  EXPECT_EQ((std::vector<int>{line, median, inner, outer, start.code, end.code}),
            (std::vector<int>{1, 1, 1, 9, 1, 1}));
  EXPECT_EQ((std::vector<float>{whiskers, coverage, width}), (std::vector<float>{1.5f, 0.5f, 0.5f}));
  UtlRef<CQkCmdObject> copy(made->Clone());
  auto* clone = dynamic_cast<CQkBoxPlot*>(copy.get());
  ASSERT_NE(clone, nullptr);
  clone->GetOuterSymbol(&outer);
  EXPECT_EQ(outer, 9);
}

TEST_F(BoxPlotMade, TooManyYValuesAreRefused) {
  const int s = Sheet("S");
  Floats(s, "y", std::vector<double>(16001, 1.0));
  UtlRef<CQkBoxPlot> plot(static_cast<CQkBoxPlot*>(CQkBoxPlot::Create()));
  // The empty X name leaves the plot without positions, so the accepted data below forms a single
  // box of 11 fields.
  Bind(*plot.get(), "S", {"", "y"});
  EXPECT_TRUE(Vector(*plot.get(), 22).empty());
  ASSERT_FALSE(messages_->Messages().empty());
  EXPECT_EQ(messages_->Last().number, 45502);
  EXPECT_EQ(messages_->Last().argument, "too much Y data");
  Floats(s, "y", std::vector<double>(16000, 1.0));
  // The sheet changed behind the plot, so its Y vector is marked out of date before the boxes are
  // read again. 16000 values are still accepted; one more was refused.
  plot->InvalidateVector(1);
  EXPECT_EQ(Vector(*plot.get(), 22).size(), 11u);
}

}  // namespace
