/*
 * Tests the steps that turn X, Y and Z vectors into a grid for plotting: recognising or arranging
 * regular data, choosing sizes and ranges, weighting scattered points, cutting and spline
 * refinement. Each function reads numbered vectors of one plot object and writes its results to
 * other numbers there, so the tests store sources, call a rule and read the targets back. Grid
 * values run along X first, then Y. Much of the checking is about missing values and about
 * refusing input that cannot form a grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qkdsys.h"
#include "qkgsys.h"

namespace {

constexpr int16_t kSources[3] = {30, 31, 32};
constexpr int16_t kTargets[3] = {15, 16, 17};
// Code 1 leaves the choice to the data; code 0, as in Fixed, takes the value as given.
constexpr QkFloatCode kAuto = {0, 1};
constexpr QkFloatCode Fixed(float v) { return {v, 0}; }

class Gridding : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    DsInit();
    plot = UtlRef<CQkPlotBase>(new CQkPlotBase);
  }
  void TearDown() override {
    // The plot is released before the libraries it was made under are shut down, in the reverse
    // order of SetUp.
    plot = UtlRef<CQkPlotBase>();
    DsExit();
    UtlExit();
  }
  // The three vectors may differ in length. A failed ASSERT here leaves this helper but not the
  // calling test, which then runs on.
  void Sources(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z) {
    ASSERT_TRUE(plot->StoreDerivedVector(kSources[0], x));
    ASSERT_TRUE(plot->StoreDerivedVector(kSources[1], y));
    ASSERT_TRUE(plot->StoreDerivedVector(kSources[2], z));
  }
  UtlRef<CQkPlotBase> plot;
};

TEST_F(Gridding, RegularArrangementNeedsEachPairOnce) {
  const float m = kGsysMissing;
  struct Case {
    std::vector<float> x, y;
    int regular, nx, ny;
  } cases[] = {
      {{0, 1, 0, 1}, {0, 0, 5, 5}, 1, 2, 2},
      {{0, 1, 2, 0, 1, 2}, {7, 7, 7, 8, 8, 8}, 1, 3, 2},
      {{0, 1, 2, 2, 1, 0}, {7, 7, 7, 8, 8, 8}, 1, 3, 2},  // any order
      {{0, 1, 0, 0}, {0, 0, 5, 5}, 0, 0, 0},              // a pair twice, one absent
      {{0, 1, 0}, {0, 0, 5}, 0, 0, 0},                     // 3 of 2 x 2
      {{0, 1, 0, m}, {0, 0, 5, 5}, 0, 0, 0},
  };
  // The refused case with a repeated pair has 4 rows for 2 x 2 distinct values, so comparing
  // counts is not enough: (0, 5) fills two rows and (1, 5) none.
  for (const Case& c : cases) {
    Sources(c.x, c.y, std::vector<float>(c.x.size(), 1.0f));
    int32_t nx = 0, ny = 0;
    EXPECT_EQ(QkIsRegularGrid(plot.get(), 30, 31, 32, &nx, &ny), c.regular) << c.x.size();
    if (c.regular) {
      EXPECT_EQ(nx, c.nx);
      EXPECT_EQ(ny, c.ny);
    }
  }
}

TEST_F(Gridding, GridSizeRule) {
  struct Case {
    QkCountCode x, y;
    int32_t n;
    int ok, nx, ny;
  } cases[] = {
      {{0, 1}, {0, 1}, 100, 1, 10, 10},  {{0, 1}, {0, 1}, 4, 1, 3, 3},  {{0, 1}, {0, 1}, 12, 1, 3, 3},
      {{0, 1}, {0, 1}, 10000, 1, 50, 50}, {{7, 0}, {0, 1}, 100, 1, 7, 10}, {{1, 0}, {0, 1}, 100, 0, 0, 0},
      {{0, 1}, {0, 0}, 100, 0, 0, 0},
  };
  // An automatic size is the square root of the row count, held between 3 and 50: 100 rows give
  // 10, 4 give 2 raised to 3, and 10000 give 100 lowered to 50. A given 7 stands, but a given 1 is
  // refused because an axis needs two ends.
  for (const Case& c : cases) {
    int32_t nx = 0, ny = 0;
    EXPECT_EQ(QkGridSizeRule(c.x, c.y, c.n, &nx, &ny), c.ok) << c.n;
    if (c.ok) {
      EXPECT_EQ(nx, c.nx) << c.n;
      EXPECT_EQ(ny, c.ny) << c.n;
    }
  }
}

TEST_F(Gridding, RangeRuleTakesFixedEndsOrTheData) {
  // The missing entry is skipped, so the data run from -2 to 8.
  Sources({3, kGsysMissing, -2, 8}, {1}, {1});
  struct Case {
    QkFloatCode low, high;
    int ok;
    float minimum, maximum;
  } cases[] = {
      {Fixed(0), Fixed(5), 1, 0, 5}, {kAuto, kAuto, 1, -2, 8}, {Fixed(4), kAuto, 1, 4, 8},
      {Fixed(9), kAuto, 0, 0, 0},    {Fixed(1), Fixed(1), 0, 0, 0},
  };
  // The resulting low end must lie below the high end: a fixed 9 against the data's 8 fails, and
  // so does 1 to 1.
  for (const Case& c : cases) {
    float lo = 0, hi = 0;
    EXPECT_EQ(QkGridRangeRule(plot.get(), 30, c.low, c.high, &lo, &hi), c.ok) << c.low.value;
    if (c.ok) {
      EXPECT_FLOAT_EQ(lo, c.minimum);
      EXPECT_FLOAT_EQ(hi, c.maximum);
    }
  }
  // With nothing but a missing value there are no data to take automatic ends from.
  plot->StoreDerivedVector(30, std::vector<float>{kGsysMissing});
  float lo = 0, hi = 0;
  EXPECT_EQ(QkGridRangeRule(plot.get(), 30, kAuto, kAuto, &lo, &hi), 0);
}

TEST_F(Gridding, RegularAxisIsTheDistinctValues) {
  Sources({2, 0, 1, 2, 0, 1}, {1}, {1});
  EXPECT_EQ(QkBuildGridAxis(plot.get(), 15, 30, 3), 1);
  EXPECT_EQ(plot->ReadVector(15), (std::vector<float>{0, 1, 2}));
  // The requested size must equal the number of distinct values, here 3.
  EXPECT_EQ(QkBuildGridAxis(plot.get(), 16, 30, 4), 0);
  // A plain copy keeps order and repeats, so all six entries arrive.
  EXPECT_EQ(QkCopyVector(plot.get(), 30, 17), 1);
  EXPECT_EQ(plot->ReadVector(17).size(), 6u);
}

TEST_F(Gridding, ScatteredNodesWeighByInverseDistance) {
  // Two points on the bottom edge of the unit square, a missing row aside.
  Sources({0, 1, 0.5f}, {0, 0, kGsysMissing}, {0, 1, 50});
  struct Case {
    int16_t power;
    float corner;  // the node (0, 1): distances 1 and sqrt 2
  } cases[] = {{2, 1.0f / 3}, {0, 1.0f / 3}, {-4, 1.0f / 3}, {1, 0.41421356f}};
  // For node (0, 1) with power 2 the weights are 1 and 1/2, so z is (0 * 1 + 1 * 0.5) / 1.5 = 1/3.
  // With power 1 they are 1 and 0.7071, giving 0.7071 / 1.7071 = 0.4142. Powers 0 and -4 give the
  // same result as 2.
  for (const Case& c : cases) {
    ASSERT_EQ(QkGridScattered(plot.get(), 3, 0, 1, 3, 0, 1, 2, c.power, kSources, kTargets), 1);
    EXPECT_EQ(plot->ReadVector(15), (std::vector<float>{0, 0.5f, 1}));
    EXPECT_EQ(plot->ReadVector(16), (std::vector<float>{0, 1}));
    std::vector<float> z = plot->ReadVector(17);
    ASSERT_EQ(z.size(), 6u);
    // The distance here is 0, so the point's own value has to be taken instead of a weight of 1 /
    // 0.
    EXPECT_FLOAT_EQ(z[0], 0);    // on a point
    EXPECT_FLOAT_EQ(z[1], 0.5f);  // halfway between them
    EXPECT_FLOAT_EQ(z[2], 1);
    EXPECT_NEAR(z[3], c.corner, 1e-6) << c.power;
  }
  EXPECT_EQ(QkGridScattered(plot.get(), 3, 0, 0, 3, 0, 1, 2, 2, kSources, kTargets), 0);  // no X range
}

TEST_F(Gridding, CutKeepsTheNodesWithinFixedEnds) {
  Sources({0, 1, 2}, {0, 1, 2}, {0, 1, 2, 10, 11, 12, 20, 21, 22});
  const int16_t cut[3] = {21, 22, 23};
  // The ends are X low, X high, Y low, Y high, and nodes on an end are kept. X from 1 keeps
  // columns 1 and 2, Y from 0 to 1 keeps rows 0 and 1, and Z loses the same nodes.
  ASSERT_EQ(QkCutGrid(plot.get(), kSources, Fixed(1), kAuto, Fixed(0), Fixed(1), cut), 1);
  EXPECT_EQ(plot->ReadVector(21), (std::vector<float>{1, 2}));
  EXPECT_EQ(plot->ReadVector(22), (std::vector<float>{0, 1}));
  EXPECT_EQ(plot->ReadVector(23), (std::vector<float>{1, 2, 11, 12}));
  // X starts at 5 but the data end at 2, so no node is left.
  EXPECT_EQ(QkCutGrid(plot.get(), kSources, Fixed(5), kAuto, kAuto, kAuto, cut), 0);
}

TEST_F(Gridding, SplineSizeRule) {
  struct Case {
    QkCountCode given;
    int32_t n;
    int32_t size;
  } cases[] = {{{10, 0}, 5, 10}, {{0, 1}, 5, 9}, {{0, 2}, 5, 5}, {{0, 1}, 150, 200}, {{1, 0}, 5, 3}, {{500, 0}, 5, 200},
               {{0, 2}, 2, 2}, {{0, 2}, 300, 300}};  // the data grid's own size, as it is
  // Code 1 puts one node between each pair, 5 becoming 2 * 5 - 1 = 9, and 150 becoming 299,
  // lowered to 200. Given counts are held between 3 and 200. Code 2 keeps the source size without
  // those limits, as 2 and 300 show.
  for (const Case& c : cases) {
    int32_t x = 0, y = 0;
    ASSERT_EQ(QkSplineSizeRule(c.given, {0, 2}, c.n, 4, &x, &y), 1);
    EXPECT_EQ(x, c.size) << c.given.count << " " << c.given.code << " " << c.n;
    EXPECT_EQ(y, 4);
  }
  int32_t x = 0, y = 0;
  // A single source node has no cell to refine.
  EXPECT_EQ(QkSplineSizeRule({0, 1}, {0, 1}, 1, 4, &x, &y), 0);
}

TEST_F(Gridding, SplineGridPassesThroughTheNodesAndKeepsPlanes) {
  // z = x^2 + 2y: the refined grid meets every source node, and the plane
  // in y stays a plane between them.
  std::vector<float> x = {0, 1, 2, 3}, y = {0, 1, 2}, z;
  for (float yv : y)
    for (float xv : x) z.push_back(xv * xv + 2 * yv);
  Sources(x, y, z);
  const int16_t spline[3] = {18, 19, 20};
  // 7 nodes over 4 and 5 over 3 halve each cell, so every second refined node lies on a source
  // node.
  ASSERT_EQ(QkSplineGrid(plot.get(), kSources, 7, 5, spline), 1);
  EXPECT_EQ(plot->ReadVector(18), (std::vector<float>{0, 0.5f, 1, 1.5f, 2, 2.5f, 3}));
  EXPECT_EQ(plot->ReadVector(19), (std::vector<float>{0, 0.5f, 1, 1.5f, 2}));
  std::vector<float> out = plot->ReadVector(20);
  ASSERT_EQ(out.size(), 35u);
  // Odd columns are left out: between nodes a cubic spline need not follow x squared.
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 7; i += 2)
      EXPECT_NEAR(out[static_cast<size_t>(j) * 7 + i], (i / 2) * (i / 2) + 2 * 0.5f * j, 1e-5) << i << "," << j;
  EXPECT_EQ(QkSplineGrid(plot.get(), kSources, 1, 5, spline), 0);
}

TEST_F(Gridding, SplineGridNeverRunsThroughAMissingValue) {
  // The gap is the centre node, which is a corner of all four cells.
  std::vector<float> z = {1, 2, 3, 4, kGsysMissing, 6, 7, 8, 9};
  Sources({0, 1, 2}, {0, 1, 2}, z);
  const int16_t spline[3] = {18, 19, 20};
  ASSERT_EQ(QkSplineGrid(plot.get(), kSources, 5, 5, spline), 1);
  // The data end at 9, so a present value of 20 or more would mean the curve had been bent by the
  // gap.
  for (float v : plot->ReadVector(20)) EXPECT_TRUE(GsysIsMissingValue(v) || std::fabs(v) < 20) << v;
}

TEST_F(Gridding, SplineGridLeavesOutOnlyTheCellsOfAMissingCorner) {
  // z = x + 10y on 4 x 3 nodes with (3, 1) missing: refined nodes in the
  // two cells beside it are missing, the others keep the plane, and each
  // line's spline runs through its present nodes.
  std::vector<float> x = {0, 1, 2, 3}, y = {0, 1, 2}, z;
  for (float yv : y)
    for (float xv : x) z.push_back(xv + 10 * yv);
  // With four values to a row, index 7 is row 1, column 3.
  z[7] = kGsysMissing;
  Sources(x, y, z);
  const int16_t spline[3] = {18, 19, 20};
  ASSERT_EQ(QkSplineGrid(plot.get(), kSources, 7, 5, spline), 1);
  std::vector<float> out = plot->ReadVector(20);
  ASSERT_EQ(out.size(), 35u);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 7; ++i) {
      const float v = out[static_cast<size_t>(j) * 7 + i];
      // Nodes at x >= 2 fall in the cells of column 2, which hold (3, 1).
      if (i >= 4) {
        // This includes i = 4, j = 0, which lies on the present source node (2, 0).
        EXPECT_TRUE(GsysIsMissingValue(v)) << i << "," << j;
      } else {
        EXPECT_NEAR(v, 0.5f * i + 10 * 0.5f * j, 1e-4) << i << "," << j;
      }
    }
}

TEST_F(Gridding, RegularArrangementPlacesEachValueAtItsCell) {
  const float m = kGsysMissing;
  const QkCountCode automatic{0, 1};
  struct Case {
    const char* what;
    std::vector<float> x, y, z;
    QkCountCode nx, ny;
    int ok;
    std::vector<float> gx, gy, gz;
  } cases[] = {
      {"ordered triples", {0, 1, 0, 1}, {0, 0, 5, 5}, {1, 2, 3, 4}, automatic, automatic, 1, {0, 1}, {0, 5}, {1, 2, 3, 4}},
      {"shuffled triples", {1, 0, 1, 0}, {5, 0, 0, 5}, {4, 1, 2, 3}, automatic, automatic, 1, {0, 1}, {0, 5}, {1, 2, 3, 4}},
      {"a missing z keeps its cell", {1, 0, 1, 0}, {5, 0, 0, 5}, {m, 1, 2, 3}, automatic, automatic, 1, {0, 1}, {0, 5}, {1, 2, 3, m}},
      {"positions", {0, 1, 2}, {0, 5}, {1, 2, 3, 4, 5, 6}, automatic, automatic, 1, {0, 1, 2}, {0, 5}, {1, 2, 3, 4, 5, 6}},
      {"descending positions", {2, 1, 0}, {5, 0}, {1, 2, 3, 4, 5, 6}, automatic, automatic, 1, {0, 1, 2}, {0, 5}, {6, 5, 4, 3, 2, 1}},
      {"given counts agree", {0, 1, 0, 1}, {0, 0, 5, 5}, {1, 2, 3, 4}, {2, 0}, {2, 0}, 1, {0, 1}, {0, 5}, {1, 2, 3, 4}},
      {"z alone by counts", {}, {}, {1, 2, 3, 4, 5, 6}, {3, 0}, {2, 0}, 1, {1, 2, 3}, {1, 2}, {1, 2, 3, 4, 5, 6}},
      {"z alone by one count", {}, {}, {1, 2, 3, 4, 5, 6}, {2, 0}, automatic, 1, {1, 2}, {1, 2, 3}, {1, 2, 3, 4, 5, 6}},
      {"given count disagrees", {0, 1, 0, 1}, {0, 0, 5, 5}, {1, 2, 3, 4}, {3, 0}, automatic, 0, {}, {}, {}},
      {"a pair twice", {0, 1, 0, 0}, {0, 0, 5, 5}, {1, 2, 3, 4}, automatic, automatic, 0, {}, {}, {}},
      {"a missing x", {0, 1, 0, m}, {0, 0, 5, 5}, {1, 2, 3, 4}, automatic, automatic, 0, {}, {}, {}},
      {"z alone, counts disagree", {}, {}, {1, 2, 3, 4, 5}, {3, 0}, {2, 0}, 0, {}, {}, {}},
      {"z alone, one column", {}, {}, {1, 2, 3, 4}, automatic, automatic, 0, {}, {}, {}},
      {"x without y", {0, 1}, {}, {1, 2}, automatic, automatic, 0, {}, {}, {}},
  };
  // Z may come as triples in any order, as rows over separate axis positions, or alone with at
  // least one count. Axes always come out ascending: with x = 2, 1, 0 and y = 5, 0 the first value
  // belongs to (2, 5) and moves to the last cell. With Z alone the axes count from 1, and a
  // missing count follows by division, 6 / 2 = 3. A missing z is kept in its cell, but a missing x
  // has no cell and fails.
  for (const Case& c : cases) {
    Sources(c.x, c.y, c.z);
    int32_t nx = 0, ny = 0;
    ASSERT_EQ(QkArrangeRegularGrid(plot.get(), kSources, c.nx, c.ny, kTargets, &nx, &ny), c.ok) << c.what;
    // The targets are compared only after success; nothing is asked of them when the arrangement
    // is refused.
    if (!c.ok) continue;
    EXPECT_EQ(plot->ReadVector(15), c.gx) << c.what;
    EXPECT_EQ(plot->ReadVector(16), c.gy) << c.what;
    std::vector<float> gz = plot->ReadVector(17);
    ASSERT_EQ(gz.size(), c.gz.size()) << c.what;
    // Missing values are matched by their own test as well as by ==, so the check does not depend
    // on how they compare with each other.
    for (size_t k = 0; k < gz.size(); ++k)
      EXPECT_TRUE(gz[k] == c.gz[k] || (GsysIsMissingValue(gz[k]) && GsysIsMissingValue(c.gz[k]))) << c.what << " " << k;
    EXPECT_EQ(nx, static_cast<int32_t>(c.gx.size())) << c.what;
    EXPECT_EQ(ny, static_cast<int32_t>(c.gy.size())) << c.what;
  }
}

}  // namespace
