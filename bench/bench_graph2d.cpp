// The 2D graph's axes against plain code:
//   BM_AxisConverter/: 10^6 points through a log-x axis converter of a
//     graph against the same arithmetic written inline (target: at most 3
//     times);
//   BM_ComputeRange/N: one axis over N plots of 1000 rows each, O(N);
//   BM_LabelledAxisPaint/T: one axis and its tick labels painted on a
//     bitmap with T major ticks over a fixed range, O(T).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "axis_drawing.h"
#include "graph2d.h"
#include "qksurface.h"
#include "win/win.h"
#include "qkdsys.h"
#include "qkgsys.h"
#include "qkutl.h"

namespace {

// Times axis work on a live graph, with all setup kept outside the timed loops. The cases that
// need a graph build a Sheet, which starts the library and creates the graph, then set attributes
// by applying records to an axis. The converter and painting cases compute the range once before
// timing, while BM_ComputeRange times that call itself. The baseline uses no graph: it runs the
// same points through constants that must agree with the values Sheet sets.
constexpr int kPoints = 1000000;

struct Sheet {
  // The fixture holds one reference to the sheet until its destructor; the graph is a plain
  // pointer that it never releases itself.
  Sheet() {
    UtlInit();
    DsInit();
    sheet = new CQkGraphSheet;
    sheet->AddReference();
    graph = dynamic_cast<CQkGcGraph2D*>(CmdCreateObject(CmdGetTypeId("Graph2D"), sheet, "G1", -1));
    sheet->AddObject(graph);
    // AxisConverterBaseline repeats {0.4, 0.2}, {1, 1} and {4, 3} in its scales and offsets, so a
    // change here must be made there too.
    SetPoint(1166, {0.4f, 0.2f});
    SetPoint(1167, {6, 5});
    SetPoint(1341, {1, 1});
    SetPoint(1014, {4, 3});
  }
  ~Sheet() {
    // Teardown reverses the constructor: the sheet is released while the data system and the
    // utilities are still up.
    sheet->ReleaseReference();
    DsExit();
    UtlExit();
  }
  void SetPoint(uint16_t id, QkPointValue value) {
    CQkAttrValue record(id, value);
    record.Apply(graph, nullptr);
  }
  CQkGraphSheet* sheet;
  CQkGcGraph2D* graph;
};

std::vector<QkPointValue> Points() {
  std::vector<QkPointValue> points(kPoints);
  // x covers 1 to 1000, so its log10 is defined and lies between 0 and 3; y covers 0 to 10. Point
  // 1234, for example, is (235, 2).
  for (int i = 0; i < kPoints; ++i) points[i] = {1.0f + static_cast<float>(i % 1000), static_cast<float>(i % 11)};
  return points;
}

void AxisConverterBaseline(benchmark::State& state) {
  std::vector<QkPointValue> in = Points(), out(in.size());
  // The log-x converter's arithmetic: log10, the axis's scale and offset,
  // then the graph's translation to the sheet.
  const double sx = 4.0 / 3.0, ox = 1.0 + 0.4, sy = 3.0 / 11.0, oy = 1.0 + 0.2;
  // Reading the low end through a volatile keeps the compiler from folding the subtraction away as
  // a known zero.
  volatile double lowX = 0.0;
  for (auto _ : state) {
    double low = lowX;
    for (size_t i = 0; i < in.size(); ++i) {
      double x = std::log10(static_cast<double>(in[i].x));
      // For x = 100 the logarithm is 2, scaled to 2.667 and moved by 1.4 to 4.067. The inner cast
      // rounds to float between the two stages.
      out[i] = {static_cast<float>(static_cast<float>(sx * (x - low) + 0) + ox),
                static_cast<float>(static_cast<float>(sy * in[i].y) + oy)};
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(AxisConverterBaseline)->Name("BM_AxisConverter/baseline");

void AxisConverter(benchmark::State& state) {
  Sheet s;
  CQkAttrValue log(1029, static_cast<int16_t>(1));
  // The log setting and the range come before the converter is fetched, so that it is asked for
  // with the axis in its final state.
  log.Apply(s.graph->GetAxis(0, 1), nullptr);
  s.graph->GetAxis(0, 1)->ComputeRange();
  CQkCoordConverter* converter = s.graph->GetCachedAxisConverter(1, 1, 1);
  std::vector<QkPointValue> in = Points(), out(in.size());
  for (auto _ : state) {
    for (size_t i = 0; i < in.size(); ++i) converter->Forward(in[i], &out[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(AxisConverter)->Name("BM_AxisConverter/log");

void ComputeRange(benchmark::State& state) {
  Sheet s;
  int16_t number = 0;
  CmdNewDataSheet("S", 1, &number);
  int column = DsAppendColumn(number, 'F');
  DsSetColumnName(number, column, "x");
  for (int r = 1; r <= 1000; ++r) DsSetCellFloat(number, column, r, static_cast<float>(r));
  CString sheetName = "S", columnName = "x";
  // Every plot reads the same column, so N changes the number of plots but not the data.
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* plot = new CQkPlotBase;
    UtlRef<CQkPlotBase> hold(plot);
    plot->SetDataSheet(&sheetName);
    plot->SetColumnText(0, &columnName);
    s.graph->AddChild(plot, "Plot", "P" + std::to_string(i + 1));
  }
  CQkGcAxis2D* axis = s.graph->GetAxis(0, 1);
  for (auto _ : state) benchmark::DoNotOptimize(axis->ComputeRange());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ComputeRange)->Name("BM_ComputeRange")->RangeMultiplier(2)->Range(1, 64)->Complexity(benchmark::oN);

void LabelledAxisPaint(benchmark::State& state) {
  // Texts are measured and drawn with the window system's fonts.
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  // Declared before the fixture, so the application is destroyed after it. QGuiApplication keeps
  // referring to argc and argv, hence the statics.
  std::unique_ptr<QGuiApplication> application;
  if (!QGuiApplication::instance()) application = std::make_unique<QGuiApplication>(argc, argv);
  Sheet s;
  CQkGcAxis2D* axis = s.graph->GetAxis(0, 1);
  const int ticks = static_cast<int>(state.range(0));
  CQkAttrValue low(1024, QkFloatCode{0.0f, 0}), high(1020, QkFloatCode{1000.0f, 0});
  // The range stays 0 to 1000 and only the spacing shrinks: 10 ticks give 100, 1000 ticks give 1.
  CQkAttrValue spacing(1243, QkSpacingValue{1000.0f / ticks, 0, 0});
  CQkAttrValue first(1149, QkFloatCode{0.0f, 0}), last(1226, QkFloatCode{1000.0f, 0});
  CQkAttrValue interval(1242, static_cast<int16_t>(1));
  for (CQkAttrValue* v : {&low, &high, &first, &last, &interval, &spacing}) v->Apply(axis, nullptr);
  axis->ComputeRange();
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateBitmap(400, 300, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  CDC pair;
  pair.m_hDC = dc;
  pair.m_hAttribDC = dc;
  {
    // The inner scope releases the drawers and the surface before the bitmap and the DC they paint
    // on go away.
    UtlRef<CQkDrawingSurface> surface(new CQkDCSurface(&pair, nullptr, 0));
    UtlRef<CQkCmdItem> axisDrawer(axis->CreateDrawer(nullptr));
    UtlRef<CQkCmdItem> labelDrawer(axis->GetLabel()->CreateDrawer(nullptr));
    for (auto _ : state) {
      static_cast<CQkDrawer*>(axisDrawer.get())->Paint(surface.get());
      static_cast<CQkDrawer*>(labelDrawer.get())->Paint(surface.get());
    }
  }
  // A bitmap must not be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  // Cleared so that pair no longer names the deleted DC when it is destroyed.
  pair.m_hDC = pair.m_hAttribDC = 0;
  state.SetComplexityN(ticks);
}
BENCHMARK(LabelledAxisPaint)
    ->Name("BM_LabelledAxisPaint")
    ->RangeMultiplier(10)
    ->Range(10, 1000)
    ->Complexity(benchmark::oN);

}  // namespace
