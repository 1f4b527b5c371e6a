// The graphics output and the plot readers against plain code:
//   polyline/: 10^5 points through QKGC (mapping, missing values, rounding,
//     saturation) against the same points mapped by a plain loop and drawn
//     with the surface's DrawPolyline (target: at most 2 times); polyline/N
//     shows O(N) from 10^3 to 10^6;
//   chunks/: 10^6 rows read in chunks of 5000 against a copy of the column
//     (target: at most 2 times);
//   contour/N: an N by N grid, O(N^2).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "qkcmd.h"
#include "qkdsys.h"
#include "qkgc.h"
#include "qkgsys.h"
#include "qkutl.h"

namespace {

// Feeds the graphics output and the chunked reader with generated data and discards the results,
// so that the time measured is mapping and reading rather than drawing. Drawing installs a surface
// that only counts points as the task's current one, and the QKGC calls reach it through that
// shared task data, not through an argument. Column fills a data sheet column of 10^6 floats,
// which the baseline copies block by block and a plot reads by sheet and column name. Only one
// fixture of a kind can be active at a time, because both work on global state.
class CountingSurface : public CQkDrawingSurface {
 public:
  void DrawPolyline(const POINT* p, int n) override {
    points += n;
    if (n > 0) last = p[n - 1].x;
  }
  long points = 0;
  int last = 0;
};

struct Drawing {
  Drawing() {
    // The work area is installed before the state is reset and the frame and axes are set; the
    // surface comes last.
    UtlGetTaskData()->pSharedContext = &work;
    QkGcResetState();
    QkGcSetFrame(0, 0, 20000, 10000);
    // With this frame and these ranges x maps to x * 20000 and y to (y + 1) * 5000, the formulas
    // PolylineBaseline writes out: (0.25, 1) becomes (5000, 10000).
    QkGcSetLinearSystem("%g", 0, 1, 0, 0.1f, 1, "%g", -1, 1, -1, 0.5f, 1);
    surface = UtlRef<CountingSurface>(new CountingSurface);
    UtlGetTaskData()->pCurrentSurface = surface.get();
  }
  ~Drawing() {
    // The task data holds plain pointers to members of this object, so they are cleared before
    // those members are destroyed.
    UtlGetTaskData()->pCurrentSurface = nullptr;
    UtlGetTaskData()->pSharedContext = nullptr;
  }
  NumericsWork work{};
  UtlRef<CountingSurface> surface;
};

void Curve(size_t n, std::vector<float>& x, std::vector<float>& y) {
  x.resize(n);
  y.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // x stays below 1 (the last of 1000 points is 0.999), and y follows about one full sine
    // period.
    x[i] = static_cast<float>(i) / static_cast<float>(n);
    y[i] = std::sin(6.28f * x[i]);
  }
}

void PolylineBaseline(benchmark::State& state) {
  Drawing d;
  std::vector<float> x, y;
  Curve(100000, x, y);
  std::vector<POINT> points(x.size());
  for (auto _ : state) {
    for (size_t i = 0; i < x.size(); ++i)
      points[i] = {static_cast<int16_t>(std::lround(x[i] * 20000.0)), static_cast<int16_t>(std::lround((y[i] + 1) * 5000.0))};
    // In runs of the longest count a call takes, as QKGC draws them.
    for (size_t at = 0; at < points.size(); at += 32766)
      d.surface->DrawPolyline(points.data() + at, static_cast<int>(std::min<size_t>(32767, points.size() - at)));
    benchmark::DoNotOptimize(d.surface->last);
  }
}
BENCHMARK(PolylineBaseline)->Name("polyline/baseline");

void Polyline(benchmark::State& state) {
  Drawing d;
  std::vector<float> x, y;
  Curve(static_cast<size_t>(state.range(0)), x, y);
  for (auto _ : state) {
    QkGcPolyline(x, y, 0, nullptr);
    benchmark::DoNotOptimize(d.surface->last);
  }
  state.SetComplexityN(state.range(0));
}
// Only the 100000 size has the baseline's point count; the other sizes serve the fit.
BENCHMARK(Polyline)->Name("polyline/qkgc")->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);

struct Column {
  Column() {
    UtlInit();
    DsInit();
    int16_t s = 0;
    CmdNewDataSheet("Bench", 1, &s);
    sheet = s;
    column = DsAppendColumn(sheet, 'F');
    DsSetColumnName(sheet, column, "x");
    // The column is filled on its own, each block locked only while it is written, and then put in
    // place of the sheet's empty one. The values restart at 0 in each block.
    COL* col = DsNewColumn(1000000, 'F');
    for (int32_t b = 0; b < DsGetBlockCount(col); ++b) {
      auto* cells = static_cast<float*>(DsLockBlock(col, b));
      for (int32_t i = 0; i < DsGetBlockLength(col, b); ++i) cells[i] = static_cast<float>(i % 977);
      DsUnlockBlock(col, b);
    }
    DsReplaceColumn(sheet, column, col);
  }
  ~Column() {
    DsExit();
    UtlExit();
  }
  int sheet, column;
};

void ChunksBaseline(benchmark::State& state) {
  Column c;
  // Must hold as many floats as the blocks have together, since the copy does not check.
  std::vector<float> copy(1000000);
  for (auto _ : state) {
    const COL* col = DsGetColumn(c.sheet, c.column);
    size_t at = 0;
    for (int32_t b = 0; b < DsGetBlockCount(col); ++b) {
      const void* cells = DsLockBlockForReading(col, b);
      size_t n = static_cast<size_t>(DsGetBlockLength(col, b));
      std::memcpy(copy.data() + at, cells, n * sizeof(float));
      DsUnlockBlock(col, b);
      at += n;
    }
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(ChunksBaseline)->Name("chunks/baseline");

struct Sum : CQkVectorChunkSink {
  std::vector<float>* buffer;
  double total = 0;
  int OnVectorChunk(int32_t count, void*) override {
    // Reads just the chunk's last value, which keeps the sink cheap: 10^6 rows make 200 calls. The
    // count must be at least 1, as the index is count - 1.
    total += (*buffer)[static_cast<size_t>(count) - 1];
    return 1;
  }
};

void Chunks(benchmark::State& state) {
  // Declared first so that the plot is released before the data system shuts down.
  Column c;
  UtlRef<CQkPlotBase> plot(new CQkPlotBase);
  CString sheet = "Bench", column = "x";
  plot->SetDataSheet(&sheet);
  plot->SetColumnText(0, &column);
  // Sized to the 5000 rows asked for per chunk; the sink reads this same vector.
  std::vector<float> buffer(5000);
  Sum sum;
  sum.buffer = &buffer;
  QkVectorBuffer request{0, buffer};
  for (auto _ : state) {
    plot->ReadVectorsInChunks(&sum, nullptr, 5000, 0, {&request, 1});
    benchmark::DoNotOptimize(sum.total);
  }
}
BENCHMARK(Chunks)->Name("chunks/read");

void Contour(benchmark::State& state) {
  Drawing d;
  int n = static_cast<int>(state.range(0));
  std::vector<float> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n)), z(static_cast<size_t>(n) * n);
  // Coordinates run from 0 to 1 with both ends included, so n must be at least 2.
  for (int i = 0; i < n; ++i) xs[i] = ys[i] = static_cast<float>(i) / static_cast<float>(n - 1);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) z[static_cast<size_t>(j) * n + i] = std::sin(6 * xs[i]) * std::cos(6 * ys[j]);
  // Replaces the fixture's y range of -1 to 1, because the grid's y lies between 0 and 1.
  QkGcSetLinearSystem("%g", 0, 1, 0, 0.1f, 1, "%g", 0, 1, 0, 0.1f, 1);
  for (auto _ : state) {
    const int32_t code = 11011;
    QkGcContourEven(z, n, n, xs, ys, -0.9f, 0.2f, 10, {&code, 1});
    benchmark::DoNotOptimize(d.surface->points);
  }
  // The size given is the number of grid points, 256 for n = 16, so the linear fit stands for
  // O(n^2) in the side.
  state.SetComplexityN(static_cast<int64_t>(n) * n);
}
BENCHMARK(Contour)->Name("contour/grid")->RangeMultiplier(2)->Range(16, 256)->Complexity(benchmark::oN);

}  // namespace
