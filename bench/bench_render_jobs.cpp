// How a render job scales: N boxes of a sheet drawn through their drawers
// into a metafile by RenderToSurface. The baseline paints 1024 boxes
// straight onto a metafile surface.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_boxes.h"
#include "qksheet.h"
#include "qkview.h"

namespace {

using bench_boxes::Box;
using bench_boxes::PaintBox;

QkRect BoxRect(int i) {
  auto x = static_cast<int16_t>((i * 97) % 3800), y = static_cast<int16_t>((i * 61) % 4940);
  return {x, y, static_cast<int16_t>(x + 60), static_cast<int16_t>(y + 60)};
}

// A metafile DC and a surface on it, closed and dropped afterwards.
struct MetafileTarget {
  MetafileTarget() {
    dc.Attach(CreateMetaFile(nullptr));
    surface = UtlRef<CQkDCSurface>(new CQkDCSurface(&dc, nullptr, HWND{}));
    surface->SetSurfaceFlags(1);
  }
  ~MetafileTarget() {
    surface->ReleaseDC();
    surface = UtlRef<CQkDCSurface>();
    HDC handle = dc.m_hDC;
    dc.Detach();
    DeleteMetaFile(CloseMetaFile(handle));
  }
  CDC dc;
  UtlRef<CQkDCSurface> surface;
};

void DirectBoxes(benchmark::State& state) {
  for (auto _ : state) {
    MetafileTarget target;
    for (int i = 0; i < 1024; ++i) PaintBox(target.surface.get(), BoxRect(i), static_cast<int16_t>(i % 16));
  }
}
BENCHMARK(DirectBoxes)->Name("BM_RenderJob/baseline_direct_1024");

void RenderJob(benchmark::State& state) {
  auto n = static_cast<int>(state.range(0));
  HWND window = CreateClientWindow(640, 480);
  auto* view = new CGraphView(window, nullptr);
  UtlRef<CQkGraphSheet> sheet(new CQkGraphSheet);
  for (int i = 0; i < n; ++i) {
    UtlRef<Box> box(new Box(BoxRect(i), static_cast<int16_t>(i % 16)));
    box->SetObjectName("b" + std::to_string(i));  // named: no search for a free name
    sheet->AddObject(box.get());
  }
  // Never ready for the window: the redraw loop leaves the window alone, so
  // only the jobs are measured.
  sheet->SetReadyToDraw(0);
  CQkGraphSheetController* controller = view->GetController();
  controller->SetSheet(sheet.get());
  sheet->AttachController(controller);
  controller->SetView(view);
  while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
  for (auto _ : state) {
    MetafileTarget target;
    controller->RenderToSurface(target.surface.get());
  }
  state.SetComplexityN(n);
  sheet->DetachController(controller);
  controller->SetView(nullptr);
  delete view;
  DestroyWindow(window);
}
// The tests' brief run (QUVA_RENDER_BENCH_BRIEF) stops at 4096 boxes:
// attaching a sheet queues every object, which is slow under the sanitizers.
const int kLargest = std::getenv("QUVA_RENDER_BENCH_BRIEF") ? 4096 : 65536;
BENCHMARK(RenderJob)->Name("BM_RenderJob")->RangeMultiplier(4)->Range(1024, kLargest)->Complexity(benchmark::oN);

}  // namespace
