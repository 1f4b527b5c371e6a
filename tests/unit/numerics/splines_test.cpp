/*
 * Checks cubic spline smoothing along a line and over a grid. SplineSmooth averages neighbouring
 * points of equal x, works out second derivatives under natural or clamped ends, and samples the
 * curve at evenly spaced outputs from the first x to the last. The grid forms apply it to the rows
 * and then to the columns, reading z either from a plain array or from a data system column.
 * Errors land in the work record that the fixtures provide, so most tests check errorWord along
 * with the values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "column_support.h"
#include "numerics/splines.h"
#include "numerics_support.h"
#include "qkdsys.h"
#include "qknum.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

using Floats = std::vector<float>;

struct Sampled {
  Floats x, y;
};

// SplineSmooth of copies of the points at nout outputs, each output slot
// starting as a value no computation gives.
Sampled Smooth(Floats x, Floats y, int32_t nout, float yp1 = kNaturalEnd, float ypn = kNaturalEnd,
               size_t slots = 0) {
  // A negative nout counts as 0 outputs. Passing more slots than nout adds a tail in which a write
  // past the end would show.
  Sampled out{Floats(std::max<size_t>(slots, size_t(std::max(nout, 0))), -777.0f),
              Floats(std::max<size_t>(slots, size_t(std::max(nout, 0))), -777.0f)};
  SplineSmooth(x.data(), y.data(), int32_t(x.size()), nout, yp1, ypn, out.x.data(), out.y.data());
  return out;
}

void ExpectNear(const Floats& actual, const Floats& expected, float tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "slot " << i;
}

class Splines : public ::testing::Test {
 protected:
  void TearDown() override { UtlFailAllocationAt(0); }
  ScopedNumericsWork work_;
};

TEST_F(Splines, EndConditionsAndMergedPoints) {
  struct Case {
    const char* what;
    Floats x, y;
    int32_t nout;
    float yp1, ypn;
    Floats xout, yout;
  };
  // In the natural case the second derivatives are 0, -4, 4, 0, so the curve at 0.5 is 0.5 + 4/16
  // = 0.75. Merging turns the points (1, 1) and (1, 3) into (1, 2); the second derivative there is
  // -6, and 0.5 gives 1 + 6/16 = 1.375.
  const std::vector<Case> cases = {
      {"natural", {0, 1, 2, 3}, {0, 1, 0, 1}, 7, kNaturalEnd, kNaturalEnd,
       {0, 0.5, 1, 1.5, 2, 2.5, 3}, {0, 0.75, 1, 0.5, 0, 0.25, 1}},
      {"clamped flat", {0, 1, 2, 3}, {0, 1, 0, 1}, 7, 0, 0, {0, 0.5, 1, 1.5, 2, 2.5, 3}, {0, 0.5, 1, 0.5, 0, 0.5, 1}},
      {"duplicates merged", {0, 1, 1, 2}, {0, 1, 3, 0}, 5, kNaturalEnd, kNaturalEnd, {0, 0.5, 1, 1.5, 2},
       {0, 1.375, 2, 1.375, 0}},
      {"three equal averaged", {0, 1, 1, 1, 2}, {0, 1, 2, 3, 0}, 5, kNaturalEnd, kNaturalEnd, {0, 0.5, 1, 1.5, 2},
       {0, 1.375, 2, 1.375, 0}},
      {"data reproduced", {0, 2, 4, 6, 8}, {3, -1, 4, 1, 5}, 5, kNaturalEnd, kNaturalEnd, {0, 2, 4, 6, 8},
       {3, -1, 4, 1, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sampled s = Smooth(c.x, c.y, c.nout, c.yp1, c.ypn);
    ExpectNear(s.x, c.xout, 1e-6f);
    ExpectNear(s.y, c.yout, 1e-5f);
    EXPECT_EQ(s.x.back(), c.x.back());  // the last output is the last point itself
    EXPECT_EQ(work_->errorWord, 0);
  }
}

TEST_F(Splines, OnlyASlopeBelowTheNaturalMarkClampsItsEnd) {
  const Floats x{0, 1, 2, 3}, y{0, 1, 0, 1};
  const Floats natural = Smooth(x, y, 7).y;
  // An end value of 1e30 is taken as the request for a natural end, not as a slope.
  EXPECT_EQ(Smooth(x, y, 7, 1.0e30f, 1.0e30f).y, natural);
  // 9.9e29 is a slope like any other: steep, and far from the natural curve.
  const Floats steep = Smooth(x, y, 7, 9.9e29f, kNaturalEnd).y;
  EXPECT_GT(std::fabs(steep[1] - natural[1]), 1e20f);
}

TEST_F(Splines, AgreeWithScipyCubicSplines) {
  std::map<int, Sampled> points, samples;
  for (const auto& row : ReadFixture("spline_points.csv")) {
    // Column 0 is the case number. Column 1 tells the given points (0) from the expected samples.
    Sampled& into = row[1] == 0 ? points[int(row[0])] : samples[int(row[0])];
    into.x.push_back(float(row[2]));
    into.y.push_back(float(row[3]));
  }
  for (const auto& end : ReadFixture("spline_ends.csv")) {
    const int c = int(end[0]);
    SCOPED_TRACE(c);
    // Per case: the natural flag, the slopes at both ends, used only when the flag is 0, and the
    // number of outputs.
    const bool natural = end[1] != 0;
    Sampled s = Smooth(points[c].x, points[c].y, int32_t(end[4]), natural ? kNaturalEnd : float(end[2]),
                       natural ? kNaturalEnd : float(end[3]));
    // The tolerance follows the largest magnitude of the case; measured against itself, a sample
    // near 0 would be held to almost nothing. The element found may be negative, hence the fabs at
    // its use.
    const float scale = *std::max_element(samples[c].y.begin(), samples[c].y.end(),
                                          [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    ExpectNear(s.x, samples[c].x, 1e-5f * std::fabs(samples[c].x.back()));
    ExpectNear(s.y, samples[c].y, 2e-5f * std::fabs(scale));
  }
}

TEST_F(Splines, XOutOfOrderStaysInsideTheOutputs) {
  // The fourth interval reaches past the last slot; the evaluation keeps to
  // the eight slots, and those it does not reach take the last point.
  Sampled s = Smooth({0, 5, 1, 2, 4}, {1, 2, 3, 4, 5}, 8, kNaturalEnd, kNaturalEnd, 12);
  for (size_t j = 8; j < 12; ++j) EXPECT_EQ(s.x[j], -777.0f) << "slot " << j << " was written";
  EXPECT_EQ(s.x[7], 4.0f);
  EXPECT_EQ(s.y[7], 5.0f);
  for (size_t j = 0; j < 8; ++j) EXPECT_NE(s.y[j], -777.0f) << "slot " << j << " was left unset";
  // All x equal but the first and last: h is 0.
  Sampled flat = Smooth({1, 3, 2, 1}, {1, 2, 3, 4}, 6, kNaturalEnd, kNaturalEnd, 8);
  EXPECT_EQ(flat.x[6], -777.0f);
  EXPECT_EQ(flat.y[5], 4.0f);
}

TEST_F(Splines, FewPointsOrOutputsNeedNoDivision) {
  struct Case {
    const char* what;
    Floats x, y;
    int32_t nout;
    Floats xout, yout;
  };
  // These have no interval or no step to divide by. Three equal x become one point with the mean
  // 3, and a single output takes the last point, not the first.
  const std::vector<Case> cases = {
      {"one point, four outputs", {2}, {7}, 4, {2, 2, 2, 2}, {7, 7, 7, 7}},
      {"equal x merge to one point", {2, 2, 2}, {1, 2, 6}, 3, {2, 2, 2}, {3, 3, 3}},
      {"one output is the last point", {0, 1, 2}, {5, 6, 9}, 1, {2}, {9}},
      {"no output", {0, 1, 2}, {5, 6, 9}, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sampled s = Smooth(c.x, c.y, c.nout, kNaturalEnd, kNaturalEnd, 6);
    // Drops the spare slots so that only the announced outputs are compared.
    s.x.resize(c.xout.size());
    s.y.resize(c.yout.size());
    EXPECT_EQ(s.x, c.xout);
    EXPECT_EQ(s.y, c.yout);
    EXPECT_EQ(work_->errorWord, 0);
  }
}

TEST_F(Splines, AnEarlierErrorSkipsTheEvaluation) {
  // Set before the call: an error already recorded makes the smoothing leave its outputs alone.
  work_->errorWord = 1;
  Sampled s = Smooth({0, 1, 2}, {0, 1, 0}, 3);
  EXPECT_EQ(s.y, (Floats{-777, -777, -777}));
}

TEST_F(Splines, NoMemoryForTheDerivativesIsFatalNine) {
  for (int k : {1, 2}) {  // y2, then the tridiagonal work array
    SCOPED_TRACE(k);
    // Clears the first round's error. Left in place, it would make the second call skip its work,
    // and entry 0 would still describe the first failure.
    std::memset(&*work_, 0, sizeof *work_);
    UtlFailAllocationAt(k);
    Sampled s = Smooth({0, 1, 2, 3}, {0, 1, 0, 1}, 4);
    UtlFailAllocationAt(0);
    EXPECT_EQ(work_->errorWord, 1);
    EXPECT_EQ(work_->errorTable[0].code, 2009);
    EXPECT_STREQ(work_->errorTable[0].module, "smooth");
    // The reported line tells the two allocations apart: 84 for the second derivatives, 165 for
    // the work array.
    EXPECT_EQ(work_->errorTable[0].line, k == 1 ? 84 : 165);
  }
}

TEST_F(Splines, AUserBreakIsErrorFifty) {
  // The request stays pending until the call notices it, which must happen before any output is
  // written.
  UtlRequestUserBreak();
  Sampled s = Smooth({0, 1, 2}, {0, 1, 0}, 3);
  EXPECT_EQ(work_->errorTable[0].code, 1050);
  EXPECT_EQ(work_->errorTable[0].line, 75);
  EXPECT_EQ(s.y[0], -777.0f);
}

// z over a 4 by 3 grid: one row of x values per y value.
struct Grid {
  // Both axes are evenly spaced, so sampling at the grid's own size lands on the grid points.
  Floats x{0, 1, 2, 3}, y{0, 1.5f, 3};
  Floats z;
  Grid() {
    // x runs fastest: the value for x[j] and y[i] is z[i * 4 + j].
    for (float b : y)
      for (float a : x) z.push_back(std::sin(a) + b * b * 0.5f - a * b * 0.25f);
  }
};

class GridSplines : public ColumnTest {
 protected:
  // Other tests may leave the count of block locks anywhere.
  const int64_t locked_ = DsLockedBlockCount();
};

TEST_F(GridSplines, SampleTheRowsThenTheColumns) {
  Grid g;
  const int32_t nxo = 7, nyo = 5;
  Floats xout(nxo), yout(nyo), zout(nxo * nyo);
  Spline2D(g.x.data(), g.y.data(), g.z.data(), 4, 3, nxo, nyo, xout.data(), yout.data(), zout.data());
  ASSERT_EQ(work_->errorWord, 0);
  EXPECT_EQ(xout.front(), 0.0f);
  EXPECT_EQ(xout.back(), 3.0f);
  EXPECT_EQ(yout.back(), 3.0f);
  // Along y, each output column is the spline of that column of the row
  // samples: built here from one-dimensional splines.
  Floats rows;
  // Repeats the first pass by hand: each of the three rows of z is sampled at nxo places.
  for (int i = 0; i < 3; ++i) {
    Floats row(g.z.begin() + i * 4, g.z.begin() + i * 4 + 4);
    Sampled s = Smooth(g.x, row, nxo);
    rows.insert(rows.end(), s.y.begin(), s.y.end());
  }
  for (int j = 0; j < nxo; ++j) {
    // The second pass runs down a column of those samples. With nxo = 7, column j takes elements
    // j, 7 + j and 14 + j, and its result goes to zout[k * 7 + j].
    Sampled column = Smooth(g.y, {rows[size_t(j)], rows[size_t(nxo + j)], rows[size_t(2 * nxo + j)]}, nyo);
    for (int k = 0; k < nyo; ++k) EXPECT_FLOAT_EQ(zout[size_t(k * nxo + j)], column.y[size_t(k)]) << j << "," << k;
  }
  // The input grid size reproduces the grid.
  Floats same(12);
  Spline2D(g.x.data(), g.y.data(), g.z.data(), 4, 3, 4, 3, xout.data(), yout.data(), same.data());
  ExpectNear(same, g.z, 1e-5f);
}

TEST_F(GridSplines, TheVectorFormGivesTheSameGrid) {
  Grid g;
  const int32_t nxo = 9, nyo = 6;
  Floats xa(nxo), ya(nyo), za(nxo * nyo), xv(nxo), yv(nyo);
  Spline2D(g.x.data(), g.y.data(), g.z.data(), 4, 3, nxo, nyo, xa.data(), ya.data(), za.data());
  COL* z = FloatColumn(g.z);
  COL* out = DsNewVector(nxo * nyo, 'F');
  Spline2DVectors(g.x.data(), g.y.data(), z, 4, 3, nxo, nyo, xv.data(), yv.data(), out);
  EXPECT_EQ(work_->errorWord, 0);
  // Both forms must do the same arithmetic in the same order, so the values are compared without a
  // tolerance.
  EXPECT_EQ(ValuesOf(out), za);
  EXPECT_EQ(xv, xa);
  EXPECT_EQ(yv, ya);
  // Each block locked while reading z and writing out must have been released again.
  EXPECT_EQ(DsLockedBlockCount(), locked_);
  DsFreeColumn(&out);
  DsFreeColumn(&z);
}

TEST_F(GridSplines, ABlockThatCannotBeReadIsTheDataSystemsToReport) {
  MessageCapture messages;
  Grid g;
  Floats xv(5), yv(5);
  COL* z = FloatColumn(g.z);
  COL* out = DsNewVector(25, 'F');
  // Armed only after both columns exist, so that the first lock taken by the spline is the one
  // that fails; -1 disarms it before the columns are freed.
  DsFailAfter(DsFault::kLockBlock, 0);  // the first row of z
  Spline2DVectors(g.x.data(), g.y.data(), z, 4, 3, 5, 5, xv.data(), yv.data(), out);
  DsFailAfter(DsFault::kLockBlock, -1);
  EXPECT_EQ(work_->errorWord, 1);
  // The data system's message is the only one: the spline records the failure in errorWord and
  // adds no report of its own.
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Messages()[0].number, kDsInternal);
  EXPECT_EQ(messages.Messages()[0].line, kUtlNoPosition);
  // The failed call must give back its locks as well.
  EXPECT_EQ(DsLockedBlockCount(), locked_);
  DsFreeColumn(&out);
  DsFreeColumn(&z);
}

}  // namespace
