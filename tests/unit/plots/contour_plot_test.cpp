// The contour tracer's crossings against R's contourLines, the contour
// levels, the label pattern, and the area plot's stacking of series longer
// than one computation's buffers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plot_support.h"
#include "plots/area_plot.h"
#include "plots/contour_plot.h"
#include "qkgc.h"

namespace {

// The value at column i and row j is z[j * x.size() + i], so z has to hold x.size() * y.size()
// values. In GridK, column 3 of row 1 is z[1 * 4 + 3] = 11.
struct Grid {
  std::vector<float> x, y, z;  // z x fastest
};

// The values are x * x + 2 * y: at x = 3, y = 2 that gives 9 + 4 = 13, the last of them. A new row
// or column has to follow the same rule for the surface to stay smooth.
Grid GridK() { return {{0, 1, 2, 3}, {0, 1, 2}, {0, 1, 4, 9, 2, 3, 6, 11, 4, 5, 8, 13}}; }

Grid GridSine() {
  Grid g;
  for (int i = 1; i <= 25; ++i) g.x.push_back(static_cast<float>(i));
  for (int j = 1; j <= 20; ++j) g.y.push_back(static_cast<float>(j));
  // The inner loop runs over x to give the order that Grid asks for; with the loops exchanged, the
  // 25 by 20 grid would be read as a different surface.
  for (int j = 1; j <= 20; ++j)
    for (int i = 1; i <= 25; ++i) g.z.push_back(static_cast<float>(std::sin(i / 3.0) * std::cos(j / 4.0) + i / 10.0));
  return g;
}

// In each of the four cells the two 1s face each other across one diagonal, with 0 and 0.5 on the
// other. A level between 0.5 and 1 therefore crosses all four sides of a cell, and the tracer has
// to choose which crossings to join.
Grid GridSaddle() { return {{0, 1, 2}, {0, 1, 2}, {0, 1, 0, 1, 0.5f, 1, 0, 1, 0}}; }

using Points = std::vector<std::pair<double, double>>;

// R's points by grid and level (as written, to 9 digits).
std::map<std::pair<std::string, std::string>, Points> ReadCrossings() {
  // The level stays text in the key, so grouping rows needs no comparison of floating-point
  // numbers; the test converts it once, when it traces.
  std::map<std::pair<std::string, std::string>, Points> all;
  std::ifstream file(std::string(PLOTS_TEST_DATA) + "/contour_crossings.csv");
  // ASSERT_TRUE can't be used in a function that returns a value. A file that doesn't open gives
  // an empty map, and the caller's ASSERT_FALSE stops the test there.
  EXPECT_TRUE(file);
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("grid", 0) == 0) continue;
    std::istringstream cells(line);
    std::string grid, level, number, x, y;
    std::getline(cells, grid, ',');
    std::getline(cells, level, ',');
    // The third cell is read only to step over it: the comparison is between sets of points, so
    // which line a point belongs to doesn't matter.
    std::getline(cells, number, ',');
    std::getline(cells, x, ',');
    std::getline(cells, y, ',');
    all[{grid, level}].emplace_back(std::stod(x), std::stod(y));
  }
  return all;
}

// The points without repeats (a closed line meets its start again).
Points Distinct(const Points& points, double tolerance) {
  Points out;
  for (const auto& p : points) {
    bool seen = false;
    // A point is compared with the points already kept, and both coordinates must lie within the
    // tolerance to count as a repeat. The first of a group of near points is the one that stays.
    for (const auto& q : out) seen = seen || (std::fabs(p.first - q.first) <= tolerance && std::fabs(p.second - q.second) <= tolerance);
    if (!seen) out.push_back(p);
  }
  return out;
}

TEST(ContourCrossings, MatchRsContourLinesAsPointSets) {
  const std::map<std::string, Grid> grids = {{"K", GridK()}, {"sine", GridSine()}, {"saddle", GridSaddle()}};
  const auto reference = ReadCrossings();
  ASSERT_FALSE(reference.empty());
  std::map<std::string, int> levelsSeen;
  for (const auto& [key, expected] : reference) {
    const Grid& g = grids.at(key.first);
    const double span = std::max(g.x.back() - g.x.front(), g.y.back() - g.y.front());
    // The tolerance grows with the wider side of the grid: GridK is 3 wide and allows 3e-5, the
    // sine grid is 24 wide and allows 2.4e-4.
    const double tolerance = 1e-5 * span;
    const float level = std::stof(key.second);
    Points ours;
    for (const auto& line : QkGcContourLines(g.z, static_cast<int>(g.x.size()), static_cast<int>(g.y.size()), g.x,
                                             g.y, level))
      for (const auto& [px, py] : line) ours.emplace_back(px, py);
    const Points a = Distinct(ours, tolerance), b = Distinct(expected, tolerance);
    EXPECT_EQ(a.size(), b.size()) << key.first << " at " << key.second;
    // Only R's points are looked up among ours, in whatever order they come. A surplus point of
    // ours shows up through the count compared above.
    for (const auto& p : b) {
      bool found = false;
      for (const auto& q : a)
        found = found || (std::fabs(p.first - q.first) <= tolerance && std::fabs(p.second - q.second) <= tolerance);
      EXPECT_TRUE(found) << key.first << " at " << key.second << ": R's (" << p.first << ", " << p.second << ")";
    }
    ++levelsSeen[key.first];
  }
  // These counts guard the fixture itself: if rows of a grid were lost from the file, the loop
  // above would simply compare less and still pass.
  EXPECT_EQ(levelsSeen["K"], 2);
  EXPECT_EQ(levelsSeen["saddle"], 2);
  EXPECT_GE(levelsSeen["sine"], 10);
}

class ContourPlotTest : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    contour_ = UtlRef<CQkContourPlot>(new CQkContourPlot);
  }
  void TearDown() override {
    // The plot is let go before the base class takes its own set-up down, the reverse of the order
    // in SetUp.
    contour_ = UtlRef<CQkContourPlot>();
    PlotTest::TearDown();
  }
  UtlRef<CQkContourPlot> contour_;
};

TEST_F(ContourPlotTest, LevelRangeFollowsTheCountAndTheEnds) {
  // A second member of 1 leaves the end to the data, here the smallest and largest z, while 0
  // takes the first member as the end. Five automatic levels over 0 to 100 are 100 / 4 = 25 apart;
  // ends given as 10 and 5 are put in rising order; equal ends 3 and 3 are opened to 3 and 4.
  const CQkGraphValue automatic{0.0f, 1};
  struct Case {
    std::vector<double> z;
    CQkGraphValue first, last;
    int16_t count;
    int16_t result;
    float low, interval, high;
  } cases[] = {
      {{0, 50, 100}, automatic, automatic, 5, 1, 0, 25, 100},
      {{0, 50, 100}, automatic, automatic, 1, 1, 50, 200, 100},
      {{0, 50, 100}, {10, 0}, {5, 0}, 6, 1, 5, 1, 10},
      {{0, 50, 100}, {3, 0}, {3, 0}, 3, 1, 3, 0.5f, 4},
      {{0, 2.5e-7, 5e-7}, automatic, automatic, 6, 1, 0, 1e-7f, 5e-7f},
      {{0, 50, 100}, automatic, automatic, 0, 0, 0, 0, 0},
      {{0, 50, 100}, automatic, automatic, -2, 0, 0, 0, 0},
  };
  const int s = Sheet("S");
  for (const Case& c : cases) {
    Floats(s, "z", c.z);
    Bind(*contour_.get(), "S", {"", "", "z"});
    // No case expects -1, so an output that the call leaves unset fails its comparison.
    float low = -1, high = -1, interval = -1;
    // The call takes low, high, interval, but Case lists low, interval, high; keep the two orders
    // apart when adding a case.
    ASSERT_EQ(contour_->ComputeLevelRange(c.first, c.last, c.count, &low, &high, &interval), c.result) << c.count;
    if (!c.result) continue;
    EXPECT_FLOAT_EQ(low, c.low) << c.count;
    EXPECT_FLOAT_EQ(interval, c.interval) << c.count;
    EXPECT_FLOAT_EQ(high, c.high) << c.count;
  }
}

TEST_F(ContourPlotTest, LevelRangeWithoutZIsRefused) {
  float low = 0, high = 0, interval = 0;
  EXPECT_EQ(contour_->ComputeLevelRange({0.0f, 1}, {0.0f, 1}, 5, &low, &high, &interval), 0);
}

TEST_F(ContourPlotTest, LabelPatternTakesTheFormatLetterAndDecimals) {
  struct Case {
    int16_t format, decimals;
    // The format picks the letter (0 for f, 1 for E, 2 for g), and a number outside these, such as
    // 7, falls back to f. The decimals go in after "%1.".
    const char* pattern;
  } cases[] = {{1, 2, "%1.2E"}, {0, 3, "%1.3f"}, {2, 1, "%1.1g"}, {7, 0, "%1.0f"}};
  for (const Case& c : cases) {
    std::string pattern;
    EXPECT_EQ(contour_->FormatLabelPattern(&pattern, c.format, c.decimals), 1);
    EXPECT_EQ(pattern, c.pattern);
  }
}

TEST_F(ContourPlotTest, IndividualLevelsNeedASoundList) {
  struct Case {
    const char* first;
    const char* second;
    // Both lists are read as one, with blanks or commas between numbers: "1, 2" and "3" make three
    // levels. The falling list "5 2" and the empty one are not used, and the count is then 10 with
    // the individual flag at 0, although the call still returns 1.
    int16_t individual, count;
  } cases[] = {{"2.5 5.5", "", 1, 2}, {"1, 2", "3", 1, 3}, {"5 2", "", 0, 10}, {"", "", 0, 10}};
  int16_t on = 1;
  contour_->SetIndividualLevels(&on);
  for (const Case& c : cases) {
    CString first = c.first, second = c.second;
    contour_->SetLevelList(&first);
    contour_->SetLevelList2(&second);
    int16_t count = 0, individual = 0;
    std::vector<float> list;
    EXPECT_EQ(contour_->GetLevelSpecification(&count, &individual, &list), 1);
    EXPECT_EQ(individual, c.individual) << c.first;
    EXPECT_EQ(count, c.count) << c.first;
  }
}

TEST_F(ContourPlotTest, LivesInA2DGraphAndRescalesItsLabelFontWithTheText) {
  EXPECT_EQ(contour_->GetGraphTypeId(), static_cast<uint16_t>(CmdGetTypeId("Graph2D")));
  int16_t threeD = 1;
  contour_->SetThreeD(&threeD);
  EXPECT_EQ(contour_->GetGraphTypeId(), static_cast<uint16_t>(CmdGetTypeId("Graph2D")));
  int previousSymbols = 0, previousText = 0;
  QkSetRescaleOptions(0, 1, &previousSymbols, &previousText);
  struct Case {
    int16_t kind;
    float factor;
    // The cases build on each other, since the plot keeps its size between them: 12 * 0.33 = 3.96
    // becomes 4, and the kinds 0 and 1 then leave that 4 alone. Reordering them changes the
    // expected sizes.
    int16_t size;
  } cases[] = {{2, 1.5f, 12}, {2, 0.33f, 4}, {0, 2.0f, 4}, {1, 2.0f, 4}};
  for (const Case& c : cases) {
    contour_->Rescale(c.factor, 0, c.kind);
    int16_t size = 0;
    contour_->GetFontSize(&size);
    EXPECT_EQ(size, c.size) << c.kind << " " << c.factor;
  }
  // With the text option at 0, the same kind 2 that changed the size above must leave it at 4 and
  // not double it to 8.
  QkSetRescaleOptions(previousSymbols, 0);
  contour_->Rescale(2.0f, 0, 2);
  int16_t size = 0;
  contour_->GetFontSize(&size);
  EXPECT_EQ(size, 4);
  // The options outlast the plot, so the values saved at the start are put back for the tests that
  // follow.
  QkSetRescaleOptions(previousSymbols, previousText);
}

class RecordingSurface : public CQkDrawingSurface {
 public:
  // Each call becomes a list of its own, in calling order, so comparing two recordings also
  // compares how the lines are split and in which order they are drawn. The points are copied, so
  // the caller's array need not outlive the call.
  void DrawPolyline(const POINT* p, int n) override {
    lines.emplace_back();
    for (int k = 0; k < n; ++k) lines.back().emplace_back(p[k].x, p[k].y);
  }
  std::vector<std::vector<std::pair<int, int>>> lines;
};

TEST_F(ContourPlotTest, TheMatrixFormDrawsWhatTheFloatFormDraws) {
  // 130 x 130 triples: 16900 values, read as the grid's column.
  const int n = 130;
  std::vector<double> x, y, z;
  std::vector<float> gx, gz;
  for (int i = 0; i < n; ++i) gx.push_back(static_cast<float>(i));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      x.push_back(i), y.push_back(j);
      // The value is rounded to float before it goes into either form. The double column then
      // holds exactly the same numbers as the float grid, and a difference in the lines can't come
      // from rounding.
      const float v = static_cast<float>(std::sin(i / 9.0) * std::cos(j / 13.0) + i / 40.0);
      z.push_back(v), gz.push_back(v);
    }
  const int sheet = Sheet("M");
  Floats(sheet, "x", x);
  Floats(sheet, "y", y);
  Floats(sheet, "z", z);
  Bind(*contour_.get(), "M", {"x", "y", "z"});

  NumericsWork work{};
  QkTaskData* task = UtlGetTaskData();
  NumericsWork* previous = task->pSharedContext;
  task->pSharedContext = &work;
  QkGcResetState();
  // Frame and scales are set once, ahead of both drawings, so that equal crossings land on equal
  // pixels.
  QkGcSetFrame(0, 0, 20000, 10000);
  QkGcSetLinearSystem("%g", 0, n - 1, 0, 10, n - 1, "%g", 0, n - 1, 0, 10, n - 1);
  UtlRef<RecordingSurface> painted(new RecordingSurface), direct(new RecordingSurface);
  task->pCurrentSurface = painted.get();
  UtlRef<CQkCmdItem> item(contour_->CreateDrawer(nullptr));
  dynamic_cast<CQkDrawer*>(item.get())->Paint(painted.get());
  EXPECT_EQ(contour_->GetDrawnZVector(), 17);

  float first = 0, last = 0, interval = 0;
  ASSERT_EQ(contour_->ComputeLevelRange({0.0f, 1}, {0.0f, 1}, 10, &first, &last, &interval), 1);
  std::vector<float> levels;
  // The step is added in double and narrowed once at the end. Repeated float additions could give
  // slightly different levels, and the comparison below is exact to the pixel.
  for (int k = 0; k < 10; ++k) levels.push_back(static_cast<float>(first + static_cast<double>(interval) * k));
  const QkGcLevelLine thin{0, 0, 1};
  task->pCurrentSurface = direct.get();
  QkGcContourLevels(gz, n, n, gx, gx, levels, {&thin, 1}, 0, "%1.1f");
  task->pCurrentSurface = nullptr;
  task->pSharedContext = previous;

  // Two empty recordings would be equal too, so there must be at least one line before the
  // comparison means anything.
  ASSERT_FALSE(direct->lines.empty());
  EXPECT_EQ(painted->lines, direct->lines);
  // Each level has its item, in the default fills.
  EXPECT_EQ(contour_->GetFillEntryCount(), 10);
  int16_t values[6] = {};
  ASSERT_EQ(contour_->GetFillAttributes(1, values), 1);
  EXPECT_EQ(std::vector<int16_t>(values, values + 6), (std::vector<int16_t>{12, 0, 0, 1, 0, 0}));
  // Entries are numbered from 0: with ten of them the last is 9 and 10 is refused, while the
  // caption counts from 1, so entry 2 reads "Contour 3".
  EXPECT_EQ(contour_->GetFillAttributes(10, values), 0);
  std::string caption;
  contour_->GetFillEntryCaption(2, &caption);
  EXPECT_EQ(caption, "Contour 3");
}

TEST_F(PlotTest, StackedAreasOfSeriesBeyondTheBuffersAreWhole) {
  // Three series of 20000 points: more than one computation's buffers hold.
  const int n = 20000;
  std::vector<double> x(n), y;
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = i + 1;
  for (int s = 1; s <= 3; ++s)
    for (int i = 0; i < n; ++i) y.push_back(s + (i % 7));
  // The y column has 60000 rows against 20000 in x, and the plot has to cut it into three series
  // of the length of x.
  const int sheet = Sheet("A");
  Floats(sheet, "x", x);
  Floats(sheet, "y", y);
  UtlRef<CQkAreaPlot> area(new CQkAreaPlot);
  Bind(*area.get(), "A", {"x", "y"});
  std::vector<double> stacked = Vector(*area.get(), 11);
  ASSERT_EQ(stacked.size(), static_cast<size_t>(3 * n));
  // Both ends are checked, and the rows on either side of 16000. At row 16000, i % 7 is 5, so the
  // series hold 6, 7 and 8 and the stacked values are 6, 13 and 21.
  for (int i : {0, 1, 15999, 16000, 19999}) {
    const double own = i % 7;
    EXPECT_EQ(stacked[static_cast<size_t>(i)], 1 + own) << i;
    EXPECT_EQ(stacked[static_cast<size_t>(n + i)], (1 + own) + (2 + own)) << i;
    EXPECT_EQ(stacked[static_cast<size_t>(2 * n + i)], (1 + own) + (2 + own) + (3 + own)) << i;
  }
  EXPECT_EQ(Vector(*area.get(), 10).size(), static_cast<size_t>(3 * n));
}

}  // namespace
