#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qkdsys.h"
#include "qkgsys.h"

namespace {

class PlotData : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    DsInit();
  }
  void TearDown() override {
    DsExit();
    UtlExit();
  }
  // A visible sheet "S" with column "x" of the values.
  static void MakeSheet(const std::vector<float>& x) {
    int16_t sheet = 0;
    ASSERT_EQ(CmdNewDataSheet("S", 1, &sheet), 0);
    int column = DsAppendColumn(sheet, 'F');
    DsSetColumnName(sheet, column, "x");
    for (size_t r = 0; r < x.size(); ++r) DsSetCellFloat(sheet, column, static_cast<int32_t>(r + 1), x[r]);
  }
};

// Counts its computations; each stores three values into the vector asked.
class CountingPlot : public CQkPlotBase {
 public:
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override {
    ++computed;
    lastVector = vector;
    const float values[] = {1, 2, 3};
    StoreDerivedVector(vector, values);
    // Reading the vector being computed does not compute it again.
    GetVectorLength(vector);
    return 1;
  }
  int computed = 0;
  int16_t lastVector = -1;
};

TEST_F(PlotData, AStaleVectorIsComputedOnceWhenRead) {
  UtlRef<CountingPlot> plot(new CountingPlot);
  plot->InvalidateVector(20);
  EXPECT_EQ(plot->ReadVector(20).size(), 3u);
  EXPECT_EQ(plot->GetVectorLength(20), 3);
  EXPECT_EQ(plot->computed, 1);
  EXPECT_EQ(plot->lastVector, 20);
}

TEST_F(PlotData, RecomputeRunsLaterForStaleVectors) {
  UtlRef<CountingPlot> plot(new CountingPlot);
  plot->InvalidateVector(14);
  plot->RequestRecompute();
  plot->RequestRecompute();  // one update pending is enough
  EXPECT_EQ(plot->computed, 0);
  UtlPumpDeferredCalls();
  EXPECT_EQ(plot->computed, 1);
  EXPECT_EQ(plot->GetVectorLength(14), 3);
  EXPECT_EQ(plot->computed, 1);
}

TEST_F(PlotData, RowReaderNeverWritesPastItsBuffer) {
  MakeSheet({1, 2, 3});
  UtlRef<CQkPlotBase> plot(new CQkPlotBase);
  CString sheet = "S", column = "x";
  plot->SetDataSheet(&sheet);
  plot->SetColumnText(0, &column);
  // Exactly two floats on the heap: ASan reports any write past them.
  auto* two = new float[2];
  QkVectorBuffer request{0, std::span<float>(two, 2)};
  int32_t first = 0, last = 0;
  EXPECT_EQ(plot->ReadVectorRows(&first, &last, 3, 1, {&request, 1}), 2);
  EXPECT_FLOAT_EQ(two[0], 1);
  EXPECT_FLOAT_EQ(two[1], 2);
  delete[] two;
}

TEST_F(PlotData, DerivedSheetGoesWithThePlot) {
  int sheet = 0;
  {
    UtlRef<CQkPlotBase> plot(new CQkPlotBase);
    const float values[] = {4, 5};
    ASSERT_EQ(plot->StoreDerivedVector(9, values), 1);
    sheet = plot->GetDerivedSheet();
    ASSERT_NE(sheet, 0);
    EXPECT_NE(DsSheetExists(sheet), 0);
  }
  EXPECT_EQ(DsSheetExists(sheet), 0);
}

TEST_F(PlotData, MissingValuesByPatternMagnitudeAndFiniteness) {
  EXPECT_TRUE(GsysIsMissingValue(UtlMissingValue()));
  EXPECT_TRUE(GsysIsMissingValue(1.0e30f));
  EXPECT_TRUE(GsysIsMissingValue(-2.0e30f));
  EXPECT_TRUE(GsysIsMissingValue(INFINITY));
  EXPECT_FALSE(GsysIsMissingValue(9.9e29f));
  EXPECT_FALSE(GsysIsMissingValue(0));
}

}  // namespace

namespace {

TEST_F(PlotData, VectorEndsPassOverMissingValues) {
  UtlRef<CQkPlotBase> plot(new CQkPlotBase);
  struct Case {
    std::vector<float> values;
    int found;
    float minimum, maximum;
  } cases[] = {
      {{3, kGsysMissing, -2, 8}, 1, -2, 8},
      {{-kGsysMissing, 5}, 1, 5, 5},
      {{kGsysMissing}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(plot->StoreDerivedVector(20, c.values), 1);
    float lo = 0, hi = 0;
    EXPECT_EQ(plot->GetVectorMinimum(20, &lo, 0), c.found);
    EXPECT_EQ(plot->GetVectorMaximum(20, &hi, 0), c.found);
    EXPECT_FLOAT_EQ(lo, c.minimum);
    EXPECT_FLOAT_EQ(hi, c.maximum);
  }
  plot->StoreDerivedVector(20, {});
  float lo = 0;
  EXPECT_EQ(plot->GetVectorMinimum(20, &lo, 0), 0);
}

}  // namespace

namespace {

TEST_F(PlotData, APlotTakingAnothersPlaceKeepsItsData) {
  MakeSheet({1, 2, 3});
  UtlRef<CQkPlotBase> old(new CQkPlotBase), replacement(new CQkPlotBase);
  CString sheet = "S", column = "x";
  old->SetDataSheet(&sheet);
  old->SetColumnText(1, &column);
  EXPECT_EQ(replacement->TakeOverAttributes(old.get()), replacement.get());
  EXPECT_EQ(replacement->ReadVector(1), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(replacement->TakeOverAttributes(nullptr), nullptr);
  UtlRef<CQkGraphSheet> graphSheet(new CQkGraphSheet);
  EXPECT_EQ(old->GetSheet(), nullptr);
  graphSheet->AddObject(old.get());
  EXPECT_EQ(old->GetSheet(), graphSheet.get());
}

}  // namespace

namespace {

TEST_F(PlotData, TheBuilderRepeatsTheSourceOrCountsInPlaceOfIt) {
  UtlRef<CQkPlotBase> plot(new CQkPlotBase);
  ASSERT_EQ(plot->StoreDerivedVector(8, std::vector<float>{5, 6, 7}), 1);
  struct Case {
    int16_t source;
    int32_t rows, repeat;
    int result;
    std::vector<float> values;
  } cases[] = {
      {8, 3, 2, 1, {5, 6, 7, 5, 6, 7}},
      {8, 2, 1, 1, {5, 6}},
      {8, 4, 1, 1, {5, 6, 7, 4}},
      {0, 3, 1, 1, {1, 2, 3}},  // no data: the sequence stands in
      {8, 0, 1, 0, {}},
      {8, 3, 0, 0, {}},
  };
  for (const Case& c : cases) {
    plot->StoreDerivedVector(12, {});
    EXPECT_EQ(plot->BuildDerivedVector(12, c.source, c.rows, c.repeat), c.result) << c.rows << " " << c.repeat;
    EXPECT_EQ(plot->ReadVector(12), c.values) << c.rows << " " << c.repeat;
  }
}

}  // namespace
