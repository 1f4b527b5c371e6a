// The sheet controller's redraw: a region pass over a sheet of boxes against
// drawing the same boxes straight onto a surface, and how a trail of
// invalidations scales.
#include <benchmark/benchmark.h>

#include <QImage>

#include <vector>

#include "bench_boxes.h"
#include "qksheet.h"
#include "qkview.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

using bench_boxes::Box;
using bench_boxes::PaintBox;

// N boxes of 60 units spread over the page, which is 3033 by 2275 units.
std::vector<std::pair<QkRect, int16_t>> Boxes(int n) {
  std::vector<std::pair<QkRect, int16_t>> boxes;
  for (int i = 0; i < n; ++i) {
    auto x = static_cast<int16_t>((i * 97) % 2970), y = static_cast<int16_t>((i * 61) % 2210);
    boxes.push_back({{x, y, static_cast<int16_t>(x + 60), static_cast<int16_t>(y + 60)}, static_cast<int16_t>(i % 16)});
  }
  return boxes;
}

// A view, its controller and a sheet on one window, attached and drawn once.
struct Sheet {
  explicit Sheet(const std::vector<std::pair<QkRect, int16_t>>& boxes)
      : window(CreateClientWindow(kWidth, kHeight)), view(new CGraphView(window, nullptr)) {
    for (const auto& [rect, colour] : boxes) {
      UtlRef<Box> box(new Box(rect, colour));
      sheet->AddObject(box.get());
    }
    CQkGraphSheetController* c = view->GetController();
    c->SetSheet(sheet.get());
    sheet->AttachController(c);
    c->SetView(view);
    Pump();
  }
  ~Sheet() {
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
};

constexpr int kPassBoxes = 1000;

void DirectBoxes(benchmark::State& state) {
  auto boxes = Boxes(kPassBoxes);
  HWND window = CreateClientWindow(kWidth, kHeight);
  CDC pair;
  pair.Attach(GetDC(window));
  pair.SetMapMode(MM_ANISOTROPIC);
  pair.SetWindowExt(455, -455);
  pair.SetViewportOrg(0, kHeight);
  pair.SetViewportExt(96, 96);
  UtlRef<CQkDCSurface> surface(new CQkDCSurface(&pair, nullptr, window));
  surface->SetOutputKind(kQkOutputExact);
  for (auto _ : state) {
    for (const auto& [rect, colour] : boxes) PaintBox(surface.get(), rect, colour);
    benchmark::DoNotOptimize(WinWindowImage(window)->constBits());
  }
  surface = UtlRef<CQkDCSurface>();
  DestroyWindow(window);
}
BENCHMARK(DirectBoxes)->Name("BM_RegionPass/baseline_direct");

void RegionPass(benchmark::State& state) {
  Sheet sheet(Boxes(kPassBoxes));
  const QkRect all{0, 0, 3033, 2275};
  for (auto _ : state) {
    QkInvalidateSheetRect(sheet.view->GetController(), 0, &all);
    Sheet::Pump();
    sheet.Finish();
  }
}
BENCHMARK(RegionPass)->Name("BM_RegionPass/pass");

// A 50-unit box dragged 5 units a step along rows of the page, then one pass.
void InvalidateTrail(benchmark::State& state) {
  Sheet sheet(Boxes(1));
  auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      int step = i * 5;
      auto x = static_cast<int16_t>(step % 2950), y = static_cast<int16_t>(50 * ((step / 2950) % 40));
      QkRect box{x, y, static_cast<int16_t>(x + 50), static_cast<int16_t>(y + 50)};
      QkInvalidateSheetRect(sheet.view->GetController(), 0, &box);
    }
    Sheet::Pump();
    sheet.Finish();
  }
  state.SetComplexityN(n);
}
BENCHMARK(InvalidateTrail)->Name("BM_InvalidateTrail")->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);

}  // namespace
