// The spline, smoothing and gridding built-ins and the SORT command run
// from scripts, with columns of eight floats a block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "column_support.h"
#include "numerics/convolution.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

using Strings = std::vector<std::string>;

// Lends the task data a zeroed NumericsWork for one test and puts the former one back afterwards.
// The tests write a sheet S as script text, run a command on it and compare the cells it leaves,
// so work_ can also be looked into after a run.
class SmoothingBuiltins : public SmallBlockScripts {
 protected:
  void SetUp() override {
    SmallBlockScripts::SetUp();
    std::memset(&work_, 0, sizeof work_);
    previous_ = UtlGetTaskData()->pSharedContext;
    UtlGetTaskData()->pSharedContext = &work_;
  }
  void TearDown() override {
    // Done before the base's TearDown: work_ is a member and dies with the fixture, so the task
    // data must not go on pointing at it.
    UtlGetTaskData()->pSharedContext = previous_;
    SmallBlockScripts::TearDown();
  }
  // Runs the text after a sheet S with the columns the prelude fills.
  int RunIn(const std::string& prelude, const std::string& text) {
    Clear();
    return Run("DATASHEET S;\n" + prelude + text);
  }
  // The numbers are as precise as the printed cells. A missing cell becomes NaN, which EXPECT_NEAR
  // rejects, so it cannot pass for a number.
  std::vector<double> Numbers(const char* column) const {
    std::vector<double> numbers;
    for (const std::string& cell : Cells("S", column)) numbers.push_back(cell == "M" ? NAN : std::atof(cell.c_str()));
    return numbers;
  }
  void ExpectNear(const char* column, const std::vector<double>& expected, double tolerance) {
    std::vector<double> actual = Numbers(column);
    // An ASSERT leaves just this helper: unequal lengths skip the loop, which would index past the
    // shorter list, but the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << column;
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << column << " " << i;
  }
  NumericsWork work_;
  NumericsWork* previous_ = nullptr;
};

// A column of the values by c[i] = v.
std::string Fill(const char* name, const std::vector<double>& values) {
  std::string text = "FLOATCOL " + std::string(name) + "[" + std::to_string(values.size()) + "];\n";
  for (size_t i = 0; i < values.size(); ++i) {
    char line[96];
    // Rows count from 1, so Y with the values 1 and NaN gives Y[1] = 1 and Y[2] = MISSING. Nine
    // digits are enough to bring a float back unchanged.
    if (std::isnan(values[i]))
      std::snprintf(line, sizeof line, "%s[%zu] = MISSING;\n", name, i + 1);
    else
      std::snprintf(line, sizeof line, "%s[%zu] = %.9g;\n", name, i + 1, values[i]);
    text += line;
  }
  return text;
}

const std::vector<double> kLowessX{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// The last value jumps off a slope of about 2, so robustness steps show: the fit at x = 10 is
// 27.6723 without them and 20.3446 with two.
const std::vector<double> kLowessY{2.0, 4.1, 5.9, 8.3, 9.7, 12.4, 13.8, 16.5, 17.6, 30.0};

TEST_F(SmoothingBuiltins, Spline2DDropsIncompleteRowsAndSortsTheRest) {
  // Rows 2 and 6 lack a number. The other four sort to X 0, 1, 2, 3 with Y 0, 1, 0, 1, and seven
  // outputs over that range lie 0.5 apart.
  const std::string data = Fill("X", {3, NAN, 1, 0, 2, 7}) + Fill("Y", {1, 5, 1, 0, 0, NAN});
  ASSERT_EQ(RunIn(data, "FLOATCOL g, s = SPLINE2D(X, Y, 7, g);"), 1);
  EXPECT_EQ(Reported(), Strings{});
  EXPECT_EQ(Cells("S", "g"), (Strings{"0", "0.5", "1", "1.5", "2", "2.5", "3"}));
  // Without end slopes the second derivative is zero at both ends, which makes it -4 at x = 1.
  // Halfway between 0 and 1 the spline then lies 4/16 above the chord: 0.5 + 0.25 = 0.75.
  EXPECT_EQ(Cells("S", "s"), (Strings{"0", "0.75", "1", "0.5", "0", "0.25", "1"}));
  // The trailing zeros are the slopes at the ends. The second derivatives become 6, -6, 6, -6 and
  // cancel over each interval, so the midpoints fall on their chords at 0.5.
  ASSERT_EQ(RunIn(data, "FLOATCOL g, s = SPLINE2D(X, Y, 7, g, 0, 0);"), 1);
  EXPECT_EQ(Cells("S", "s"), (Strings{"0", "0.5", "1", "0.5", "0", "0.5", "1"}));
  // NOUT 0: as many outputs as rows.
  ASSERT_EQ(RunIn(data, "FLOATCOL g, s = SPLINE2D(X, Y, 0, g);"), 1);
  // Four is the number of complete rows, not of the six given.
  EXPECT_EQ(Cells("S", "g"), (Strings{"0", "1", "2", "3"}));
}

TEST_F(SmoothingBuiltins, AnEarlierFailureOfTheTaskFailsNoLaterBuiltin) {
  const std::string data = Fill("X", {0, 1, 2, 3}) + Fill("Y", {0, 1, 0, 1});
  // Leaves an error behind in the word and the whole table. The built-in must not take it for its
  // own, and both are zero again after the run.
  work_.errorWord = 1;
  for (NumErrorEntry& entry : work_.errorTable) {
    entry.code = 2009;
    std::strcpy(entry.module, "old");
  }
  ASSERT_EQ(RunIn(data, "FLOATCOL g, s = SPLINE2D(X, Y, 7, g);"), 1);
  EXPECT_EQ(Cells("S", "s"), (Strings{"0", "0.75", "1", "0.5", "0", "0.25", "1"}));
  EXPECT_EQ(work_.errorWord, 0);
  for (const NumErrorEntry& entry : work_.errorTable) EXPECT_EQ(entry.code, 0);
}

TEST_F(SmoothingBuiltins, Spline3DGridsAndItsRefusals) {
  // C runs through A fastest: 1, 2, 3 belong to B = 0 and 4, 5, 6 to B = 1. They lie on 1 + a +
  // 3b, so the middle node, a = 1 and b = 0.5, is 3.5.
  const std::string data = Fill("A", {0, 1, 2}) + Fill("B", {0, 1}) + Fill("C", {1, 2, 3, 4, 5, 6});
  for (const char* big : {"", ", 1"}) {
    SCOPED_TRACE(big);
    ASSERT_EQ(RunIn(data, std::string("FLOATCOL ga, gb, s = SPLINE3D(A, B, C, 5, ga, 3, gb") + big + ");"), 1);
    EXPECT_EQ(Cells("S", "ga"), (Strings{"0", "0.5", "1", "1.5", "2"}));
    EXPECT_EQ(Cells("S", "gb"), (Strings{"0", "0.5", "1"}));
    EXPECT_EQ(Cells("S", "s"),
              (Strings{"1", "1.5", "2", "2.5", "3", "2.5", "3", "3.5", "4", "4.5", "4", "4.5", "5", "5.5", "6"}));
    // Sizes 0 give the grid's own.
    ASSERT_EQ(RunIn(data, std::string("FLOATCOL ga, gb, s = SPLINE3D(A, B, C, 0, ga, 0, gb") + big + ");"), 1);
    EXPECT_EQ(Cells("S", "s"), (Strings{"1", "2", "3", "4", "5", "6"}));
  }
  // The refused calls name a new column t, because S keeps its columns from run to run and s still
  // holds cells. A grid of 3 by 2 needs six values: a missing sixth gives 256, a seventh 255.
  EXPECT_EQ(RunIn(data + "C[6] = MISSING;\n", "FLOATCOL ga, gb, t = SPLINE3D(A, B, C, 5, ga, 3, gb);"), -1);
  EXPECT_EQ(Reported(), Strings{"256 "});
  EXPECT_EQ(RunIn(data + "C[7] = 7;\n", "FLOATCOL ga, gb, t = SPLINE3D(A, B, C, 5, ga, 3, gb);"), -1);
  EXPECT_EQ(Reported(), Strings{"255 "});
  EXPECT_EQ(Cells("S", "t"), Strings{});
}

TEST_F(SmoothingBuiltins, LowessAgreesWithRThroughItsForms) {
  const std::string data = Fill("X", kLowessX) + Fill("Y", kLowessY);
  // After Y come the number of outputs, the column for their x, the robustness steps, the window
  // in percent and the delta. With 0 outputs the fit is given at the data's own x.
  ASSERT_EQ(RunIn(data, "FLOATCOL GX, s = SMOOTHLOWESS(X, Y, 0, GX, 2, 50, 0, 1);"), 1);
  ExpectNear("s", {2.01168, 4.02977, 6.07123, 8.01394, 10.0747, 12.0278, 14.1777, 16.3279, 18.4560, 20.3446}, 1e-4);
  EXPECT_EQ(Numbers("GX"), kLowessX);
  ASSERT_EQ(RunIn(data, "FLOATCOL s = SMOOTHLOWESS(X, Y, 0, 50);"), 1);  // steps 0, 50 percent
  ExpectNear("s", {2.01093, 4.02985, 6.07179, 8.01369, 10.0722, 12.0278, 14.1722, 16.0419, 21.6209, 27.6723}, 1e-4);
  // One number after X and Y is the delta itself: 3 fits every other point.
  ASSERT_EQ(RunIn(data, "FLOATCOL s = SMOOTHLOWESS(X, Y, 3);"), 1);
  // The same fit with its defaults written out: two steps and 50 percent, then the delta 3.
  ASSERT_EQ(RunIn(data, "FLOATCOL t = SMOOTHLOWESS(X, Y, 0, GX, 2, 50, 3, 1);"), 1);
  EXPECT_EQ(Cells("S", "s"), Cells("S", "t"));
  EXPECT_EQ(Reported(), Strings{});
}

TEST_F(SmoothingBuiltins, LowessResampledFromXOutOfOrderWritesItsOutputsOnly) {
  const std::string data = Fill("X", {0, 5, 1, 2, 4}) + Fill("Y", {1, 3, 2, 5, 4});
  ASSERT_EQ(RunIn(data, "FLOATCOL GX, s = SMOOTHLOWESS(X, Y, 8, GX, 0, 50, 0, 0);"), 1);
  EXPECT_EQ(Reported(), Strings{});
  EXPECT_EQ(Cells("S", "s").size(), 8u);
  EXPECT_EQ(Cells("S", "GX").size(), 8u);
  // The outputs end at the x of the last row as given, although the largest x is 5.
  EXPECT_EQ(Cells("S", "GX").back(), "4");
}

TEST_F(SmoothingBuiltins, LowessNeedsARangeOfX) {
  EXPECT_EQ(RunIn("FLOATCOL x[3] = 2, y[3] = 1;\n", "FLOATCOL s = SMOOTHLOWESS(x, y);"), -1);
  EXPECT_EQ(Reports(), (std::vector<Report>{{320, -1, -1, ""}}));
  EXPECT_EQ(Cells("S", "s"), Strings{});
}

TEST_F(SmoothingBuiltins, ConvolutionsAndTheirRefusals) {
  const std::string squares = Fill("x", {1, 4, 9, 16, 25, 36, 49, 64});
  struct Case {
    const char* call;
    Strings cells;
    Strings reported;
  };
  // Window 5 fits a parabola exactly, so rows 3 to 6 come back unchanged and two rows at each end
  // repeat the nearest of them. The third argument is the order of the derivative: 2i for 1, 2 for
  // 2, 0 for 3. Window 13 is accepted but gives zeros for eight values, while 4 and 15 are
  // refused.
  const std::vector<Case> cases = {
      {"SMOOTHSAVGOL(x)", {"9", "9", "9", "16", "25", "36", "36", "36"}, {}},
      {"SMOOTHSAVGOL(x, 6, 1)", {"6", "6", "6", "8", "10", "12", "12", "12"}, {}},
      {"SMOOTHSAVGOL(x, 5, 2)", Strings(8, "2"), {}},
      {"SMOOTHSAVGOL(x, 5, 3)", Strings(8, "0"), {}},
      {"SMOOTHSAVGOL(x, 13)", Strings(8, "0"), {}},
      {"SMOOTHSAVGOL(x, 4)", {}, {"254 "}},
      {"SMOOTHSAVGOL(x, 15)", {}, {"254 "}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.call);
    const std::string name = "s" + std::to_string(i);  // the sheet stays from run to run
    RunIn(squares, "FLOATCOL " + name + " = " + c.call + ";");
    EXPECT_EQ(Cells("S", name.c_str()), c.cells);
    EXPECT_EQ(Reported(), c.reported);
  }
  // Missing values go first; four values with window 5 give zeros.
  RunIn(Fill("x", {1, NAN, 2, 3, NAN, 4}), "FLOATCOL s = SMOOTHSAVGOL(x);");
  // Four cells from six rows: the result is as long as the values left, not as the column.
  EXPECT_EQ(Cells("S", "s"), Strings(4, "0"));
}

TEST_F(SmoothingBuiltins, WeightsFromEveryBlock) {
  // 17 weights over three blocks, 40 values with two missing.
  std::vector<double> x, w;
  // The values without the missing ones, for a reference convolution on plain arrays. A difference
  // from it points at how the built-in gathers its blocks.
  std::vector<float> plain;
  for (int i = 0; i < 40; ++i) {
    x.push_back(i == 7 || i == 30 ? NAN : std::sin(i * 0.3) * 10);
    if (!std::isnan(x.back())) plain.push_back(float(x.back()));
  }
  std::vector<float> weights;
  for (int j = 0; j < 17; ++j) {
    w.push_back(0.25 * (j % 5) - 0.3);
    weights.push_back(float(w.back()));
  }
  std::vector<float> expected(plain.size());
  WeightedAverageConvolve(plain.data(), int32_t(plain.size()), 17, weights.data(), 1.0f, expected.data());
  ASSERT_EQ(RunIn(Fill("x", x) + Fill("w", w), "FLOATCOL s = SMOOTHWTAV(x, w);"), 1);
  std::vector<double> got = Numbers("s");
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-5 * (1 + std::fabs(expected[i]))) << i;
  // The last weight stands alone in the third block, after two of eight, so the check for missing
  // weights has to reach it. A missing weight is refused, while missing values in x are left out.
  w[16] = NAN;
  EXPECT_EQ(RunIn(Fill("x", x) + Fill("w", w), "FLOATCOL s = SMOOTHWTAV(x, w);"), -1);
  EXPECT_EQ(Reported(), Strings{"256 "});
  // Fewer than half + 1 values once the missing ones are gone: zeros.
  EXPECT_EQ(RunIn(Fill("x", {1, NAN, NAN, NAN, NAN, NAN, 2}) + Fill("w", {1, 1, 1}), "FLOATCOL s = SMOOTHWTAV(x, w);"), 1);
  EXPECT_EQ(Cells("S", "s"), (Strings{"0", "0"}));
}

TEST_F(SmoothingBuiltins, RobustLineThroughPointsOnALine) {
  // Y is 2X + 1, which a line fit must give back whatever weights it uses. Nine outputs over 1 to
  // 5 are 0.5 apart, so the results rise by 1.
  const std::string data = Fill("X", {1, 2, 3, 4, 5}) + Fill("Y", {3, 5, 7, 9, 11});
  ASSERT_EQ(RunIn(data, "FLOATCOL s = SMOOTHWLS_IP(X, Y);"), 1);
  ExpectNear("s", {3, 5, 7, 9, 11}, 1e-5);
  ASSERT_EQ(RunIn(data, "FLOATCOL GX, s = SMOOTHWLS_IP(X, Y, 9, GX, 2, 30);"), 1);
  ExpectNear("s", {3, 4, 5, 6, 7, 8, 9, 10, 11}, 1e-5);
  ExpectNear("GX", {1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5}, 1e-6);
  EXPECT_EQ(Reported(), Strings{});
}

// The corners of the unit square and 36 points of two irrational walks, on
// the plane z = 1 + 2x + 3y.
std::string Scatter() {
  // The corners fix the range of both axes at 0 to 1. The walks stay inside it as fractional
  // parts: for k = 2, 1.236068 gives 0.236068. That makes 40 rows, and tests below add to row 41.
  std::vector<double> x{0, 1, 0, 1}, y{0, 0, 1, 1}, z;
  for (int k = 1; k <= 36; ++k) {
    x.push_back(0.618034 * k - std::floor(0.618034 * k));
    y.push_back(0.414214 * k - std::floor(0.414214 * k));
  }
  for (size_t k = 0; k < x.size(); ++k) z.push_back(1 + 2 * x[k] + 3 * y[k]);
  return Fill("X", x) + Fill("Y", y) + Fill("Z", z);
}

TEST_F(SmoothingBuiltins, GridcsInEveryForm) {
  // The nine forms must give the same grid. Where four or more numbers follow GZ, the first four
  // are the bounds; -1 in their places leaves the range to the data, which is also 0 to 1.
  const std::vector<std::string> calls = {
      "GRIDCS(X, Y, Z, 5, 5, GX, GY, GZ)",
      "GRIDCS(X, Y, Z, 5, 5, GX, GY, GZ, 0, 1, 0, 1)",
      "GRIDCS(X, Y, Z, 5, 5, GX, GY, GZ, 2, 2)",
      "GRIDCS(X, Y, Z, 5, 5, GX, GY, GZ, 0, 1, 0, 1, 2, 2)",
      "GRIDCS(X, Y, Z, 5, 5, GX, GY, GZ, -1, -1, -1, -1, 1, 1, 0, 0)",
      "GRIDCS(X, Y, Z, 5, 5, GX, GY, GZ, -1, -1, -1, -1, 1, 1, 1, 0)",
      "GRIDCS(X, Y, Z, 5, 5, GX, GY, GZ, -1, -1, -1, -1, 1, 1, 0, 1)",
      "GRIDCS(X, Y, Z, 5, 5, GX, GY, GZ, -1, -1, -1, -1, 1, 1, 1, 1)",
      "GRIDCS(X, Y, Z, 5, 5, GX, GY, GZ, -1, -1, -1, -1, 2, 2, 1, 1)",
  };
  // The nodes must lie on the plane however the points are joined. X runs fastest: the second
  // value is 1.5 and the sixth 1.75.
  std::vector<double> plane;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) plane.push_back(1 + 2 * 0.25 * i + 3 * 0.25 * j);
  for (const std::string& call : calls) {
    SCOPED_TRACE(call);
    ASSERT_EQ(RunIn(Scatter(), "FLOATCOL GX, GY, GZ, R = " + call + ";"), 1);
    EXPECT_EQ(Reported(), Strings{});
    EXPECT_EQ(Cells("S", "GX"), (Strings{"0", "0.25", "0.5", "0.75", "1"}));
    EXPECT_EQ(Cells("S", "GY"), Cells("S", "GX"));
    ExpectNear("R", plane, 1e-4);
    EXPECT_EQ(Cells("S", "GZ"), Cells("S", "R"));
  }
}

TEST_F(SmoothingBuiltins, GridcsRefusals) {
  const std::string data = Scatter();
  // The third call asks for 3 by 5 nodes, yet with 3, 1 after GZ it meets the same refusal as a
  // single node.
  for (const char* call : {"GRIDCS(X, Y, Z, 1, 5, GX, GY, GZ)", "GRIDCS(X, Y, Z, 5, 0, GX, GY, GZ)",
                           "GRIDCS(X, Y, Z, 3, 5, GX, GY, GZ, 3, 1)"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(RunIn(data, std::string("FLOATCOL GX, GY, GZ, R = ") + call + ";"), -1);
    EXPECT_EQ(Reported(), Strings{"346 ERROR: GRIDCS needs at least 2 nodes along each axis."});
    EXPECT_EQ(Cells("S", "R"), Strings{});
    EXPECT_EQ(Cells("S", "GX"), Strings{});
  }
  EXPECT_EQ(RunIn(data + "X[41] = 0.5;\n", "FLOATCOL GX, GY, GZ, R = GRIDCS(X, Y, Z, 5, 5, GX, GY, GZ);"), -1);
  EXPECT_EQ(Reported(), Strings{"157 "});
  // Collinear points never make a triangle.
  EXPECT_EQ(RunIn(Fill("X", {0, 0.5, 1, 0.2}) + Fill("Y", {0, 0.5, 1, 0.2}) + Fill("Z", {1, 2, 3, 4}),
                  "FLOATCOL GX, GY, GZ, R = GRIDCS(X, Y, Z, 3, 3, GX, GY, GZ);"),
            -1);
  EXPECT_EQ(Reported(), Strings{"346 There was an error in computing the gridded data."});
}

TEST_F(SmoothingBuiltins, GridcsLeavesOutPointsOutsideItsBounds) {
  // The new point lies at x = 1.2, beyond the bound 1, with z a million where the plane has 4.9.
  // Were it used, nodes near that edge would leave the plane by far more than 1e-4.
  ASSERT_EQ(RunIn(Scatter() + "X[41] = 1.2;\nY[41] = 0.5;\nZ[41] = 1000000;\n",
                  "FLOATCOL GX, GY, GZ, R = GRIDCS(X, Y, Z, 5, 5, GX, GY, GZ, 0, 1, 0, 1);"),
            1);
  std::vector<double> plane;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) plane.push_back(1 + 2 * 0.25 * i + 3 * 0.25 * j);
  ExpectNear("R", plane, 1e-4);
}

TEST_F(SmoothingBuiltins, SortByTheColumnsOrByKeys) {
  const std::string data = Fill("a", {2, 1, 2, 1}) + Fill("b", {4, 3, 1, 2}) + Fill("k", {3, NAN, 1, 2});
  struct Case {
    const char* command;
    Strings a, b, k;
  };
  // Without keys the named columns are their own keys from left to right: a = 1 twice puts b = 2
  // before 3. A missing key ranks below the numbers, so it leads when ascending and ends when
  // descending. Columns not named under Columns stay as they are, even when they serve as keys. In
  // the last case b alone decides, as it has no ties.
  const std::vector<Case> cases = {
      {"Sort Columns = {a b};", {"1", "1", "2", "2"}, {"2", "3", "1", "4"}, {"3", "M", "1", "2"}},
      {"Sort Columns = {a b} Descending;", {"2", "2", "1", "1"}, {"4", "1", "3", "2"}, {"3", "M", "1", "2"}},
      {"Sort Columns = {a} AscendingBy = {k};", {"1", "2", "1", "2"}, {"4", "3", "1", "2"}, {"3", "M", "1", "2"}},
      {"Sort Columns = {a b} DescendingBy = {k};", {"2", "1", "2", "1"}, {"4", "2", "1", "3"}, {"3", "M", "1", "2"}},
      {"Sort Columns = {k};", {"2", "1", "2", "1"}, {"4", "3", "1", "2"}, {"M", "1", "2", "3"}},
      {"Sort Columns = {a b} AscendingBy = {b} DescendingBy = {a};", {"2", "1", "1", "2"}, {"1", "2", "3", "4"},
       {"3", "M", "1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(RunIn(data, c.command), 1);
    EXPECT_EQ(Reported(), Strings{});
    EXPECT_EQ(Cells("S", "a"), c.a);
    EXPECT_EQ(Cells("S", "b"), c.b);
    EXPECT_EQ(Cells("S", "k"), c.k);
  }
}

TEST_F(SmoothingBuiltins, SortIntoAnotherSheetOrFromAStartColumn) {
  const std::string data = Fill("a", {3, 1, 2}) + Fill("b", {30, 10, 20});
  ASSERT_EQ(RunIn(data, "Sort DataSheet = S Columns = {a b} to DataSheet = T;"), 1);
  EXPECT_EQ(Reported(), Strings{});
  EXPECT_EQ(Cells("S", "a"), (Strings{"3", "1", "2"}));
  EXPECT_EQ(Cells("T", "a"), (Strings{"1", "2", "3"}));
  EXPECT_EQ(Cells("T", "b"), (Strings{"10", "20", "30"}));
  // The columns stand as a, b, c, d, e and the start counts from 1, so a's values go to d and b's
  // to e, while a itself stays unsorted.
  ASSERT_EQ(RunIn(data, "FLOATCOL c, d, e;\nSort Columns = {a b} StartColumn = {4};"), 1);
  EXPECT_EQ(Reported(), Strings{});
  EXPECT_EQ(Cells("S", "a"), (Strings{"3", "1", "2"}));
  EXPECT_EQ(Cells("S", "d"), (Strings{"1", "2", "3"}));
  EXPECT_EQ(Cells("S", "e"), (Strings{"10", "20", "30"}));
}

TEST_F(SmoothingBuiltins, SortRefusals) {
  const std::string data = Fill("a", {3, 1, 2}) + Fill("b", {1, 2}) + "FLOATCOL empty;\n";
  struct Case {
    const char* command;
    int number;
  };
  // 108 stands both for a command without Columns and for two start columns given for one column.
  // The 157 comes from b being a row shorter than a.
  const std::vector<Case> cases = {
      {"Sort AscendingBy = {a};", 108},        {"Sort Columns = {a} Sideways;", 73},
      {"Sort Columns {a};", 64},               {"Sort Columns = a;", 74},
      {"Sort Columns = {empty nothing};", 194}, {"Sort Columns = {a b};", 157},
      {"Sort Columns = {a} StartColumn = {1 2};", 108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(RunIn(data, c.command), -1);
    std::vector<Report> reports = Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].number, c.number);
    // A refused sort must have moved nothing.
    EXPECT_EQ(Cells("S", "a"), (Strings{"3", "1", "2"}));
  }
}

}  // namespace
