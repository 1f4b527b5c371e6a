#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "column_support.h"
#include "numerics/gridding.h"
#include "numerics_support.h"
#include "qkdsys.h"
#include "qknum.h"
#include "qkutl.h"
#include "support/message_capture.h"

namespace {

using Floats = std::vector<float>;

// The corners of the unit square and 36 points of two irrational walks, on
// the plane z = 1 + 2x + 3y.
struct Scatter {
  Floats x{0, 1, 0, 1}, y{0, 0, 1, 1}, z;
  Scatter() {
    for (int k = 1; k <= 36; ++k) {
      const double a = 0.618034 * k, b = 0.414214 * k;
      x.push_back(float(a - std::floor(a)));
      y.push_back(float(b - std::floor(b)));
    }
    for (size_t k = 0; k < x.size(); ++k) z.push_back(1 + 2 * x[k] + 3 * y[k]);
  }
};

struct Gridded {
  Floats gx, gy, gz;
};

class Gridding : public ColumnTest {
 protected:
  Gridded InMemory(Scatter s, int32_t nxc, int32_t nyc, int method, float xmin = 0, float xmax = 1, float ymin = 0,
                   float ymax = 1) {
    Gridded g{Floats(size_t(nxc)), Floats(size_t(nyc)), Floats(size_t(nxc * nyc), -777.0f)};
    const Scatter before = s;
    GridArrays(s.x.data(), s.y.data(), s.z.data(), int32_t(s.x.size()), 1, 1, xmin, xmax, nxc, ymin, ymax, nyc,
               g.gx.data(), g.gy.data(), g.gz.data(), method);
    for (size_t k = 0; k < s.x.size(); ++k) {
      EXPECT_NEAR(s.x[k], before.x[k], 1e-6f) << "the points are given back";
      EXPECT_NEAR(s.y[k], before.y[k], 1e-6f);
    }
    return g;
  }
  Floats InVectors(const Scatter& s, int32_t nxc, int32_t nyc, int method) {
    const int64_t locked = DsLockedBlockCount();
    COL* x = FloatColumn(s.x);
    COL* y = FloatColumn(s.y);
    COL* z = FloatColumn(s.z);
    COL* gz = DsNewVector(nxc * nyc, 'F');
    GridVectors(x, y, z, x->length, 1, 1, 0, 1, nxc, 0, 1, nyc, gz, method);
    Floats values = ValuesOf(gz);
    EXPECT_EQ(ValuesOf(x), s.x) << "the columns are not changed";
    for (COL** c : {&x, &y, &z, &gz}) DsFreeColumn(c);
    EXPECT_EQ(DsLockedBlockCount(), locked);
    return values;
  }
};

void ExpectPlane(const Floats& gz, int32_t nxc, int32_t nyc) {
  ASSERT_EQ(gz.size(), size_t(nxc * nyc));
  for (int32_t j = 0; j < nyc; ++j)
    for (int32_t i = 0; i < nxc; ++i) {
      const double x = double(i) / (nxc - 1), y = double(j) / (nyc - 1);
      EXPECT_NEAR(gz[size_t(j * nxc + i)], 1 + 2 * x + 3 * y, 1e-4) << "node " << i << "," << j;
    }
}

TEST_F(Gridding, APlaneIsReproducedByEveryVariantAndMethod) {
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    Gridded g = InMemory(Scatter{}, 5, 5, method);
    EXPECT_EQ(work_->errorWord, 0);
    EXPECT_EQ(g.gx, (Floats{0, 0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(g.gy, g.gx);
    ExpectPlane(g.gz, 5, 5);
    ExpectPlane(InVectors(Scatter{}, 5, 5, method), 5, 5);
    EXPECT_EQ(work_->errorWord, 0);
  }
}

TEST_F(Gridding, TheTwoVariantsGiveOneGridWithOnePointACell) {
  // With no cell of more than three points the representative method sees
  // the same points in both forms (method 0 may take a third point of a
  // cell in the vector form only).
  Scatter s;
  for (size_t k = 0; k < s.z.size(); ++k) s.z[k] = std::sin(7 * s.x[k]) + s.y[k] * s.y[k];
  const Gridded g = InMemory(s, 7, 7, 1);
  ASSERT_EQ(work_->errorWord, 0);
  const Floats v = InVectors(s, 7, 7, 1);
  ASSERT_EQ(v.size(), g.gz.size());
  for (size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], g.gz[k], 1e-5f) << k;
}

TEST_F(Gridding, OutsidePointsAreNeverCandidates) {
  Scatter s;
  for (auto [x, y] : {std::pair{1.2f, 0.5f}, {-0.1f, 0.3f}, {0.5f, 1.01f}, {5.0f, 5.0f}}) {
    s.x.push_back(x);
    s.y.push_back(y);
    s.z.push_back(1e6f);
  }
  for (int method : {0, 1}) {
    ExpectPlane(InMemory(s, 5, 5, method).gz, 5, 5);
    ExpectPlane(InVectors(s, 5, 5, method), 5, 5);
  }
}

TEST_F(Gridding, EqualBoundsSpanOneUnit) {
  // Points from 3 to 4 gridded with both x bounds 3.
  Scatter s;
  for (float& v : s.x) v += 3.0f;
  Gridded g = InMemory(s, 3, 3, 1, 3.0f, 3.0f, 0, 1);
  EXPECT_EQ(g.gx, (Floats{3, 3.5f, 4}));
  ExpectPlane(g.gz, 3, 3);
}

TEST_F(Gridding, ANodeOnAPointTakesItsValue) {
  // The representative method puts the candidate on the node.
  Scatter s;
  s.x.push_back(0.5f);
  s.y.push_back(0.5f);
  s.z.push_back(100.0f);
  // Node (4, 4) of 9 by 9, alone in its cell.
  Gridded g = InMemory(s, 9, 9, 1);
  EXPECT_EQ(g.gz[40], 100.0f);
  EXPECT_EQ(InVectors(s, 9, 9, 1)[40], 100.0f);
}

TEST_F(Gridding, TooFewPointsEndTheSearch) {
  Scatter s;
  s.x.resize(2);
  s.y.resize(2);
  s.z.resize(2);
  InMemory(s, 4, 4, 0);
  EXPECT_EQ(work_->errorWord, 1);
  EXPECT_EQ(work_->errorTable[0].code, 2012);
  EXPECT_STREQ(work_->errorTable[0].module, "r3plt");
  EXPECT_EQ(work_->errorTable[0].line, 256);
  MessageCapture messages;
  work_->errorWord = 0;
  InVectors(s, 4, 4, 0);
  EXPECT_EQ(work_->errorWord, 1);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Messages()[0].number, 441);
}

TEST_F(Gridding, AHundredCandidatesAreTheMost) {
  // Points on one line never make a triangle; the line crosses two cells
  // of every ring around the first node, so the candidates pile up.
  Scatter s;
  s.x.clear();
  s.y.clear();
  s.z.clear();
  const float offset = 0.5f / 29;
  for (int k = 0; k < 232; ++k) {
    s.x.push_back((1 - offset) * float(k) / 232);
    s.y.push_back(s.x.back() + offset);
    s.z.push_back(1);
  }
  InMemory(s, 30, 30, 0);
  EXPECT_EQ(work_->errorTable[0].code, 2013);
  EXPECT_EQ(work_->errorTable[0].line, 360);
  MessageCapture messages;
  work_->errorWord = 0;
  InVectors(s, 30, 30, 0);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Messages()[0].number, 433);
}

TEST_F(Gridding, TheSpiralVisitsRingsOfCellsAroundTheNode) {
  // Node (2, 2) of a 6 by 6 grid: ring 0 is the four cells that touch it,
  // ring 1 the twelve around those.
  work_->newNode = 1;
  std::vector<int32_t> cells;
  for (int k = 0; k < 8 * 3; ++k) cells.push_back(SpiralNextCell(2, 2, 6, 6, -1));
  auto cell = [](int cx, int cy) { return cx + cy * 5; };
  const std::vector<int32_t> expected = {
      cell(2, 2), -1, cell(1, 2), -1, cell(1, 1), -1, cell(2, 1), -1,
      cell(3, 2), cell(2, 3), cell(1, 3), cell(0, 2), cell(0, 1), cell(1, 0), cell(2, 0), cell(3, 1),
      cell(3, 3), -1, cell(0, 3), -1, cell(0, 0), -1, cell(3, 0), -1};
  EXPECT_EQ(cells, expected);
  EXPECT_EQ(work_->spiralRing, 2);
  // At the corner most of the spiral lies outside.
  work_->newNode = 1;
  EXPECT_EQ(SpiralNextCell(0, 0, 6, 6, -1), 0);
  EXPECT_EQ(SpiralNextCell(0, 0, 6, 6, -1), -1);
  EXPECT_EQ(SpiralNextCell(0, 0, 6, 6, -1), -1);
}

TEST_F(Gridding, TriangleShapesAndPlanes) {
  work_->shapeFactor = 3.0f;
  struct Case {
    GridPoint a, b, c;
    bool ok;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {1, 0, 0}, {0.5, 0.8, 0}, true},    // apex over the middle
      {{0, 0, 0}, {1, 0, 0}, {0.5, 0.2, 0}, false},   // too flat: height below base / 3
      {{0, 0, 0}, {1, 0, 0}, {0.5, 3.5, 0}, false},   // too tall
      {{0, 0, 0}, {1, 0, 0}, {2.0, 0.9, 0}, false},   // apex far past the base's end
      {{0, 0, 0}, {0, 0, 0}, {0.5, 0.5, 0}, false},   // no base
  };
  for (const Case& c : cases) EXPECT_EQ(TriangleShapeOK(c.a, c.b, c.c), c.ok) << c.c.x << "," << c.c.y;
  const GridPoint plane[3] = {{0, 0, 1}, {1, 0, 3}, {0, 1, 4}};
  EXPECT_NEAR(PlaneValue(plane, 0.25, 0.5), 1 + 2 * 0.25 + 3 * 0.5, 1e-12);
  const GridPoint line[3] = {{0, 0, 1}, {1, 1, 2}, {2, 2, 6}};
  EXPECT_EQ(PlaneValue(line, 5, 5), 3.0);
}

}  // namespace
