// The cached plot drawer: a repaint from the cache against painting the
// plot again, the repaint's cost over plots of growing size, and the ink
// scan of a plot inked only on its top row.
#include <benchmark/benchmark.h>

#include <QImage>

#include "qkdrawers.h"
#include "qkview.h"

namespace {

// A plot of n segments, a noisy line across its box, or, with topOnly, one
// line along the box's top row.
class Plot : public CQkPlotObject {
 public:
  Plot(QkRect box, int segments, bool topOnly) : box(box), segments(segments), topOnly(topOnly) {}
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  QkRect box;
  int segments;
  bool topOnly;
};

class PlotDrawer : public CQkPlotDrawer {
 public:
  PlotDrawer(Plot* plot, CQkSheetController* host) : CQkPlotDrawer(plot, host), plot_(plot) {}
  int GetBounds(QkRect* bounds) override {
    *bounds = plot_->box;
    return 1;
  }
  int Paint(CQkDrawingSurface* surface) override {
    int16_t colour = 12, width = 0, style = 1;
    surface->SetLineColor(&colour);
    surface->SetLineWidth(&width);
    surface->SetLineStyle(&style);
    const QkRect& b = plot_->box;
    if (plot_->topOnly) {
      POINT from{b.x0, b.y1}, to{b.x1, b.y1};
      surface->MoveTo(&from);
      surface->LineTo(&to);
      return 1;
    }
    int w = b.x1 - b.x0, h = b.y1 - b.y0;
    POINT p{b.x0, b.y0};
    surface->MoveTo(&p);
    for (int i = 1; i <= plot_->segments; ++i) {
      p = {static_cast<int16_t>(b.x0 + int64_t(i) * w / plot_->segments), static_cast<int16_t>(b.y0 + (i * 7919) % h)};
      surface->LineTo(&p);
    }
    return 1;
  }

 private:
  Plot* plot_;
};

CQkCmdItem* Plot::CreateDrawer(CQkSheetController* host) { return new PlotDrawer(this, host); }

// A view with one plot on a window, attached and drawn once (so the cache
// is built).
struct Sheet {
  Sheet(int width, int height, int segments, int inkSide = 0)
      : window(CreateClientWindow(width, height)), view(new CGraphView(window, nullptr)) {
    CQkGraphSheetController* c = view->GetController();
    c->SetSheet(sheet.get());
    sheet->AttachController(c);
    c->SetView(view);
    surface = UtlRef<CQkDrawingSurface>(c->GetSheetSurface());
    // The plot's box in sheet units: the whole client, or a square of
    // inkSide pixels at its lower-left corner.
    int top = inkSide ? height - inkSide : 0, right = inkSide ? inkSide : width;
    POINT k[2] = {{0, static_cast<int16_t>(top)}, {static_cast<int16_t>(right), static_cast<int16_t>(height)}};
    surface->DeviceToLogical(k, 2);
    QkRect box{std::min(k[0].x, k[1].x), std::min(k[0].y, k[1].y), std::max(k[0].x, k[1].x), std::max(k[0].y, k[1].y)};
    UtlRef<Plot> plot(new Plot(box, segments, inkSide != 0));
    sheet->AddObject(plot.get());
    Pump();
    drawer = dynamic_cast<PlotDrawer*>(c->GetDrawer(plot.get()));
  }
  ~Sheet() {
    surface = UtlRef<CQkDrawingSurface>();
    sheet->DetachController(view->GetController());
    view->GetController()->SetView(nullptr);
    delete view;
    DestroyWindow(window);
  }
  static void Pump() {
    while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
  }
  void Finish() { benchmark::DoNotOptimize(WinWindowImage(window)->constBits()); }
  HWND window;
  CGraphView* view;
  UtlRef<CQkGraphSheet> sheet{new CQkGraphSheet};
  UtlRef<CQkDrawingSurface> surface;
  PlotDrawer* drawer = nullptr;
};

constexpr int kRepaintSegments = 10000;

void PaintAgain(benchmark::State& state) {
  Sheet sheet(1000, 800, kRepaintSegments);
  for (auto _ : state) {
    sheet.drawer->Paint(sheet.surface.get());
    sheet.Finish();
  }
}
BENCHMARK(PaintAgain)->Name("BM_PlotRepaint/baseline_paint");

void CachedRepaint(benchmark::State& state) {
  Sheet sheet(1000, 800, kRepaintSegments);
  for (auto _ : state) {
    sheet.drawer->Draw(sheet.surface.get());
    sheet.Finish();
  }
  if (!sheet.drawer->HasImage()) state.SkipWithError("no cache");
}
BENCHMARK(CachedRepaint)->Name("BM_PlotRepaint/cached");

void CachedRepaintFit(benchmark::State& state) {
  auto n = static_cast<int>(state.range(0));
  Sheet sheet(1000, 800, n);
  for (auto _ : state) {
    sheet.drawer->Draw(sheet.surface.get());
    sheet.Finish();
  }
  state.SetComplexityN(n);
}
BENCHMARK(CachedRepaintFit)->Name("BM_PlotRepaintFit")->RangeMultiplier(4)->Range(1024, 65536)->Complexity(benchmark::o1);

void InkScan(benchmark::State& state) {
  auto side = static_cast<int>(state.range(0));
  Sheet sheet(1100, 1100, 0, side);
  for (auto _ : state) {
    sheet.drawer->BuildImage(sheet.surface.get());
    benchmark::DoNotOptimize(sheet.drawer->GetInkFlag());
  }
  if (!sheet.drawer->GetInkFlag()) state.SkipWithError("no ink found");
  state.SetComplexityN(side);
}
BENCHMARK(InkScan)->Name("BM_InkScan")->RangeMultiplier(2)->Range(64, 1024)->Complexity(benchmark::oNSquared);

}  // namespace
