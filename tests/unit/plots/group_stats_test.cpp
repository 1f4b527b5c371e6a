/*
 * Tests the group statistics, which reduce the replicates at a position to a centre and an error
 * value and store both in derived vectors of a plot. The fixture tests fill a sheet, bind its
 * columns, run the computation and read vectors 4 and 5 back. Three command entries are defined
 * here over the library's own; they count a call and hand it on, so a count of zero shows the
 * computation got by without them. Temporary sheets must be gone after success and failure alike.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plot_support.h"
#include "plots/group_stats.h"
#include "qknum.h"

// The interpreter's text entries, counted: the group statistics must never
// reach them. These definitions take the place of the library's for every
// caller and pass each call on to it. The other plot tests read the
// interpreter's count too.
int g_interpCalls = 0;
namespace {
int g_statsCalls = 0, g_unstackCalls = 0;
template <typename F>
F Next(const char* symbol) {
  // RTLD_NEXT searches the objects after this one and so finds the library's definition. An
  // ordinary look-up would find the counting one, which would then call itself without end.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}
}  // namespace

int INTERPSTRINGSYNCHRONOUS(const char* text) {
  ++g_interpCalls;
  // Looked up on the first call and kept. The mangled name spells out the parameter types, so a
  // changed signature needs a changed string; with a stale one the look-up gives null and the
  // fixed result is returned.
  static auto next = Next<int (*)(const char*)>("_Z23INTERPSTRINGSYNCHRONOUSPKc");
  return next ? next(text) : 0;
}
int16_t StatsCommand(const char* text, int line, int column) {
  ++g_statsCalls;
  static auto next = Next<int16_t (*)(const char*, int, int)>("_Z12StatsCommandPKcii");
  return next ? next(text, line, column) : 1;
}
int UnstackColCommand(const char* text, int line, int column) {
  ++g_unstackCalls;
  static auto next = Next<int (*)(const char*, int, int)>("_Z17UnstackColCommandPKcii");
  return next ? next(text, line, column) : 1;
}

namespace {

// A plot base whose derived vectors 4 and 5 are the centre and the error.
class TestStatsPlot : public CQkPlotBase {
 public:
  std::string GetDerivedColumnName(int16_t vector) override {
    if (vector == 4) return "_MEAN";
    if (vector == 5) return "_ERROR";
    return CQkPlotBase::GetDerivedColumnName(vector);
  }
};

class GroupStats : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    plot_ = UtlRef<TestStatsPlot>(new TestStatsPlot);
    // The counters are globals shared by the tests of the process. Resetting them last leaves out
    // calls made during the set-up.
    g_interpCalls = g_statsCalls = g_unstackCalls = 0;
  }
  void TearDown() override {
    plot_ = UtlRef<TestStatsPlot>();
    PlotTest::TearDown();
  }
  // The sheet S of the check data: replicates a, b, c at positions x.
  void CheckData() {
    const int s = Sheet("S");
    Floats(s, "a", {1, 2, 3});
    Floats(s, "b", {3, 4, 5});
    Floats(s, "c", {5, 9, 7});
    Floats(s, "x", {1, 2, 3});
  }
  int Run(int16_t centre, int16_t error, float level, int16_t copy = 0, const std::string& sheet = "") {
    // Vector 1 holds the replicates, 4 and 5 receive the centre and the error, and 3 is the number
    // of positions.
    return QkComputeGroupStatistics(*plot_.get(), 1, 4, 5, 3, centre, error, level, copy, sheet);
  }
  // No temporary sheet of a call is left.
  static void ExpectNoTemporarySheets() {
    uint16_t invisible = 0;
    ASSERT_EQ(DsOpenDataSet(kDsSecondKind, &invisible), 0);
    for (const char* name : {"__TRN__", "__RES__", "__UNS__"})
      EXPECT_LT(DsFindSheetByName(invisible, name), 0) << name;
  }

  UtlRef<TestStatsPlot> plot_;
};

struct StatsRow {
  int16_t centre, error;
  float level;
  std::vector<double> centreValues, errorValues;
};

TEST_F(GroupStats, CentreAndErrorOfEachPosition) {
  CheckData();
  Bind(*plot_.get(), "S", {"x", "a b c"});
  // Position 2 traced: 2, 4, 9 has mean 5, geometric mean 72^(1/3) = 4.16017 and median 4 for
  // centre 0, 1 and 2. Error 0 is the standard deviation sqrt(26 / 2) = 3.60555, error 1 divides
  // it by sqrt(3) to 2.08167, and error 2 multiplies that by Student's t, 4.30265 at 95 percent,
  // to 8.95669. The levels 1.5 and -0.2 lie outside 0 to 1 and give the 95 percent result.
  const StatsRow rows[] = {
      {0, 0, 0.95f, {3, 5, 5}, {2, 3.60555, 2}},
      {1, 1, 0.95f, {2.46621, 4.16017, 4.71769}, {1.1547, 2.08167, 1.1547}},
      {2, 2, 0.95f, {3, 4, 5}, {4.96828, 8.95669, 4.96828}},
      {0, 2, 1.5f, {3, 5, 5}, {4.96828, 8.95669, 4.96828}},
      {0, 2, -0.2f, {3, 5, 5}, {4.96828, 8.95669, 4.96828}},
      {0, 2, 0.9f, {3, 5, 5}, {3.37171, 6.07843, 3.37171}},
      // The interval named and read as computed, never one percent apart.
      {0, 2, 0.175f, {3, 5, 5}, {0.290253, 0.523261, 0.290253}},
  };
  for (const StatsRow& row : rows) {
    const std::string what = std::to_string(row.centre) + ", " + std::to_string(row.error) + ", " +
                             std::to_string(row.level);
    EXPECT_EQ(Run(row.centre, row.error, row.level), 1) << what;
    ExpectValues(Vector(*plot_.get(), 4), row.centreValues, 1e-5, what);
    ExpectValues(Vector(*plot_.get(), 5), row.errorValues, 1e-5, what);
  }
  EXPECT_EQ(messages_->Count(), 0u);
  ExpectNoTemporarySheets();
}

TEST_F(GroupStats, EveryLevelFindsItsIntervalColumn) {
  CheckData();
  Bind(*plot_.get(), "S", {"x", "a b c"});
  // Half percents are where a level printed and rounded again misses.
  std::vector<float> levels;
  // k = 17 gives 0.175, which whole percents would turn into 17 or 18. Success alone is checked
  // here; the test above has values for this level.
  for (int k = 0; k < 100; ++k) levels.push_back((static_cast<float>(k) + 0.5f) / 100.0f);
  for (int step = 1; step < 1000; step += 7) levels.push_back(static_cast<float>(step) / 1000.0f);
  for (float level : levels) EXPECT_EQ(Run(0, 2, level), 1) << level;
}

TEST_F(GroupStats, OneColumnLongerThanThePositionsIsStacked) {
  const int s = Sheet("S");
  // Three runs of three: entry i belongs to position i modulo 3, so the second position collects
  // 2, 4 and 9 as in the check data, with the same results.
  Floats(s, "a", {1, 2, 3, 3, 4, 5, 5, 9, 7});
  Bind(*plot_.get(), "S", {"", "a"});
  EXPECT_EQ(Run(0, 0, 0.95f), 1);
  ExpectValues(Vector(*plot_.get(), 4), {3, 5, 5}, 1e-6);
  ExpectValues(Vector(*plot_.get(), 5), {2, 3.60555, 2}, 1e-5);
  // Exactly as long: one replicate a position, which the statistics take
  // as too few for any value.
  Floats(s, "a", {1, 2, 3});
  // Too few replicates still count as success: the vectors hold one missing value a position,
  // while a failure leaves them empty.
  EXPECT_EQ(Run(0, 0, 0.95f), 1);
  ExpectValues(Vector(*plot_.get(), 4), {NAN, NAN, NAN}, 0);
  ExpectValues(Vector(*plot_.get(), 5), {NAN, NAN, NAN}, 0);
  ExpectNoTemporarySheets();
}

TEST_F(GroupStats, NamesFromFilesAreNeverCommandText) {
  // Each name would change a command text it was pasted into.
  const int s = Sheet("a, b = {1}");
  Floats(s, "x = 1", {1, 2, 3, 3, 4, 5, 5, 9, 7});
  Floats(s, "Mean, {all}", {1, 2, 3});
  Floats(s, "OutputDS = S", {3, 4, 5});
  Floats(s, "c d", {5, 9, 7});
  // Bound by number, in the order the columns were filled: \1 is the stacked column of nine
  // values, \2 \3 \4 are the three short ones.
  Bind(*plot_.get(), "a, b = {1}", {"", "\\1"});
  EXPECT_EQ(Run(0, 0, 0.95f), 1);
  ExpectValues(Vector(*plot_.get(), 4), {3, 5, 5}, 1e-6);
  ExpectValues(Vector(*plot_.get(), 5), {2, 3.60555, 2}, 1e-5);
  Bind(*plot_.get(), "a, b = {1}", {"", "\\2 \\3 \\4"});
  EXPECT_EQ(Run(0, 0, 0.95f), 1);
  ExpectValues(Vector(*plot_.get(), 4), {3, 5, 5}, 1e-6);
  ExpectValues(Vector(*plot_.get(), 5), {2, 3.60555, 2}, 1e-5);
  // Counted since SetUp, so both runs are covered.
  EXPECT_EQ(g_interpCalls, 0);
  EXPECT_EQ(g_statsCalls, 0);
  EXPECT_EQ(g_unstackCalls, 0);
  ExpectNoTemporarySheets();
}

// Gives the zero counts their meaning: if calls from another library were bound to the library's
// own entries, the counters would stay at zero whatever was called.
TEST(GroupStatsCounters, OtherLibrariesReachTheCountedEntries) {
  // The global look-up, which binds the plug-in's calls, finds these.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "_Z23INTERPSTRINGSYNCHRONOUSPKc"), reinterpret_cast<void*>(&INTERPSTRINGSYNCHRONOUS));
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "_Z12StatsCommandPKcii"), reinterpret_cast<void*>(&StatsCommand));
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "_Z17UnstackColCommandPKcii"), reinterpret_cast<void*>(&UnstackColCommand));
  EXPECT_NE(Next<void*>("_Z12StatsCommandPKcii"), nullptr);
}

TEST_F(GroupStats, AUsersSheetOfATemporaryNameSurvives) {
  // One stacked column, so that every temporary sheet is needed.
  const int s = Sheet("S");
  Floats(s, "a", {1, 2, 3, 3, 4, 5, 5, 9, 7});
  Bind(*plot_.get(), "S", {"", "a"});
  for (const char* name : {"__TRN__", "__RES__", "__UNS__"}) {
    // Fills the vectors, so that finding them empty further down shows that the failure cleared
    // them.
    ASSERT_EQ(Run(0, 0, 0.95f), 1) << name;
    const int user = Sheet(name);
    Floats(user, "kept", {42});
    EXPECT_EQ(Run(0, 0, 0.95f), 0) << name;
    EXPECT_EQ(CmdFindDataSheet(name), user);
    ExpectValues(Column(user, "kept"), {42}, 0, name);
    // A failure leaves no values of earlier data.
    EXPECT_TRUE(Vector(*plot_.get(), 4).empty()) << name;
    EXPECT_TRUE(Vector(*plot_.get(), 5).empty()) << name;
    ExpectNoTemporarySheets();
    // The next round begins with a run that must succeed, which this sheet would still block.
    DsRemoveDataSheet(user, 0);
  }
}

TEST_F(GroupStats, CopiesToTheUsersSheetReplacingItsColumns) {
  CheckData();
  Bind(*plot_.get(), "S", {"x", "a b c"});
  EXPECT_EQ(Run(0, 0, 0.95f, 1, "R"), 1);
  const int r = CmdFindDataSheet("R");
  ASSERT_GT(r, 0);
  ExpectValues(Column(r, "_MEAN"), {3, 5, 5}, 1e-6);
  ExpectValues(Column(r, "_ERROR"), {2, 3.60555, 2}, 1e-5);
  // The second run writes medians and standard errors over the same two columns; appending them
  // would make the last column 4 instead of 2.
  EXPECT_EQ(Run(2, 1, 0.95f, 1, "R"), 1);
  ExpectValues(Column(r, "_MEAN"), {3, 4, 5}, 1e-6);
  ExpectValues(Column(r, "_ERROR"), {1.1547, 2.08167, 1.1547}, 1e-5);
  int16_t last = 0;
  DsGetLastColumn(r, &last);
  EXPECT_EQ(last, 2);
  // No name: a new sheet the data system names.
  EXPECT_EQ(Run(0, 0, 0.95f, 1, ""), 1);
  uint16_t main = 0;
  ASSERT_EQ(DsOpenDataSet(kDsMainKind, &main), 0);
  int16_t made = 0;
  ASSERT_EQ(DsGetCurrentDataSheet(main, &made, 1), 0);
  EXPECT_NE(made, r);
  ExpectValues(Column(made, "_MEAN"), {3, 5, 5}, 1e-6);
  ExpectNoTemporarySheets();
}

TEST_F(GroupStats, FailuresEmptyBothVectors) {
  CheckData();
  const int s = Sheet("S");
  Texts(s, "t", {"p", "q", "r"});
  Texts(s, "u", {"p", "q", "r"});
  // Text columns alone, text mixed with numbers, a column the sheet lacks, and a position count of
  // zero or below.
  const struct {
    const char* values;
    int32_t positions;
  } cases[] = {{"t u", 3}, {"a t", 3}, {"nothing", 3}, {"a b c", 0}, {"a b c", -1}};
  for (const auto& c : cases) {
    Bind(*plot_.get(), "S", {"x", "a b c"});
    ASSERT_EQ(Run(0, 0, 0.95f), 1);
    Bind(*plot_.get(), "S", {"x", c.values});
    EXPECT_EQ(QkComputeGroupStatistics(*plot_.get(), 1, 4, 5, c.positions, 0, 0, 0.95f, 0, ""), 0) << c.values;
    EXPECT_TRUE(Vector(*plot_.get(), 4).empty()) << c.values;
    EXPECT_TRUE(Vector(*plot_.get(), 5).empty()) << c.values;
    ExpectNoTemporarySheets();
  }
}

// Random 10 x 3 replicates and R's statistics of each position.
TEST_F(GroupStats, AgreesWithTheReferenceStatistics) {
  std::ifstream file(std::string(PLOTS_TEST_DATA) + "/group_stats.csv");
  ASSERT_TRUE(file) << "group_stats.csv";
  std::vector<std::vector<double>> columns(10);
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#' || line[0] == 'a') continue;
    std::istringstream cells(line);
    for (size_t c = 0; c < columns.size(); ++c) {
      std::string cell;
      std::getline(cells, cell, ',');
      columns[c].push_back(std::stod(cell));
    }
  }
  ASSERT_EQ(columns[0].size(), 10u);
  const int s = Sheet("S");
  Floats(s, "a", columns[0]);
  Floats(s, "b", columns[1]);
  Floats(s, "c", columns[2]);
  Bind(*plot_.get(), "S", {"", "a b c"});
  // Columns 0 to 2 of the file are the replicates, 3 to 5 the mean, geometric mean and median, 6
  // to 8 the standard deviation, standard error and 95 percent half width, 9 the 90 percent half
  // width.
  const struct {
    int16_t centre, error;
    float level;
    size_t centreColumn, errorColumn;
  } cases[] = {{0, 0, 0.95f, 3, 6}, {1, 1, 0.95f, 4, 7}, {2, 2, 0.95f, 5, 8}, {0, 2, 0.9f, 3, 9}};
  for (const auto& c : cases) {
    EXPECT_EQ(QkComputeGroupStatistics(*plot_.get(), 1, 4, 5, 10, c.centre, c.error, c.level, 0, ""), 1);
    ExpectValues(Vector(*plot_.get(), 4), columns[c.centreColumn], 1e-5, "centre " + std::to_string(c.centre));
    ExpectValues(Vector(*plot_.get(), 5), columns[c.errorColumn], 1e-5, "error " + std::to_string(c.error));
  }
}

}  // namespace
