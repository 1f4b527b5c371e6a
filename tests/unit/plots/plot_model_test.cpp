/*
 * Runs the base class's handling of derived vectors through a small plot whose arithmetic is easy
 * to check by hand. The fixture puts its own numerics work area in the task data, creates the plot
 * and a sheet, and binds columns x and y to vectors 0 and 1. Reading a stale derived vector makes
 * the base call the plot's computation, which hands a callback to QkComputeDerivedData and counts
 * its runs. The tests then compare what was stored, what was returned and how often the work was
 * done. The last test only compares the layout records picked for bar and error bar plots.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "plot_support.h"
#include "plots/plot_model.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

// Looked up on each call, so it follows the fixture's swap of the shared work area.
NumericsWork* Work() { return UtlGetTaskData()->pSharedContext; }

// A computing plot: vector 14 is twice Y, 15 the X values, both from 0 and
// 1; its one setting is a factor, cached; the computation can be told to
// fail, record a numeric error or run out of memory.
class ComputingPlot : public CQkPlotBase {
 public:
  enum class Outcome { kResults, kNone, kNumericError, kNoMemory };

  std::span<const int16_t> GetOwnDerivedVectors() override { return kDerived; }
  int16_t GetDerivedColumnKind(int16_t v) override { return v == 14 || v == 15 ? 2 : CQkPlotBase::GetDerivedColumnKind(v); }
  // Both derived vectors name vectors 0 and 1 as sources, so a change to either column makes both
  // stale, while a change to vector 3 touches neither.
  int16_t GetDerivedColumnInfo(int16_t v, std::vector<int16_t>* sources, int16_t* count) override {
    if (v != 14 && v != 15) return CQkPlotBase::GetDerivedColumnInfo(v, sources, count);
    *sources = {0, 1};
    *count = 2;
    return 1;
  }
  // The check compares each cached setting with the current one and brings the cache up to date,
  // so the same change is reported once. Finish gives the answer and, when the flag is 1, queues
  // the recomputation as a deferred call.
  int16_t SyncSettings(int16_t flag) override {
    QkSettingsCheck check(*this);
    check.Compare(cachedFactor, factor);
    check.CompareLegend(cachedLegend, legend);
    return check.Finish(kDerived, flag);
  }
  int16_t ComputeDerivedData(int16_t vector, int16_t, int16_t, int16_t, int16_t) override {
    if (vector != 14 && vector != 15) return 0;
    // Counted before the points are gathered, so it also rises when the callback is never reached;
    // pointsSeen tells the two apart.
    ++computations;
    return QkComputeDerivedData(*this, kDerived, [this](const QkPlotPoints& p, QkDerivedResults* results) {
      pointsSeen = p.count;
      if (outcome == Outcome::kNone) return false;
      if (outcome == Outcome::kNoMemory) throw std::bad_alloc();
      // The callback carries on and delivers both vectors, so only the error word can be what
      // leaves them empty.
      if (outcome == Outcome::kNumericError) Work()->errorWord = 5;
      std::vector<float> twice(p.y.begin(), p.y.end());
      // Works with the cached factor: a new factor has no effect on the curve until SyncSettings
      // has copied it.
      for (float& v : twice) v *= cachedFactor;
      results->push_back({14, twice});
      results->push_back({15, p.x});
      return true;
    });
  }

  static constexpr int16_t kDerived[] = {14, 15};
  float factor = 2, cachedFactor = 2;
  std::string legend, cachedLegend;
  Outcome outcome = Outcome::kResults;
  int computations = 0;
  int32_t pointsSeen = -1;
};

class PlotModel : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    // The old work area is kept for TearDown, because work_ dies with the fixture and the task
    // data must not go on pointing at it.
    previousWork_ = UtlGetTaskData()->pSharedContext;
    UtlGetTaskData()->pSharedContext = &work_;
    plot_ = UtlRef<ComputingPlot>(new ComputingPlot);
    sheet_ = Sheet("S");
  }
  void TearDown() override {
    // Requests still queued are run while the plot and the work area exist. The plot is then
    // released before the base class closes the interpreter library.
    UtlPumpDeferredCalls();
    plot_ = UtlRef<ComputingPlot>();
    UtlGetTaskData()->pSharedContext = previousWork_;
    PlotTest::TearDown();
  }
  ComputingPlot& P() { return *plot_.get(); }
  // Vectors 0 and 1 bound to columns x and y of n points (y = row).
  void Points(int32_t n, int32_t lengthX = -1) {
    // A negative lengthX gives X as many rows as Y. Points(0, 10) leaves Y empty, and Points(10,
    // 0) leaves X empty.
    std::vector<double> x(static_cast<size_t>(lengthX < 0 ? n : lengthX)), y(static_cast<size_t>(n));
    for (size_t i = 0; i < x.size(); ++i) x[i] = double(i) + 1;
    for (size_t i = 0; i < y.size(); ++i) y[i] = double(i) + 1;
    Floats(sheet_, "x", x);
    Floats(sheet_, "y", y);
    Bind(P(), "S", {"x", "y"});
  }
  std::vector<double> V(int16_t v) { return Vector(P(), v); }

  UtlRef<ComputingPlot> plot_;
  int sheet_ = 0;
  NumericsWork work_{};
  NumericsWork* previousWork_ = nullptr;
};

TEST_F(PlotModel, DerivedVectorsStartStaleAndFollowTheirSources) {
  Points(3);
  EXPECT_EQ(V(14), (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(P().computations, 1);
  EXPECT_EQ(V(15), (std::vector<double>{1, 2, 3}));  // computed with 14
  EXPECT_EQ(P().computations, 1);
  // New values of a source vector's column, rebound: computed again.
  Floats(sheet_, "y", {5, 6, 7});
  // The attribute after the X column's is the Y column's. Applying the same name again is what
  // marks the derived vectors stale here.
  CQkAttrValue y(kGsysXColumnAttribute + 1);
  ASSERT_TRUE(y.Fill(&P()));
  ASSERT_TRUE(y.ReadText("y"));
  ASSERT_TRUE(y.Apply(&P(), nullptr));
  EXPECT_EQ(V(14), (std::vector<double>{10, 12, 14}));
  EXPECT_EQ(P().computations, 2);
  // Invalidating a vector nothing derives from leaves them current.
  P().InvalidateVector(3);
  V(14);
  EXPECT_EQ(P().computations, 2);
}

TEST_F(PlotModel, SettingsCheckReportsAChangeOnceAndAsksForTheRecomputation) {
  Points(3);
  V(14);
  EXPECT_EQ(P().SyncSettings(1), 0);
  EXPECT_EQ(UtlPendingDeferredCalls(), 0u);
  P().factor = 3;
  EXPECT_EQ(P().SyncSettings(0), 1);
  EXPECT_EQ(UtlPendingDeferredCalls(), 0u);  // flag 0: no request
  EXPECT_EQ(P().SyncSettings(1), 0);         // the cache is current now
  P().factor = 4;
  EXPECT_EQ(P().SyncSettings(1), 1);
  EXPECT_EQ(UtlPendingDeferredCalls(), 1u);
  // Running the queue does the second computation, with factor 4. Factor 3 was reported with flag
  // 0 and so never reached a curve.
  UtlPumpDeferredCalls();
  EXPECT_EQ(P().computations, 2);
  EXPECT_EQ(V(14), (std::vector<double>{4, 8, 12}));
  // Locked: no change is reported, though the cache follows.
  int16_t lock = 1;
  P().SetDerivedLock(&lock);
  P().factor = 5;
  P().legend = "new";
  EXPECT_EQ(P().SyncSettings(1), 0);
  EXPECT_EQ(UtlPendingDeferredCalls(), 0u);
  lock = 0;
  P().SetDerivedLock(&lock);
  // Still 0 after unlocking: the cache took factor 5 and the new legend during the locked check,
  // so no difference is left to report.
  EXPECT_EQ(P().SyncSettings(1), 0);
}

TEST_F(PlotModel, ComputationPathsWithoutResultsLeaveEmptyVectors) {
  struct Case {
    const char* what;
    int32_t n, lengthX;
    ComputingPlot::Outcome outcome;
    // An answer of 1 does not promise a curve: a callback without results and a numeric error both
    // give 1 with empty vectors. It is 0 when the callback never runs or memory runs out.
    int16_t answer;
    int32_t points;  // seen by the computation; -1 when it did not run
    bool results;
  };
  using O = ComputingPlot::Outcome;
  const Case cases[] = {
      {"both vectors", 10, -1, O::kResults, 1, 10, true},
      {"X alone: the longer one wins", 0, 10, O::kResults, 1, 10, true},
      {"Y alone", 10, 0, O::kResults, 1, 10, true},
      {"both empty", 0, 0, O::kResults, 0, -1, false},
      {"the most points", kQkPlotPointLimit - 1, -1, O::kResults, 1, kQkPlotPointLimit - 1, true},
      {"too many points", kQkPlotPointLimit, -1, O::kResults, 0, -1, false},
      {"X longer: too many", 10, kQkPlotPointLimit, O::kResults, 1, 10, true},
      {"no results", 10, -1, O::kNone, 1, 10, false},
      {"a numeric error", 10, -1, O::kNumericError, 1, 10, false},
      {"memory short", 10, -1, O::kNoMemory, 0, 10, false},
  };
  for (const Case& c : cases) {
    // An earlier curve first: no failure may leave it in place.
    P().outcome = O::kResults;
    Points(3);
    // The earlier curve has 3 points, a size that no case expects, so leftovers would show up in
    // the size checks below.
    ASSERT_EQ(P().ComputeDerivedData(14, 0, 0, 0, 0), 1);
    ASSERT_EQ(V(14).size(), 3u);
    Points(c.n, c.lengthX);
    P().outcome = c.outcome;
    P().pointsSeen = -1;
    EXPECT_EQ(P().ComputeDerivedData(14, 0, 0, 0, 0), c.answer) << c.what;
    EXPECT_EQ(P().pointsSeen, c.points) << c.what;
    const size_t stored = c.results ? static_cast<size_t>(c.points) : 0;
    EXPECT_EQ(V(14).size(), stored) << c.what;
    EXPECT_EQ(V(15).size(), stored) << c.what;
  }
  // The row numbers stand in for an empty X.
  P().outcome = O::kResults;
  Points(3, 0);
  P().ComputeDerivedData(14, 0, 0, 0, 0);
  EXPECT_EQ(V(15), (std::vector<double>{1, 2, 3}));
}

// Row 2 lacks its Y and row 3 its X, so both rows go from both vectors. Rows 1 and 4 remain,
// giving X 1 and 4 and doubled Y 2 and 8.
TEST_F(PlotModel, RowsWithAMissingValueAreDropped) {
  Floats(sheet_, "x", {1, 2, NAN, 4});
  Floats(sheet_, "y", {1, NAN, 3, 4});
  Bind(P(), "S", {"x", "y"});
  EXPECT_EQ(P().ComputeDerivedData(14, 0, 0, 0, 0), 1);
  EXPECT_EQ(V(15), (std::vector<double>{1, 4}));
  EXPECT_EQ(V(14), (std::vector<double>{2, 8}));
}

TEST_F(PlotModel, AStaleErrorWordIsClearedBeforeTheComputation) {
  Points(3);
  // A nonzero error word after the callback empties the vectors, so a 7 left by earlier work would
  // pass for a failure of this computation.
  Work()->errorWord = 7;
  Work()->errorTable[0].code = 99;
  EXPECT_EQ(P().ComputeDerivedData(14, 0, 0, 0, 0), 1);
  EXPECT_EQ(V(14), (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(Work()->errorWord, 0);
  EXPECT_EQ(Work()->errorTable[0].code, 0);
  EXPECT_EQ(messages_->Count(), 0u);
}

TEST(PlotLayouts, BarAndErrorBarRecordsFollowTheirAttributes) {
  // Kind 1 shares one record with and without errors. Kind 2 has a pair of its own, and kinds 3
  // and 0 stand for the rest, where the error flag again picks between two records.
  const struct {
    int16_t kind, errors;
    const QKCOLUMNLAYOUT* layout;
  } bars[] = {
      {1, 0, &kQkBarSingleLayout},         {1, 1, &kQkBarSingleLayout},
      {2, 1, &kQkBarGroupedErrorLayout},   {2, 0, &kQkBarGroupedLayout},
      {3, 1, &kQkBarOtherErrorLayout},     {0, 0, &kQkBarOtherLayout},
  };
  for (const auto& b : bars) EXPECT_EQ(QkBarPlotLayout(b.kind, b.errors), b.layout) << b.kind << " " << b.errors;
  EXPECT_EQ(QkErrorBarPlotLayout(1), &kQkErrorBarCappedLayout);
  EXPECT_EQ(QkErrorBarPlotLayout(0), &kQkErrorBarLayout);
  const std::vector<int16_t> words(kQkBarOtherErrorLayout.words, kQkBarOtherErrorLayout.words + 5);
  EXPECT_EQ(words, (std::vector<int16_t>{2, 4, 4, 1, 1}));
}

}  // namespace
