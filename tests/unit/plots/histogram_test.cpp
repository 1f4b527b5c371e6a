// The histogram's binning and counting against R, its width rule, the
// counters past 16 bits, heights with nothing counted and the range rules.
#include "plots/histogram_plot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "plot_support.h"

namespace {

// The numeric columns of a fixture of ours, by column.
std::vector<std::vector<double>> ReadFixture(const char* name) {
  std::vector<std::vector<double>> columns;
  std::ifstream file(std::string(PLOTS_TEST_DATA) + "/" + name);
  EXPECT_TRUE(file) << name;
  bool header = true;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream cells(line);
    std::vector<std::string> words;
    for (std::string cell; std::getline(cells, cell, ',');) words.push_back(cell);
    // The first line that is neither blank nor a note is the heading; its cell count fixes the
    // number of columns.
    if (header) {
      columns.resize(words.size());
      header = false;
      continue;
    }
    for (size_t i = 0; i < words.size() && i < columns.size(); ++i) columns[i].push_back(std::stod(words[i]));
  }
  return columns;
}

QkHistogramSettings Fixed(float minimum, float maximum, float width, int16_t mode, int16_t normalisation) {
  // Fields not set here keep their defaults. An end can still be automatic: the range test sets
  // maximumAuto itself, and 0..0 counts as automatic.
  QkHistogramSettings s;
  s.minimum = minimum;
  s.maximum = maximum;
  s.width = width;
  s.mode = mode;
  s.normalisation = normalisation;
  return s;
}

// The edges and heights of the values in one chunk.
void Bin(const QkHistogramSettings& s, const std::vector<float>& values, std::vector<float>* edges,
         std::vector<float>* heights, bool* resolved = nullptr) {
  // The order matters: Scan gathers the range and the steps, Resolve settles the edges from them,
  // and Count sorts the values into those edges, so it is skipped when there are none. Results is
  // read even then, to show that no edges come out.
  QkHistogramPass pass(s);
  pass.Scan(values);
  const bool made = pass.Resolve();
  if (resolved) *resolved = made;
  if (made) pass.Count(values);
  pass.Results(edges, heights);
}

std::vector<double> Doubles(const std::vector<float>& v) { return {v.begin(), v.end()}; }

}  // namespace

TEST(Histogram, BarWidthRuleTakesTheNaturalLogarithmForTheDecade) {
  // The expected widths are a power of ten times a power of two. For 0..2000 the natural logarithm
  // of 1000 is 6.9, which leads to decade 7 and 10^7 / 2^12 = 2441.406; the common logarithm would
  // give decade 3, from which no power of two reaches that width. For 0..100, 100 / 18 = 5.56 has
  // the logarithm 1.7, hence decade 2 and 100 / 8 = 12.5.
  const struct {
    double minimum, maximum;
    int32_t steps;
    float width;
  } cases[] = {
      {1, 10, 10, 2.5f},         // k 6, w 1.5
      {4.5, 5.5, 1, 1.0f},       // k 2, w 0.5
      {0, 100, 100, 12.5f},      // k 18, the decade 2 of ln
      {0, 2000, 1, 2441.406f},   // a provisional width of 1000
      {0, 0.01, 1, 0.0125f},     // w 0.005: decade -1, 2^-3
  };
  for (const auto& c : cases)
    EXPECT_NEAR(QkChooseBarWidth(c.minimum, c.maximum, c.steps), c.width, c.width * 1e-5)
        << c.minimum << ".." << c.maximum << " steps " << c.steps;
}

TEST(Histogram, WidenRangeGoesOutToWholeHalfWidths) {
  double low = 0, high = 0;
  // Half a width is 1.25. The multiples enclosing the data are 0 and 10, and each end goes one
  // further, which makes five whole bars of 2.5.
  QkWidenRange(2.5f, 1.0, 10.0, &low, &high);
  EXPECT_DOUBLE_EQ(low, -1.25);
  EXPECT_DOUBLE_EQ(high, 11.25);
}

TEST(Histogram, CountsAndDensitiesAgreeWithR) {
  const auto values = ReadFixture("histogram_values.csv");
  const auto bins = ReadFixture("histogram_bins.csv");
  ASSERT_EQ(values.size(), 1u);
  ASSERT_EQ(values[0].size(), 200u);
  ASSERT_EQ(bins.size(), 3u);
  const std::vector<float> v(values[0].begin(), values[0].end());
  std::vector<float> edges, heights;
  Bin(Fixed(-4, 4, 0.5f, 1, 1), v, &edges, &heights);
  std::vector<double> left = bins[0], counts = bins[1], density = bins[2];
  // The file has a row for each of the 16 bars, while the pass returns 17 edges and 17 heights:
  // the last edge closes the last bar, and its height is 0.
  left.push_back(4.0);
  counts.push_back(0);
  density.push_back(0);
  ExpectValues(Doubles(edges), left, 1e-7, "edges");
  ExpectValues(Doubles(heights), counts, 0, "counts");
  // Density is the count over the number of values times the width: 20 of 200 values in a bar of
  // 0.5 would give 0.2.
  Bin(Fixed(-4, 4, 0.5f, 1, 0), v, &edges, &heights);
  ExpectValues(Doubles(heights), density, 1e-6, "density");
  // Percent and fraction sum to 100 and 1.
  Bin(Fixed(-4, 4, 0.5f, 1, 3), v, &edges, &heights);
  EXPECT_NEAR(std::accumulate(heights.begin(), heights.end(), 0.0), 100.0, 1e-4);
  Bin(Fixed(-4, 4, 0.5f, 1, 2), v, &edges, &heights);
  EXPECT_NEAR(std::accumulate(heights.begin(), heights.end(), 0.0), 1.0, 1e-6);
}

TEST(Histogram, AValueAtTheFixedMaximumClosesTheLastBarAsRDoes) {
  const auto twelve = ReadFixture("histogram_twelve.csv");
  // The value 3.0 lies on the maximum. A bar otherwise takes in its left edge, which would put 3.0
  // into the closing entry; it must join 2.2 in the bar 2..3 instead, leaving the closing height
  // at 0.
  const std::vector<float> v = {-2.3f, -1.7f, -1.2f, -0.5f, -0.5f, 0.0f, 0.3f, 0.5f, 1.1f, 1.5f, 2.2f, 3.0f};
  std::vector<float> edges, heights;
  Bin(Fixed(-3, 3, 1, 1, 1), v, &edges, &heights);
  std::vector<double> counts = twelve[1];
  counts.push_back(0);
  ExpectValues(Doubles(heights), counts, 0, "counts");
  Bin(Fixed(-3, 3, 1, 1, 0), v, &edges, &heights);
  std::vector<double> density = twelve[2];
  density.push_back(0);
  ExpectValues(Doubles(heights), density, 1e-6, "density");
}

TEST(Histogram, CountersHoldMoreThanSixteenBits) {
  const std::vector<float> v(70000, 1.0f);
  std::vector<float> edges, heights;
  Bin(Fixed(0, 2, 1, 1, 1), v, &edges, &heights);
  // A 16-bit counter would wrap to 70000 - 65536 = 4464. The value 1 lies on the inner edge and
  // goes to the bar on its right.
  ExpectValues(Doubles(heights), {0, 70000, 0}, 0);
}

TEST(Histogram, NothingCountedGivesHeightsOfZero) {
  const std::vector<float> v = {1, 2, 3};
  std::vector<float> edges, heights;
  for (int16_t normalisation : {0, 1, 2, 3}) {
    // The values lie below 10..20, so the total is 0. The edges still exist, and scaling must give
    // zeros, not the NaN of 0 / 0.
    Bin(Fixed(10, 20, 5, 1, normalisation), v, &edges, &heights);
    ExpectValues(Doubles(edges), {10, 15, 20}, 0);
    ExpectValues(Doubles(heights), {0, 0, 0}, 0, "normalisation " + std::to_string(normalisation));
  }
}

TEST(Histogram, RangeRules) {
  // An automatic end follows the data. In the third case the maximum becomes 5, below the fixed
  // minimum 20, so there is no range to cut into bars.
  const struct {
    const char* what;
    QkHistogramSettings settings;
    std::vector<float> values;
    bool resolved;
    std::vector<double> edges;
  } cases[] = {
      {"no value", Fixed(0, 10, 1, 1, 1), {kGsysMissing, kGsysMissing}, false, {}},
      {"fixed minimum above maximum", Fixed(8, 2, 1, 1, 1), {1, 5}, false, {}},
      {"fixed minimum beyond the data", [] { auto s = Fixed(20, 0, 1, 1, 1); s.maximumAuto = 1; return s; }(),
       {1, 5}, false, {}},
      {"constructed 0..0 counts as automatic", Fixed(0, 0, 1, 1, 1), {1, 3}, true, {1, 2, 3}},
      {"equal values widen each automatic end", [] { auto s = Fixed(0, 0, 1, 1, 1); return s; }(), {5, 5},
       true, {4.5, 5.5}},
  };
  for (const auto& c : cases) {
    std::vector<float> edges, heights;
    bool resolved = false;
    Bin(c.settings, c.values, &edges, &heights, &resolved);
    EXPECT_EQ(resolved, c.resolved) << c.what;
    ExpectValues(Doubles(edges), c.edges, 1e-7, c.what);
  }
}

TEST(Histogram, AscentsPairOnlyNeighboursThatArePresent) {
  // Bridging the missing value would also count 2 < 3 and give 4.
  QkHistogramPass pass(Fixed(0, 0, 0, 0, 1));
  pass.Scan(std::vector<float>{1, 2, kGsysMissing, 3, 4, 3});
  EXPECT_EQ(pass.Steps(), 3);  // 1 < 2 and 3 < 4, from 1
}

class HistogramPlotTest : public PlotTest {};

TEST_F(HistogramPlotTest, ThePlotStoresEdgesAndHeightsAndKeepsItsAttributes) {
  const auto values = ReadFixture("histogram_values.csv");
  Floats(Sheet("S"), "v", values[0]);
  UtlRef<CQkHistogramPlot> plot(new CQkHistogramPlot);
  Bind(*plot.get(), "S", {"v"});
  CQkGraphValue minimum{-4.0f, 0}, maximum{4.0f, 0}, width{0.5f, 0};
  int16_t mode = 1, normalisation = 3;
  plot->SetRangeMinimum(&minimum);
  plot->SetRangeMaximum(&maximum);
  plot->SetBinWidth(&width);
  plot->SetBinningMode(&mode);
  plot->SetNormalization(&normalisation);
  // The settings must be in place before this call, which computes from them; the second call
  // finds nothing changed and returns 0.
  EXPECT_EQ(plot->SyncBinSettings(0), 1);
  EXPECT_EQ(plot->SyncBinSettings(0), 0);
  const std::vector<double> heights = Vector(*plot.get(), 21);
  ASSERT_EQ(heights.size(), 17u);
  EXPECT_NEAR(std::accumulate(heights.begin(), heights.end(), 0.0), 100.0, 1e-4);
  EXPECT_EQ(Vector(*plot.get(), 20).back(), 4.0);
  // Automatic choices live in the vectors alone.
  QkCountCode count{};
  // Stays 0 although the range was cut into 8 / 0.5 = 16 bars.
  plot->GetBinCount(&count);
  EXPECT_EQ(count.count, 0);
  EXPECT_EQ(plot->GetDataMinimum(1), 0.0f);
  EXPECT_EQ(plot->GetDataMinimum(0), -4.0f);
  EXPECT_EQ(plot->GetDataMaximum(0), 4.0f);
}
