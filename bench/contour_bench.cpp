// The contour and area plots painted on a surface that counts its calls and
// draws nothing:
//   BM_ContourRegular/n   n x n triples (n = 32 to 512) arranged as a
//     regular grid and painted with 10 filled levels and their lines, the
//     matrix form from 16000 values on; O(n^2) over the cells, so the time
//     per cell (s_per_cell) stays within 2x across the range;
//     BM_ContourRegular/shuffled512 the same triples in a shuffled order
//     (within 2x of the ordered 512);
//   BM_AreaPlot/n         one series of 10^4 to 10^6 points painted in
//     pieces, and BM_AreaStack/n the stacking of three such series; O(n).
// Each group's baseline is the plain work its case cannot do without: the
// grid read back from its vector, the series read back from theirs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "plots/area_plot.h"
#include "plots/contour_plot.h"
#include "qkcmd.h"
#include "qkdsys.h"
#include "qkgc.h"
#include "qkgsys.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

class CountingSurface : public CQkDrawingSurface {
 public:
  void DrawPolyline(const POINT*, int n) override { points += n; }
  void DrawPolygon(const POINT*, int n) override { points += n; }
  long points = 0;
};

int16_t g_sheetNumber = 0;

// The task's work record, a counting surface and a data sheet "B".
struct Setting {
  Setting() {
    static bool started = false;
    if (!started) {
      UtlInit();
      DsInit();
      CmdNewDataSheet("B", 1, &g_sheetNumber);
      started = true;
    }
    UtlGetTaskData()->pSharedContext = &work;
    QkGcResetState();
    QkGcSetFrame(0, 0, 20000, 10000);
    surface = UtlRef<CountingSurface>(new CountingSurface);
    UtlGetTaskData()->pCurrentSurface = surface.get();
  }
  ~Setting() {
    UtlGetTaskData()->pCurrentSurface = nullptr;
    UtlGetTaskData()->pSharedContext = nullptr;
  }
  NumericsWork work{};
  UtlRef<CountingSurface> surface;
};

void Column(const char* name, const std::vector<float>& values) {
  int column = DsFindColumnByName(g_sheetNumber, name);
  if (column > 0) DsClearColumn(g_sheetNumber, column);
  else column = DsAppendColumn(g_sheetNumber, 'F');
  DsCreateColumn(g_sheetNumber, column, 'F');
  DsSetColumnName(g_sheetNumber, column, name);
  for (size_t r = 0; r < values.size(); ++r) DsSetCellFloat(g_sheetNumber, column, static_cast<int32_t>(r + 1), values[r]);
}

void Bind(CQkPlotBase& plot, std::vector<CString> columns) {
  CString sheet = "B";
  plot.SetDataSheet(&sheet);
  for (size_t v = 0; v < columns.size(); ++v) plot.SetColumnText(static_cast<int>(v), &columns[v]);
}

// n x n triples of a smooth surface, in order or shuffled.
void Triples(int n, bool shuffled) {
  std::vector<float> x, y, z;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      x.push_back(static_cast<float>(i));
      y.push_back(static_cast<float>(j));
      z.push_back(static_cast<float>(std::sin(i * 6.0 / n) * std::cos(j * 4.0 / n) + i * 2.0 / n));
    }
  if (shuffled) {
    std::vector<size_t> order(x.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    std::vector<float> sx, sy, sz;
    for (size_t k : order) sx.push_back(x[k]), sy.push_back(y[k]), sz.push_back(z[k]);
    x.swap(sx), y.swap(sy), z.swap(sz);
  }
  Column("gx", x);
  Column("gy", y);
  Column("gz", z);
}

void PerItem(benchmark::State& state, int64_t n, const char* counter) {
  state.SetComplexityN(n);
  state.counters[counter] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Contour(benchmark::State& state, int n, bool shuffled) {
  Setting s;
  Triples(n, shuffled);
  QkGcSetLinearSystem("%g", 0, float(n - 1), 0, 1, float(n - 1), "%g", 0, float(n - 1), 0, 1, float(n - 1));
  UtlRef<CQkContourPlot> plot(new CQkContourPlot);
  Bind(*plot.get(), {"gx", "gy", "gz"});
  int16_t on = 1;
  plot->SetFilled(&on);
  plot->SetLinesOverFill(&on);
  UtlRef<CQkCmdItem> item(plot->CreateDrawer(nullptr));
  auto* drawer = dynamic_cast<CQkDrawer*>(item.get());
  for (auto _ : state) {
    for (int16_t v = 15; v <= 17; ++v) plot->InvalidateVector(v);
    drawer->Paint(s.surface.get());
    benchmark::DoNotOptimize(s.surface->points);
  }
  PerItem(state, int64_t(n) * n, "s_per_cell");
}

void ContourBaseline(benchmark::State& state) {
  Setting s;
  Triples(512, false);
  UtlRef<CQkContourPlot> plot(new CQkContourPlot);
  Bind(*plot.get(), {"gx", "gy", "gz"});
  for (auto _ : state) {
    std::vector<float> z = plot->ReadVector(2);
    benchmark::DoNotOptimize(z.data());
  }
}
BENCHMARK(ContourBaseline)->Name("BM_ContourRegular/baseline_read512");

void ContourRegular(benchmark::State& state) { Contour(state, int(state.range(0)), false); }
BENCHMARK(ContourRegular)->Name("BM_ContourRegular")->RangeMultiplier(2)->Range(32, 512)->Complexity(benchmark::oN);

void ContourShuffled(benchmark::State& state) { Contour(state, 512, true); }
BENCHMARK(ContourShuffled)->Name("BM_ContourRegular/shuffled512");

// One series of n points, or three one after another.
void Series(int n, int series) {
  std::vector<float> x(static_cast<size_t>(n)), y;
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = float(i + 1);
  for (int s = 0; s < series; ++s)
    for (int i = 0; i < n; ++i) y.push_back(float(1 + s + std::sin(i * 0.001)));
  Column("ax", x);
  Column("ay", y);
}

// Reading the Y values of 10^6-point series back, the least either case does.
void AreaBaseline(benchmark::State& state, int series) {
  Setting s;
  Series(1000000, series);
  UtlRef<CQkAreaPlot> plot(new CQkAreaPlot);
  Bind(*plot.get(), {"ax", "ay"});
  for (auto _ : state) {
    std::vector<float> y = plot->ReadVector(1);
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK_CAPTURE(AreaBaseline, one, 1)->Name("BM_AreaPlot/baseline_read1000000");
BENCHMARK_CAPTURE(AreaBaseline, three, 3)->Name("BM_AreaStack/baseline_read1000000");

void AreaPlot(benchmark::State& state) {
  Setting s;
  const int n = int(state.range(0));
  Series(n, 1);
  QkGcSetLinearSystem("%g", 1, float(n), 1, 1, float(n), "%g", 0, 3, 0, 1, 3);
  UtlRef<CQkAreaPlot> plot(new CQkAreaPlot);
  Bind(*plot.get(), {"ax", "ay"});
  plot->SyncStackSettings(0);
  UtlRef<CQkCmdItem> item(plot->CreateDrawer(nullptr));
  auto* drawer = dynamic_cast<CQkDrawer*>(item.get());
  for (auto _ : state) {
    drawer->Paint(s.surface.get());
    benchmark::DoNotOptimize(s.surface->points);
  }
  PerItem(state, n, "s_per_point");
}
BENCHMARK(AreaPlot)->Name("BM_AreaPlot")->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oN);

void AreaStack(benchmark::State& state) {
  Setting s;
  const int n = int(state.range(0));
  Series(n, 3);
  UtlRef<CQkAreaPlot> plot(new CQkAreaPlot);
  Bind(*plot.get(), {"ax", "ay"});
  for (auto _ : state) {
    plot->InvalidateVector(11);
    benchmark::DoNotOptimize(plot->GetVectorLength(11));
  }
  PerItem(state, 3 * int64_t(n), "s_per_point");
}
BENCHMARK(AreaStack)->Name("BM_AreaStack")->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oN);

}  // namespace
