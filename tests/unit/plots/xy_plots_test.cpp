// The error limits of one row, the polar arrow rule and the vector plot's
// rescale.
#include <gtest/gtest.h>

#include <cmath>

#include "plot_support.h"
#include "plots/errorbar_plot.h"
#include "plots/vector_plot.h"

TEST(ErrorLimits, ByDirectionWithMissingValuesKeepingTheirRows) {
  const float M = kGsysMissing;
  // Direction 0 draws both sides, 1 only the plus side and 2 only the minus side; other codes give
  // no bar, with both limits at the value. A missing error counts only if the direction uses it:
  // 10 with plus missing and minus 2 is 8 to 10 in direction 2, but missing at both ends in
  // direction 0.
  const struct {
    float value, plus, minus;
    int16_t direction;
    bool bar;
    float lower, upper;
  } cases[] = {
      {10, 1, 2, 0, true, 8, 11},  {10, 1, 2, 1, true, 10, 11}, {10, 1, 2, 2, true, 8, 10},
      {10, 1, 2, 3, false, 10, 10}, {10, 1, 2, 7, false, 10, 10}, {10, 1, 2, -1, false, 10, 10},
      {M, 1, 2, 0, false, M, M},    {10, M, 2, 0, false, M, M},   {10, M, 2, 2, true, 8, 10},
      {10, 1, M, 1, true, 10, 11},  {10, 1, M, 3, false, 10, 10},
  };
  for (const auto& c : cases) {
    float lower = 0, upper = 0;
    EXPECT_EQ(QkErrorLimits(c.value, c.plus, c.minus, c.direction, &lower, &upper), c.bar) << c.direction;
    EXPECT_EQ(lower, c.lower) << c.value << " " << c.plus << " " << c.minus << " " << c.direction;
    EXPECT_EQ(upper, c.upper) << c.value << " " << c.plus << " " << c.minus << " " << c.direction;
  }
}

class VectorPlotTest : public PlotTest {};

TEST_F(VectorPlotTest, PolarArrowsByPlacementAndUnit) {
  UtlRef<CQkVectorPlot> plot(new CQkVectorPlot);
  // Length 4 at scale 0.5 makes an arrow 2 long. At angle 0 from x = 1, placement 1 starts there
  // and ends at 3, placement 2 ends there and starts at -1, and placement 0 is centred, from 0 to
  // 2. Unit 0 takes radians, so pi points left.
  const struct {
    float angle;
    int16_t unit, placement;
    float bx, by, ex, ey;
  } cases[] = {
      {0, 0, 1, 1, 1, 3, 1},
      {0, 0, 2, -1, 1, 1, 1},
      {0, 0, 0, 0, 1, 2, 1},
      {static_cast<float>(M_PI), 0, 1, 1, 1, -1, 1},
  };
  for (const auto& c : cases) {
    float bx, by, ex, ey;
    plot->ComputeEndPoints(1, 1, c.angle, 4, c.unit, 0.5f, c.placement, &bx, &by, &ex, &ey);
    EXPECT_NEAR(bx, c.bx, 1e-6);
    EXPECT_NEAR(by, c.by, 1e-6);
    EXPECT_NEAR(ex, c.ex, 1e-6);
    EXPECT_NEAR(ey, c.ey, 1e-6);
  }
  // 0.0174533 is a little above pi/180: 90 degrees end a little left.
  float bx, by, ex, ey;
  // Unit 1 takes degrees. The length of 1000 magnifies the rounded constant's effect to about
  // -0.0007, well beyond the tolerance of 0.0001.
  plot->ComputeEndPoints(0, 0, 90, 1000, 1, 1, 1, &bx, &by, &ex, &ey);
  EXPECT_NEAR(ex, 1000 * std::cos(90 * 0.0174533), 1e-4);
  EXPECT_LT(ex, 0.0f);
  EXPECT_NEAR(ey, 1000, 1e-3);
}

TEST_F(VectorPlotTest, RescaleByKindAndTheRescaleQuery) {
  UtlRef<CQkVectorPlot> plot(new CQkVectorPlot);
  int previousSymbols = 0, previousText = 0;
  // The factor is 2, so 0.2 marks what was scaled. Kind 0 scales both sizes even with the query
  // off; kind 1 scales only the width and kind 2 only the head size, each just when the query is
  // on; kind 3 scales neither.
  const struct {
    int16_t kind;
    int query;
    float size, width;
  } cases[] = {{0, 0, 0.2f, 0.2f}, {1, 0, 0.1f, 0.1f}, {1, 1, 0.1f, 0.2f}, {2, 1, 0.2f, 0.1f}, {2, 0, 0.1f, 0.1f},
               {3, 1, 0.1f, 0.1f}};
  for (const auto& c : cases) {
    float size = 0.1f, width = 0.1f;
    plot->SetHeadSize(&size);
    plot->SetHeadWidth(&width);
    // The options are set outside the plot, so the previous ones are saved here and put back
    // straight after the call, before any check.
    QkSetRescaleOptions(c.query, 1, &previousSymbols, &previousText);
    EXPECT_EQ(plot->Rescale(2.0f, 0, c.kind), 1);
    QkSetRescaleOptions(previousSymbols, previousText);
    plot->GetHeadSize(&size);
    plot->GetHeadWidth(&width);
    EXPECT_FLOAT_EQ(size, c.size) << c.kind << " " << c.query;
    EXPECT_FLOAT_EQ(width, c.width) << c.kind << " " << c.query;
  }
}
