// How the sheet's render jobs and pastes scale. A render job draws N boxes
// of a sheet through their drawers into a metafile (RenderToSurface); its
// baseline paints 1024 boxes straight onto a metafile surface. A paste reads
// back a clipboard storage of N objects (at most 65535 fit), every length
// checked and every record loaded; its baseline reads the streams of 1024
// objects alone.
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

namespace {

class Item : public CQkCmdObject {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  uint32_t GetClipboardTag() override { return 1; }
  static const CRuntimeClass runtimeClass;
};
const CRuntimeClass Item::runtimeClass = {"BenchClipItem", sizeof(Item), 0,
                                          [] { return static_cast<void*>(static_cast<CQkCmdObject*>(new Item)); }};

std::vector<BYTE> Storage(int n) {
  CmdRegisterObjectClass(&Item::runtimeClass);
  std::vector<UtlRef<Item>> items;
  std::vector<CQkCmdObject*> objects;
  for (int i = 0; i < n; ++i) {
    items.emplace_back(new Item);
    objects.push_back(items.back().get());
  }
  return QkStoreClipObjects(objects, nullptr);
}

void PasteParse(benchmark::State& state) {
  auto n = static_cast<int>(state.range(0));
  std::vector<BYTE> storage = Storage(n);
  for (auto _ : state) {
    std::vector<QkClipObject> objects;
    if (!QkReadClipObjects(storage.data(), storage.size(), &objects)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(objects.data());
  }
  state.SetComplexityN(n);
}
BENCHMARK(PasteParse)->Name("BM_PasteParse")->RangeMultiplier(4)->Range(1024, 65535)->Complexity(benchmark::oN);

void StreamsOnly(benchmark::State& state) {
  std::vector<BYTE> storage = Storage(1024);
  for (auto _ : state) {
    std::vector<QkClipStream> streams;
    if (!QkReadClipStorage(storage.data(), storage.size(), &streams)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(streams.data());
  }
}
BENCHMARK(StreamsOnly)->Name("BM_PasteParse/baseline_streams_1024");

}  // namespace
