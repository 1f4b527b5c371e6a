// The bar plot's long vectors and their limit, the bar limit of the paint,
// rows that keep their places through missing values, and the series
// item's stored fill values.
#include "plots/bar_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plot_support.h"
#include "plots/aligned_rows.h"
#include "qkgc.h"
#include "qknum.h"

namespace {

// Holds one bar plot per test, bound to sheet S, and reaches it in two ways: through its derived
// vectors, and through the BarChart lines that a traced paint emits.
class BarPlotTest : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    previous_ = UtlGetTaskData()->pSharedContext;
    // The task's shared context is swapped for the fixture's own and the former pointer kept, so
    // that TearDown can put it back for later tests.
    UtlGetTaskData()->pSharedContext = &work_;
    work_.scale = 1.0f;
    // The items the plot makes are of a registered type.
    if (CmdGetTypeId("Bar") < 0) {
      // Registered only when the type is not yet known; registered_ records this, so that TearDown
      // takes back only what this fixture added.
      QkRegisterClass(&CQkByBar::classRecord);
      registered_ = true;
    }
    held_ = UtlRef<CQkBarPlot>(new CQkBarPlot);
    plot_ = held_.get();
  }
  void TearDown() override {
    // The plot is released first, while its items' class is still registered and the fixture's
    // context is still in place.
    held_ = UtlRef<CQkBarPlot>();
    QkGcSetCallTrace(nullptr);
    if (registered_) QkUnregisterClass(&CQkByBar::classRecord);
    UtlGetTaskData()->pSharedContext = previous_;
    PlotTest::TearDown();
  }
  // Column x as X and the columns named as Y, of sheet S.
  void Data(const std::vector<double>& x, const std::vector<std::vector<double>>& ys, int16_t grouping) {
    const int s = Sheet("S");
    Floats(s, "x", x);
    std::string names;
    for (size_t i = 0; i < ys.size(); ++i) {
      const std::string name = "y" + std::to_string(i);
      Floats(s, name.c_str(), ys[i]);
      names += (names.empty() ? "" : " ") + name;
    }
    // The Y columns go in as one text of names separated by spaces, such as "y0 y1 y2", in series
    // order.
    Bind(*plot_, "S", {"x", names});
    plot_->SetGrouping(&grouping);
    // Brings the plot's cached settings up to date with the grouping just set, so that later
    // checks start from a settled state.
    plot_->SyncStatisticsSettings(0);
  }
  // The BarChart calls a paint gives.
  std::vector<std::string> Paint() {
    // The trace callback captures nothing, so it reaches the result through this static pointer.
    // The pointer refers to the local vector, so the trace must be switched off before the
    // function returns.
    static std::vector<std::string>* calls;
    std::vector<std::string> lines;
    calls = &lines;
    QkGcSetCallTrace([](const std::string& line) {
      if (line.rfind("BarChart", 0) == 0) calls->push_back(line);
    });
    // Cleared here so that the messages a test reads after Paint are those of the paint alone, not
    // those of the data setup.
    messages_->Clear();
    UtlRef<CQkCmdItem> drawer(plot_->CreateDrawer(nullptr));
    EXPECT_NE(drawer.get(), nullptr);
    if (drawer) static_cast<CQkBarPlotDrawer*>(drawer.get())->Paint(nullptr);
    QkGcSetCallTrace(nullptr);
    return lines;
  }
  static std::vector<double> Sequence(int n, double from = 1) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(from + i);
    return v;
  }

  NumericsWork work_{};
  NumericsWork* previous_ = nullptr;
  bool registered_ = false;
  UtlRef<CQkBarPlot> held_;
  // Borrowed from held_, which keeps the plot alive; it must not be used after TearDown resets
  // held_.
  CQkBarPlot* plot_ = nullptr;
};

TEST_F(BarPlotTest, LongVectorsTakeWholeCountsAndRefuseWhatTheyCannotHold) {
  // The number of series is the whole quotient of values by positions: 6 / 2 gives 3, 5 / 2 gives
  // 2 with the odd value dropped, and 3 / 4 gives 0, which is refused. 65538 cut to 16 bits would
  // be 2 and would pass as one series.
  Data({1, 2}, {{11, 12}, {21, 22}, {31, 32}}, kQkGroupedBars);
  const struct {
    const char* what;
    int16_t source;
    int32_t positions, values;
    int16_t answer;
    std::vector<double> stored;
  } cases[] = {
      {"X repeated a series", 0, 2, 6, 1, {1, 1, 1, 2, 2, 2}},
      {"Y position by position", 1, 2, 6, 1, {11, 21, 31, 12, 22, 32}},
      {"a value short of a series", 1, 2, 5, 1, {11, 21, 12, 22}},
      {"no positions", 1, 0, 6, 0, {}},
      {"fewer values than positions", 1, 4, 3, 0, {}},
      // Counts past 16 bits are not cut to their low words.
      {"65538 values", 1, 2, 65538, 0, {}},
      {"the bar limit", 1, 2, kQkPlotPointLimit, 0, {}},
  };
  for (const auto& c : cases) {
    // Filled with marker values before each case, so that a refusal has to empty the vector and
    // not just leave it alone.
    plot_->StoreDerivedVector(kQkBarLongY, std::vector<float>{9, 9, 9});
    EXPECT_EQ(QkBuildLongVector(*plot_, c.source, kQkBarLongY, c.positions, c.values), c.answer) << c.what;
    EXPECT_EQ(Vector(*plot_, kQkBarLongY), c.stored) << c.what;
  }
}

TEST_F(BarPlotTest, MissingValuesKeepTheirBarsPlaces) {
  // Series 2 lacks position 2: the long vectors and the sums keep it there.
  Data({1, 2, 3}, {{1, 2, 3}, {4, NAN, 6}}, kQkStackedBars);
  const std::vector<double> longY = Vector(*plot_, kQkBarLongY);
  ASSERT_EQ(longY.size(), 6u);
  EXPECT_EQ(longY[2], 2);
  EXPECT_TRUE(std::isnan(longY[3]));
  EXPECT_EQ(longY[4], 3);
  // Position 2 sums to 2 because the missing value adds nothing. The sums take the first three
  // places, and the vector keeps the length of the long Y with zeros behind them.
  EXPECT_EQ(Vector(*plot_, kQkBarStackSums), (std::vector<double>{5, 2, 9, 0, 0, 0}));

  // Y plus a missing error is missing; its Y stays.
  const int s = Sheet("S");
  Floats(s, "z", {0.5, NAN, 1});
  CString one = "y0", z = "z";
  // Column 1 is now the single series y0 and column 2 the errors; the settings check after the
  // setters makes the plot take up the new arrangement.
  plot_->SetColumnText(1, &one);
  plot_->SetColumnText(2, &z);
  int16_t on = 1, ungrouped = kQkUngroupedBars;
  plot_->SetErrorBars(&on);
  plot_->SetGrouping(&ungrouped);
  plot_->SyncStatisticsSettings(0);
  const std::vector<double> ends = Vector(*plot_, kQkBarErrorEnds);
  ASSERT_EQ(ends.size(), 6u);
  EXPECT_EQ(ends[0], 1.5);
  EXPECT_TRUE(std::isnan(ends[1]));
  EXPECT_EQ(ends[2], 4);
  // The vector holds Y plus error for each position and then Y itself, so its length is twice the
  // number of positions. The largest end, 3 + 1 = 4, also sets the data maximum below.
  EXPECT_EQ((std::vector<double>(ends.begin() + 3, ends.end())), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(plot_->GetDataMaximum(1), 4.0f);

  // The paint hands the missing value over in its place.
  const std::vector<std::string> calls = Paint();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find(" y 1 2 3 e 0.5 1e+30 1"), std::string::npos) << calls[0];
}

TEST_F(BarPlotTest, TheBarLimitRefusesThePaintAndEmptiesTheVectors) {
  // Both passes use the same plot, so the second also shows that vectors filled with 15996 values
  // are emptied when 16000 are refused.
  for (const int positions : {3999, 4000}) {
    // Four series: 15996 bars, then 16000.
    const std::vector<double> x = Sequence(positions);
    Data(x, {x, x, x, x}, kQkGroupedBars);
    const std::vector<std::string> calls = Paint();
    if (positions * 4 < kQkPlotPointLimit) {
      ASSERT_EQ(calls.size(), 1u);
      // A search from the end that may only match at index 0 tests whether the line starts with
      // this text: 3999 positions and 15996 values come first.
      EXPECT_EQ(calls[0].rfind("BarChart 3999 15996 12 1000", 0), 0u);
      EXPECT_TRUE(messages_->Messages().empty());
      EXPECT_EQ(plot_->GetVectorLength(kQkBarLongY), 15996);
    } else {
      EXPECT_TRUE(calls.empty());
      ASSERT_EQ(messages_->Count(), 1u);
      EXPECT_EQ(messages_->Last().number, 10246);
      EXPECT_EQ(messages_->Last().text, "Too much data for a bar chart. The maximum is 16000 bars.");
      for (int16_t v : {kQkBarLongX, kQkBarLongY, kQkBarStackSums})
        EXPECT_EQ(plot_->GetVectorLength(v), 0) << v;
    }
  }
}

TEST_F(BarPlotTest, TheSettingsCheckWatchesTheStatisticsOnlyWithErrorBars) {
  Data({1, 2}, {{1, 2}, {3, 4}}, kQkUngroupedBars);
  // The rows build on each other, as each is compared with the settings cached by the row before.
  // The centre change in row 2 therefore goes unreported without error bars, and in row 5 only the
  // grouping differs.
  const struct {
    const char* what;
    int16_t errorBars, grouping, centre, locked;
    int16_t answer;
  } cases[] = {
      {"nothing changed", 0, 0, 0, 0, 0},
      {"the centre without error bars", 0, 0, 2, 0, 0},
      {"the switch", 1, 0, 2, 0, 1},
      {"the centre with error bars", 1, 0, 1, 0, 1},
      {"the grouping", 1, 2, 1, 0, 1},
      {"locked", 1, 1, 1, 1, 0},
  };
  for (const auto& c : cases) {
    int16_t errorBars = c.errorBars, grouping = c.grouping, centre = c.centre, locked = c.locked;
    plot_->SetErrorBars(&errorBars);
    plot_->SetGrouping(&grouping);
    plot_->SetCenterStatistic(&centre);
    plot_->SetDerivedLock(&locked);
    EXPECT_EQ(plot_->SyncStatisticsSettings(0), c.answer) << c.what;
    // The cache follows, so a second check finds nothing.
    EXPECT_EQ(plot_->SyncStatisticsSettings(0), 0) << c.what;
  }
}

TEST_F(BarPlotTest, FillEntriesAreTheSeriesItems) {
  Data({1, 2}, {{1, 2}, {3, 4}, {5, 6}}, kQkUngroupedBars);
  // Ungrouped bars share one fill entry, however many series are bound; grouping gives each series
  // its own.
  EXPECT_EQ(plot_->GetFillEntryCount(), 1);
  int16_t grouped = kQkGroupedBars;
  plot_->SetGrouping(&grouped);
  EXPECT_EQ(plot_->GetFillEntryCount(), 3);
  // Bar2's fill colour, pattern, pattern colour and outline style, width, colour.
  int16_t values[6] = {-9, -9, -9, -9, -9, -9};
  ASSERT_EQ(plot_->GetFillAttributes(1, values), 1);
  EXPECT_EQ((std::vector<int16_t>(values, values + 6)), (std::vector<int16_t>{12, 0, 0, 0, 0, 0}));
  EXPECT_EQ(plot_->GetFillAttributes(3, values), 0);
  // Fewer series: the surplus items go.
  Data({1, 2}, {{1, 2}, {3, 4}}, kQkGroupedBars);
  EXPECT_EQ(plot_->GetFillEntryCount(), 2);
}

TEST_F(BarPlotTest, RescaleScalesTheCapsForItsFirstTwoKinds) {
  for (const auto& [kind, expected] : {std::pair{0, 0.5f}, {1, 0.5f}, {2, 0.25f}}) {
    float cap = 0.25f;
    // The cap is set anew for each kind; otherwise the second doubling would start from 0.5 and
    // give 1.
    plot_->SetCapSize(&cap);
    EXPECT_EQ(plot_->Rescale(2.0f, 0, static_cast<int16_t>(kind)), 1);
    plot_->GetCapSize(&cap);
    EXPECT_EQ(cap, expected) << kind;
  }
}

TEST_F(BarPlotTest, AStoredFillValueOf65535LoadsAsMinusOne) {
  UtlRef<CQkByBar> item(new CQkByBar);
  int16_t colour = -1;
  item->SetFillColor(&colour);
  CArchive out;
  ASSERT_EQ(CmdStoreRecord(out, item.get()), 1);
  // The record is stored, altered in its bytes and loaded again, since the setter takes a 16-bit
  // value and cannot hold 65535 itself.
  std::vector<BYTE> bytes = out.Stored();
  // 1142 with -1 as its four bytes; a file that holds 65535 in their place.
  const std::vector<BYTE> entry = {0x76, 0x04, 0xff, 0xff, 0xff, 0xff};
  auto at = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
  ASSERT_NE(at, bytes.end());
  // The value is little-endian, so clearing its upper two bytes turns ff ff ff ff into ff ff 00
  // 00, which is 65535. Its low 16 bits read as a signed short are -1 again.
  at[4] = 0;
  at[5] = 0;
  CArchive in(bytes.data(), bytes.size());
  UtlRef<CQkCmdObject> loaded(CmdLoadRecord(in));
  ASSERT_NE(loaded.get(), nullptr);
  CQkAttrValue value(1142);
  ASSERT_TRUE(value.Fill(loaded.get()));
  EXPECT_EQ(value.Short(), -1);
}

}  // namespace
