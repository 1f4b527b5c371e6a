#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "qkgc.h"
#include "qkutl.h"

namespace {

// Keeps the points of every polyline and polygon drawn.
class Recorder : public CQkDrawingSurface {
 public:
  void DrawPolyline(const POINT* p, int n) override { lines.emplace_back(p, p + n); }
  void DrawPolygon(const POINT* p, int n) override { polygons.emplace_back(p, p + n); }
  std::vector<std::vector<POINT>> lines, polygons;
};

class GcShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    QkTaskData* task = UtlGetTaskData();
    previousWork_ = task->pSharedContext;
    previousSurface_ = task->pCurrentSurface;
    task->pSharedContext = &work_;
    task->pCurrentSurface = recorder_.get();
    QkGcResetState();
    QkGcSetFrame(0, 0, 1000, 1000);
    QkGcSetLinearSystem("%g", 0, 10, 0, 2, 10, "%g", 0, 10, 0, 2, 10);
  }
  void TearDown() override {
    QkGcClearFillStyles();
    UtlGetTaskData()->pSharedContext = previousWork_;
    UtlGetTaskData()->pCurrentSurface = previousSurface_;
  }
  NumericsWork work_{};
  UtlRef<Recorder> recorder_{new Recorder};
  NumericsWork* previousWork_ = nullptr;
  CQkDrawingSurface* previousSurface_ = nullptr;
};

// The mapping as written: origin + round((x - min)·extent/(max - min)),
// rounding half away from zero, held to +-32767.
int16_t Reference(double x, double lo, double hi, double origin, double extent) {
  double v = origin + std::round((x - lo) * extent / (hi - lo));
  return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
}

TEST_F(GcShapes, PolylineMapsAsTheFormulaIncludingHalves) {
  struct Case {
    float lo, hi;
    int16_t origin, extent;
  };
  // Ranges whose reciprocals are inexact; on 0..49 most exact halves come
  // out just below the half when multiplied by the reciprocal.
  const Case cases[] = {{0, 49, 0, 1},     {0, 49, 455, 7}, {0, 3, 7, 3}, {-1, 0.7f, 455, 1820}, {0.1f, 0.3f, -300, 32767},
                        {0, 10, 0, 1000}};
  std::mt19937 random(7);
  for (const Case& c : cases) {
    QkGcSetFrame(c.origin, c.origin, c.extent, c.extent);
    QkGcSetLinearSystem("%g", c.lo, c.hi, c.lo, 1, c.hi, "%g", c.lo, c.hi, c.lo, 1, c.hi);
    std::vector<float> x;
    // Every value that lands on a half of a device unit, then random ones.
    for (int k = -40; k <= 40; ++k) x.push_back(static_cast<float>(c.lo + (k + 0.5) * (c.hi - c.lo) / c.extent));
    std::uniform_real_distribution<float> any(c.lo - 50 * (c.hi - c.lo), c.hi + 50 * (c.hi - c.lo));
    for (int k = 0; k < 2000; ++k) x.push_back(any(random));
    // Far past the 32-bit range of a rounded coordinate, and just inside it.
    for (float far : {1.0e20f, -1.0e20f, 3.0e9f, -3.0e9f}) x.push_back(far);
    recorder_->lines.clear();
    QkGcPolyline(x, x, 0, nullptr);
    ASSERT_EQ(recorder_->lines.size(), 1u);
    const std::vector<POINT>& line = recorder_->lines[0];
    ASSERT_EQ(line.size(), x.size());
    for (size_t k = 0; k < x.size(); ++k) {
      int16_t want = Reference(x[k], c.lo, c.hi, c.origin, c.extent);
      ASSERT_EQ(line[k].x, want) << "x " << x[k] << " on " << c.lo << ".." << c.hi;
      ASSERT_EQ(line[k].y, want);
    }
  }
}

TEST_F(GcShapes, FillStylesShareHandlesAndTheTableFills) {
  int16_t a[3], b[3], c[3];
  ASSERT_EQ(QkGcPrepareFillStyle(1, 2, 3, 9, 0, 0, 1, &a[0], &a[1], &a[2]), 1);
  ASSERT_EQ(QkGcPrepareFillStyle(1, 2, 4, 9, 0, 0, 1, &b[0], &b[1], &b[2]), 1);
  ASSERT_EQ(QkGcPrepareFillStyle(1, 2, 3, 9, 0, 0, 1, &c[0], &c[1], &c[2]), 1);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 2);
  EXPECT_EQ(a[2], 3);
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(std::vector<int16_t>(c, c + 3), std::vector<int16_t>(a, a + 3));
  // Distinct styles until the 16-bit handles run out: then 0, the state's
  // colours, and the table keeps what it has.
  int16_t last = 0, h[3] = {};
  for (int16_t color = 0; color < 32767; ++color) {
    if (!QkGcPrepareFillStyle(1, 1, color, 5, 0, 0, 1, &h[0], &h[1], &h[2])) break;
    last = h[2];
  }
  EXPECT_GT(last, 30000);
  EXPECT_EQ(h[0], 0);
  EXPECT_EQ(h[2], 0);
  ASSERT_EQ(QkGcPrepareFillStyle(1, 2, 3, 9, 0, 0, 1, &c[0], &c[1], &c[2]), 1);
  EXPECT_EQ(c[0], 1);
  // A reset forgets them.
  QkGcResetState();
  ASSERT_EQ(QkGcPrepareFillStyle(1, 2, 4, 9, 0, 0, 1, &b[0], &b[1], &b[2]), 1);
  EXPECT_EQ(b[0], 1);
}

TEST_F(GcShapes, BarsReadNoFurtherThanTheirBuffers) {
  // Counts above the buffers: exact heap blocks, so ASan sees any read past.
  auto* x = new float[2]{2, 4};
  auto* y = new float[3]{1, 2, 3};
  auto* e = new float[1]{0.5f};
  auto* handles = new int16_t[1]{0};
  QkGcBarStyles styles{{handles, 1}, {handles, 1}, {handles, 1}};
  for (int16_t code : {0, 1000, 11, 111})
    for (int16_t kind : {0, 1, 2, 10, 12})
      QkGcBarChart(50, {x, 2}, {y, 3}, {e, 1}, 70, 0.5f, kind, code, styles, 0.2f, 0);
  EXPECT_FALSE(recorder_->polygons.empty());
  delete[] x;
  delete[] y;
  delete[] e;
  delete[] handles;
}

// A bar as drawn: left, bottom, right and top in device units.
struct Box {
  int left, bottom, right, top;
  bool operator==(const Box&) const = default;
};

std::vector<Box> Boxes(const Recorder& recorder) {
  std::vector<Box> boxes;
  for (const auto& p : recorder.polygons) boxes.push_back({p[0].x, p[0].y, p[2].x, p[2].y});
  return boxes;
}

// Two positions, the slot their spacing; no gap.
void DrawBars(std::vector<float> x, std::vector<float> y, std::vector<float> e, int16_t kind) {
  std::vector<int16_t> handles(y.size(), 0);
  QkGcBarChart(2, x, y, e, static_cast<int32_t>(y.size()), 1.0f, kind, 1000, QkGcBarStyles{handles, handles, handles},
               0.0f, 0.0f);
}

constexpr float kMissing = 1.0e30f;

// One X a bar puts the bars position by position. A missing position or
// height draws no bar, its slot staying and a stack going on over it; a
// missing error draws no error bar.
TEST_F(GcShapes, BarsOfTheLongLayoutLeaveMissingValuesOut) {
  const struct {
    const char* what;
    std::vector<float> x, y, e;
    int16_t kind;
    std::vector<Box> boxes;
    size_t lines;  // an error bar is its line and two caps
  } cases[] = {
      {"a stack over a missing height", {2, 2, 6, 6}, {1, 2, kMissing, 4}, {}, 1,
       {{0, 0, 400, 100}, {0, 100, 400, 300}, {400, 0, 800, 400}}, 0},
      {"a missing position's empty slot", {2, kMissing, 6, 6}, {1, 2, 3, 4}, {}, 2,
       {{0, 0, 200, 100}, {400, 0, 600, 300}, {600, 0, 800, 400}}, 0},
      {"a missing error", {2, 2, 6, 6}, {1, 2, 3, 4}, {0.5f, kMissing, 0.5f, 0.5f}, 2,
       {{0, 0, 200, 100}, {200, 0, 400, 200}, {400, 0, 600, 300}, {600, 0, 800, 400}}, 9},
      // X holding the positions alone: the values go series after series.
      {"positions alone", {2, 6}, {1, 3, 2, 4}, {}, 2,
       {{0, 0, 200, 100}, {200, 0, 400, 200}, {400, 0, 600, 300}, {600, 0, 800, 400}}, 0},
  };
  for (const auto& c : cases) {
    recorder_->polygons.clear();
    recorder_->lines.clear();
    DrawBars(c.x, c.y, c.e, c.kind);
    EXPECT_EQ(Boxes(*recorder_.get()), c.boxes) << c.what;
    EXPECT_EQ(recorder_->lines.size(), c.lines) << c.what;
  }
}

TEST_F(GcShapes, ArrowHeadsFollowTheCodeAndTheRatio) {
  struct Case {
    float ratio;
    const char* code;
    size_t lines, polygons;  // the shaft is one of the lines
  };
  const Case cases[] = {
      {2, "10", 2, 0},       {2, "01", 2, 0},       {2, "23", 1, 2},     {2, "33", 1, 2},  {2, "00", 1, 0},
      {2, "", 1, 0},         {2, "9", 1, 0},        {0, "11", 1, 0},     {-1, "11", 1, 0}, {NAN, "11", 1, 0},
      {INFINITY, "11", 1, 0},
  };
  QkGcSetOutputMode(2);
  for (const Case& c : cases) {
    recorder_->lines.clear();
    recorder_->polygons.clear();
    QkGcArrow(1, 1, 5, 4, c.ratio, 10, c.code, 0);
    EXPECT_EQ(recorder_->lines.size(), c.lines) << c.code << " ratio " << c.ratio;
    EXPECT_EQ(recorder_->polygons.size(), c.polygons) << c.code << " ratio " << c.ratio;
  }
  // The head is its length long along the shaft: (100,100)-(500,400) is 500
  // units, so a head 10 long at scale 5 starts 50 units before the end.
  QkGcSetStateField("scale", 5);
  recorder_->lines.clear();
  QkGcArrow(1, 1, 5, 4, 1, 10, "1", 0);
  ASSERT_EQ(recorder_->lines.size(), 2u);
  const std::vector<POINT>& head = recorder_->lines[1];
  ASSERT_EQ(head.size(), 3u);
  EXPECT_EQ(head[1].x, 500);
  EXPECT_EQ(head[1].y, 400);
  EXPECT_EQ((head[0].x + head[2].x) / 2, 460);
  EXPECT_EQ((head[0].y + head[2].y) / 2, 370);
}

TEST_F(GcShapes, MarkersTakeEitherSignOfTheFrequency) {
  const float x[] = {1, 2, 3, 4, 5}, y[] = {5, 5, 5, 5, 5};
  QkGcSetSymbol(0);
  QkGcSetSymbolHeight(10);
  for (int16_t frequency : {2, -2}) {
    recorder_->polygons.clear();
    int32_t counter = 1;
    QkGcMarkers(x, y, frequency, 1, &counter);
    // Counter 1 first: the 2nd and 4th points (counter 2 and 4).
    ASSERT_EQ(recorder_->polygons.size(), 2u) << frequency;
    EXPECT_EQ(recorder_->polygons[0][0].x, 200 - 5);
    EXPECT_EQ(recorder_->polygons[1][0].x, 400 - 5);
    EXPECT_EQ(counter, 6);
  }
  recorder_->polygons.clear();
  QkGcMarkers(x, y, 0, 1, nullptr);
  EXPECT_TRUE(recorder_->polygons.empty());
}

TEST_F(GcShapes, ThreeDSetUpIsRecordedAndDrawsTheSame) {
  const float x[] = {1, 2, 3}, y[] = {1, 4, 9};
  QkGcPolyline(x, y, 0, nullptr);
  QkGcSetup3D(1, 4711, 0);
  QkGcSwitch3D(1);
  EXPECT_EQ(work_.setup3DKind, 1);
  EXPECT_EQ(work_.setup3DHandle, 4711);
  EXPECT_EQ(work_.switch3D, 1);
  QkGcPolyline(x, y, 0, nullptr);
  ASSERT_EQ(recorder_->lines.size(), 2u);
  ASSERT_EQ(recorder_->lines[0].size(), recorder_->lines[1].size());
  for (size_t k = 0; k < recorder_->lines[0].size(); ++k) {
    EXPECT_EQ(recorder_->lines[0][k].x, recorder_->lines[1][k].x);
    EXPECT_EQ(recorder_->lines[0][k].y, recorder_->lines[1][k].y);
  }
}

}  // namespace
