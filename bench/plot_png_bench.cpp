// A line plot of a 2D graph drawn to an in-memory 640 x 480 PNG, axes
// scaled to the data each time, against the same picture drawn by plain Qt:
//   BM_LinePlotPng/N      a fixed-seed random walk of N points as a line;
//   BM_ScatterPlotPng/N   N fixed-seed uniform points as circles;
//   BM_ErrorBarPlotPng/line/N, /scatter/N   the walk as an ErrorBarPlot, a
//                         line or circles, with an error bar from Z at
//                         every point; /line_no_bars/N the line with 1127 0;
// N from 10^4 to 10^6, O(N) (the time per point stays within 2x). Each
// group's baseline draws 10^6 points with QPainter and encodes the PNG.
//   BM_HistogramCompute/N  N fixed-seed normal values counted into automatic
//                         bins through the chunked passes, 10^4 to 10^7.
// With QUVA_PLOT_BENCH_BRIEF set every case draws at most 10^4 points.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "graph2d.h"
#include "plots/basic_line_plot.h"
#include "plots/errorbar_plot.h"
#include "plots/histogram_plot.h"
#include "qkdsys.h"
#include "qkgc.h"
#include "qkgsys.h"
#include "qknum.h"
#include "qksurface.h"
#include "qkutl.h"
#include "win/win.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kDpi = 100;
constexpr int kBaselinePoints = 1000000;

int Brief(int n) { return std::getenv("QUVA_PLOT_BENCH_BRIEF") ? std::min(n, 10000) : n; }

struct Data {
  std::vector<float> x, y, z;
};

Data Walk(int n) {
  std::mt19937 random(17);
  std::normal_distribution<float> step(0.0f, 1.0f);
  Data d{std::vector<float>(static_cast<size_t>(n)), std::vector<float>(static_cast<size_t>(n))};
  float at = 0;
  for (int i = 0; i < n; ++i) {
    d.x[static_cast<size_t>(i)] = static_cast<float>(i + 1);
    d.y[static_cast<size_t>(i)] = at += step(random);
  }
  return d;
}

Data Uniform(int n) {
  std::mt19937 random(23);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Data d{std::vector<float>(static_cast<size_t>(n)), std::vector<float>(static_cast<size_t>(n))};
  for (size_t i = 0; i < d.x.size(); ++i) {
    d.x[i] = unit(random);
    d.y[i] = unit(random);
  }
  return d;
}

QByteArray Encode(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A 6.4 x 4.8 in graph sheet with one graph and one plot of the data (a
// LinePlot unless named; with Z values, their column bound as Z).
class Scene {
 public:
  Scene(const Data& data, bool line, const char* type = "LinePlot", int16_t errorStyle = 1) {
    UtlInit();
    DsInit();
    UtlGetTaskData()->pSharedContext = &work_;
    QkGcResetState();
    sheet_ = new CQkGraphSheet;
    sheet_->AddReference();
    Set(sheet_, 1860, 6.4f);
    Set(sheet_, 1861, 4.8f);
    graph_ = dynamic_cast<CQkGcGraph2D*>(CmdCreateObject(CmdGetTypeId("Graph2D"), sheet_, "G", -1));
    sheet_->AddObject(graph_);
    SetPoint(1166, {0.4f, 0.4f});
    SetPoint(1167, {5.6f, 4.0f});
    SetPoint(1341, {0.8f, 0.6f});
    SetPoint(1014, {4.4f, 3.0f});
    int16_t number = 0;
    CmdNewDataSheet("S", 1, &number);
    for (const char* name : {"x", "y", "z"}) {
      const std::vector<float>& values = name[0] == 'x' ? data.x : name[0] == 'y' ? data.y : data.z;
      if (values.empty()) continue;
      const int column = DsAppendColumn(number, 'F');
      DsSetColumnName(number, column, name);
      for (size_t r = 0; r < values.size(); ++r) DsSetCellFloat(number, column, static_cast<int32_t>(r + 1), values[r]);
    }
    plot_ = dynamic_cast<CQkBasicLinePlot*>(CmdCreateObject(CmdGetTypeId(type), graph_, "P", -1));
    CString sheetName = "S", x = "x", y = "y", z = "z";
    plot_->SetDataSheet(&sheetName);
    plot_->SetColumnText(0, &x);
    plot_->SetColumnText(1, &y);
    if (!data.z.empty()) plot_->SetColumnText(2, &z);
    if (auto* errors = dynamic_cast<CQkErrorBarPlot*>(plot_)) errors->SetErrorLineStyle(&errorStyle);
    int16_t style = line ? 1 : 0, colour = line ? 9 : 12, kind = 1, frequency = line ? 0 : 1, order = 1;
    float size = 0.04f;
    plot_->SetLineStyle(&style);
    plot_->SetLineColor(&colour);
    plot_->SetSymbolKind(&kind);
    plot_->SetSymbolColor(&colour);
    plot_->SetSymbolSize(&size);
    plot_->SetSymbolFrequency(&frequency);
    plot_->SetLinesFirst(&order);
    plot_->SyncSettings(0);  // its caches current, as after the settings were applied
  }
  ~Scene() {
    sheet_->ReleaseReference();
    UtlGetTaskData()->pSharedContext = nullptr;
    DsExit();
    UtlExit();
  }

  // The whole picture: scaling, set-up, the plot's paint, the PNG.
  QByteArray Render() {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 24, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    CDC pair;
    pair.m_hDC = pair.m_hAttribDC = dc;
    pair.SetMapMode(MM_ANISOTROPIC);
    pair.SetWindowOrg(0, 0);
    pair.SetWindowExt(455, -455);
    pair.SetViewportOrg(0, kHeight);
    pair.SetViewportExt(kDpi, kDpi);
    QByteArray bytes;
    {
      UtlRef<CQkDrawingSurface> surface(new CQkDCSurface(&pair, nullptr, 0));
      QkPrepare2DState(sheet_);
      graph_->GetAxis(0, 1)->ComputeRange();
      graph_->GetAxis(1, 1)->ComputeRange();
      graph_->SetupPlotDrawing(1, 1, 0);
      UtlRef<CQkCmdItem> item(plot_->CreateDrawer(nullptr));
      UtlGetTaskData()->pCurrentSurface = surface.get();
      dynamic_cast<CQkDrawer*>(item.get())->Paint(surface.get());
      UtlGetTaskData()->pCurrentSurface = nullptr;
    }
    if (QImage* image = WinDeviceImage(dc)) bytes = Encode(*image);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    pair.m_hDC = pair.m_hAttribDC = 0;
    return bytes;
  }

 private:
  static void Set(CQkCmdObject* object, uint16_t id, float value) {
    CQkAttrValue record(id, value);
    record.Apply(object, nullptr);
  }
  void SetPoint(uint16_t id, QkPointValue value) {
    CQkAttrValue record(id, value);
    record.Apply(graph_, nullptr);
  }

  NumericsWork work_{};
  CQkGraphSheet* sheet_ = nullptr;
  CQkGcGraph2D* graph_ = nullptr;
  CQkBasicLinePlot* plot_ = nullptr;
};

// The walk with an error of 0.5 at every point.
Data WithErrors(Data d) {
  d.z.assign(d.x.size(), 0.5f);
  return d;
}

void ErrorBars(benchmark::State& state, bool line, int16_t errorStyle) {
  const int n = Brief(static_cast<int>(state.range(0)));
  Scene scene(WithErrors(line ? Walk(n) : Uniform(n)), line, "ErrorBarPlot", errorStyle);
  for (auto _ : state) benchmark::DoNotOptimize(scene.Render());
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// The histogram's two chunked passes and its stores, every iteration.
void HistogramCompute(benchmark::State& state) {
  const int n = std::getenv("QUVA_PLOT_BENCH_BRIEF") ? std::min(static_cast<int>(state.range(0)), 10000)
                                                      : static_cast<int>(state.range(0));
  UtlInit();
  DsInit();
  {
    int16_t number = 0;
    CmdNewDataSheet("S", 1, &number);
    std::mt19937 random(29);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> values(static_cast<size_t>(n));
    for (float& v : values) v = normal(random);
    const int column = DsAppendColumn(number, 'F');
    DsSetColumnName(number, column, "v");
    for (size_t r = 0; r < values.size(); ++r) DsSetCellFloat(number, column, static_cast<int32_t>(r + 1), values[r]);
    UtlRef<CQkHistogramPlot> plot(new CQkHistogramPlot);
    CString sheetName = "S", v = "v";
    plot->SetDataSheet(&sheetName);
    plot->SetColumnText(0, &v);
    CQkGraphValue automatic{0.0f, 1};
    plot->SetRangeMinimum(&automatic);
    plot->SetRangeMaximum(&automatic);
    for (auto _ : state) benchmark::DoNotOptimize(plot->ComputeDerivedData(20, 0, 0, 0, 0));
  }
  DsExit();
  UtlExit();
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void Plot(benchmark::State& state, bool line) {
  const int n = Brief(static_cast<int>(state.range(0)));
  Scene scene(line ? Walk(n) : Uniform(n), line);
  for (auto _ : state) benchmark::DoNotOptimize(scene.Render());
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// The same points mapped by hand onto the plot area and drawn by QPainter.
void Baseline(benchmark::State& state, bool line) {
  const int n = Brief(kBaselinePoints);
  const Data d = line ? Walk(n) : Uniform(n);
  const auto [lowX, highX] = std::minmax_element(d.x.begin(), d.x.end());
  const auto [lowY, highY] = std::minmax_element(d.y.begin(), d.y.end());
  std::vector<QPoint> points(d.x.size());
  for (auto _ : state) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setPen(QPen(line ? Qt::blue : Qt::red, 1));
      for (size_t i = 0; i < points.size(); ++i)
        points[i] = QPoint(120 + static_cast<int>(440 * (d.x[i] - *lowX) / (*highX - *lowX)),
                           380 - static_cast<int>(300 * (d.y[i] - *lowY) / (*highY - *lowY)));
      if (line) {
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
      } else {
        for (const QPoint& p : points) painter.drawEllipse(p, 2, 2);
      }
    }
    benchmark::DoNotOptimize(Encode(image));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK_CAPTURE(Baseline, line, true)->Name("BM_LinePlotPng/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plot, line, true)
    ->Name("BM_LinePlotPng")
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Baseline, scatter, false)->Name("BM_ScatterPlotPng/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plot, scatter, false)
    ->Name("BM_ScatterPlotPng")
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(ErrorBars, line, true, 1)
    ->Name("BM_ErrorBarPlotPng/line")
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ErrorBars, scatter, false, 1)
    ->Name("BM_ErrorBarPlotPng/scatter")
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ErrorBars, line_no_bars, true, 0)
    ->Name("BM_ErrorBarPlotPng/line_no_bars")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HistogramCompute)
    ->Name("BM_HistogramCompute")
    ->RangeMultiplier(10)
    ->Range(10000, 10000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
