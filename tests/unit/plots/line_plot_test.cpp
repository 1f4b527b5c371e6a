// The line plot's curves from bound data: the point limit, missing values,
// a stale error word, the stored curve the paint reads, and every way
// without a curve leaving the curve vectors empty.
#include "plots/line_plot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plot_support.h"
#include "qkgc.h"
#include "qknum.h"

namespace {

// The two columns of a fixture of ours.
void ReadPairs(const char* name, std::vector<double>* first, std::vector<double>* second) {
  std::ifstream file(std::string(PLOTS_TEST_DATA) + "/" + name);
  ASSERT_TRUE(file) << name;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#' || line[0] == 'x') continue;
    std::istringstream cells(line);
    std::string a, b;
    std::getline(cells, a, ',');
    std::getline(cells, b, ',');
    first->push_back(std::stod(a));
    second->push_back(std::stod(b));
  }
}

class LinePlotCurves : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    previous_ = UtlGetTaskData()->pSharedContext;
    UtlGetTaskData()->pSharedContext = &work_;
    work_.scale = 1.0f;
    held_ = UtlRef<CQkLinePlot>(new CQkLinePlot);
    plot_ = held_.get();
  }
  void TearDown() override {
    held_ = UtlRef<CQkLinePlot>();
    QkGcSetCallTrace(nullptr);
    UtlGetTaskData()->pSharedContext = previous_;
    PlotTest::TearDown();
  }
  // Columns x and y of sheet S bound to vectors 0 and 1.
  void Data(const std::vector<double>& x, const std::vector<double>& y) {
    const int s = Sheet("S");
    Floats(s, "x", x);
    Floats(s, "y", y);
    Bind(*plot_, "S", {"x", "y"});
    plot_->InvalidateVector(0);
    plot_->InvalidateVector(1);
  }
  void Set(int16_t kind, int16_t points) {
    plot_->SetSmoothing(&kind);
    plot_->SetCurvePoints(&points);
  }
  int16_t Compute() {
    messages_->Clear();
    return plot_->ComputeDerivedData(14, 0, 0, 0, 0);
  }
  // The drawing calls a paint gives, as the trace tells them.
  std::vector<std::string> Paint() {
    static std::vector<std::string>* calls;
    std::vector<std::string> lines;
    calls = &lines;
    QkGcSetCallTrace([](const std::string& line) {
      if (line.rfind("Polyline", 0) == 0 || line.rfind("Markers", 0) == 0) calls->push_back(line);
    });
    messages_->Clear();
    work_.drawnFlag = 0;
    CQkCmdItem* drawer = plot_->CreateDrawer(nullptr);
    EXPECT_NE(drawer, nullptr);
    if (drawer) {
      static_cast<CQkLinePlotDrawer*>(drawer)->Paint(nullptr);
      drawer->ReleaseReference();
    }
    QkGcSetCallTrace(nullptr);
    return lines;
  }
  static std::vector<double> Sequence(int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
  }

  NumericsWork work_{};
  NumericsWork* previous_ = nullptr;
  UtlRef<CQkLinePlot> held_;
  CQkLinePlot* plot_ = nullptr;
};

TEST_F(LinePlotCurves, FewerThanTheLimitComputeAndTheLimitIsRefused) {
  Set(kQkSpline, 100);
  std::vector<double> y;
  for (int i = 0; i < 15999; ++i) y.push_back(std::sin(i * 0.01));
  Data(Sequence(15999), y);
  EXPECT_EQ(Compute(), 1);
  EXPECT_EQ(plot_->GetVectorLength(14), 15999);
  EXPECT_EQ(plot_->GetVectorLength(15), 15999);

  // The earlier curve does not stay.
  y.push_back(0.5);
  Data(Sequence(16000), y);
  EXPECT_EQ(Compute(), 0);
  EXPECT_TRUE(messages_->Messages().empty());
  EXPECT_TRUE(Vector(*plot_, 14).empty());
  EXPECT_TRUE(Vector(*plot_, 15).empty());

  plot_->SyncSmoothingSettings(0);
  EXPECT_TRUE(Paint().empty());
  ASSERT_EQ(messages_->Count(), 1u);
  EXPECT_EQ(messages_->Last().number, 10246);
  EXPECT_EQ(messages_->Last().text, "Too much data for smoothing. The maximum is 16000 data points.");
  EXPECT_EQ(work_.drawnFlag, 0);
}

// Every way without a curve empties the pair of the kind.
TEST_F(LinePlotCurves, FailuresLeaveTheCurveEmpty) {
  const struct {
    const char* what;
    int16_t kind;
    std::vector<double> x, y;
  } cases[] = {
      {"too few for LOWESS", kQkLowess, {0, 1, 2}, {0, 1, 0}},
      {"too few for the robust fit", kQkRobustFit, {0, 1, 2}, {0, 1, 0}},
      {"no rows", kQkSpline, {1, 2}, {NAN, NAN}},
      {"no smoothing", kQkNoSmoothing, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    const QkCurveVectors pair = QkCurveVectorsOf(c.kind);
    plot_->StoreDerivedVector(pair.x, std::vector<float>{1, 2, 3});
    plot_->StoreDerivedVector(pair.y, std::vector<float>{4, 5, 6});
    Set(c.kind, 100);
    Data(c.x, c.y);
    Compute();
    EXPECT_TRUE(Vector(*plot_, pair.x).empty()) << c.what;
    EXPECT_TRUE(Vector(*plot_, pair.y).empty()) << c.what;
  }
}

// A failure recorded before the computation is not this computation's.
TEST_F(LinePlotCurves, AStaleErrorWordIsClearedFirst) {
  Set(kQkSpline, 5);
  Data({0, 1, 2}, {0, 1, 0});
  work_.errorWord = 1;
  work_.errorTable[0] = NumErrorEntry{1050, "smooth", 75};
  EXPECT_EQ(Compute(), 1);
  ExpectValues(Vector(*plot_, 15), {0, 0.6875, 1, 0.6875, 0}, 1e-6);
  EXPECT_EQ(work_.errorWord, 0);
  EXPECT_EQ(work_.errorTable[0].code, 0);
  EXPECT_TRUE(messages_->Messages().empty());
}

// Without a work record of the task's the computation lends itself one.
TEST_F(LinePlotCurves, ATaskWithoutAWorkRecordStillComputes) {
  Set(kQkSpline, 5);
  Data({0, 1, 2}, {0, 1, 0});
  UtlGetTaskData()->pSharedContext = nullptr;
  EXPECT_EQ(Compute(), 1);
  EXPECT_EQ(UtlGetTaskData()->pSharedContext, nullptr);
  ExpectValues(Vector(*plot_, 15), {0, 0.6875, 1, 0.6875, 0}, 1e-6);
}

// A missing Y drops its row: the curve is the spline through the others.
TEST_F(LinePlotCurves, MissingValuesAreDroppedPairwise) {
  std::vector<double> x, y, curveX, curveY;
  ReadPairs("smoothing_data.csv", &x, &y);
  ReadPairs("spline_missing.csv", &curveX, &curveY);
  ASSERT_EQ(y.size(), 20u);
  y[6] = NAN;
  Set(kQkSpline, 100);
  Data(x, y);
  EXPECT_EQ(Compute(), 1);
  ExpectValues(Vector(*plot_, 14), curveX, 1e-5, "x");
  ExpectValues(Vector(*plot_, 15), curveY, 1e-4, "y");
  EXPECT_NEAR(Vector(*plot_, 15)[29], 5.77647, 1e-4);
  EXPECT_NEAR(Vector(*plot_, 15)[30], 6.18115, 1e-4);
}

// LOWESS asked for no more points than the data has stores one more; the
// paint draws all it stored.
TEST_F(LinePlotCurves, ThePaintDrawsTheWholeStoredCurve) {
  std::vector<double> y;
  for (int i = 0; i < 100; ++i) y.push_back(std::cos(i * 0.1));
  Set(kQkLowess, 100);
  int16_t style = 1;
  plot_->SetLineStyle(&style);
  Data(Sequence(100), y);
  EXPECT_EQ(Compute(), 1);
  EXPECT_EQ(plot_->GetVectorLength(19), 101);
  plot_->SyncSmoothingSettings(0);
  const auto calls = Paint();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("Polyline 101 1 ", 0), 0u) << calls[0].substr(0, 40);
  EXPECT_EQ(work_.drawnFlag, 1);
}

}  // namespace
