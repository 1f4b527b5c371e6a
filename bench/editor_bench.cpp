// The editor framework: an update pass over many menu items whose update
// handlers are in the active view, a look-up in the extension registry
// among few and among many handlers, and the graph-sheet template's title
// list over many closed project sheets (the Window menu's, on every pass).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <QApplication>

#include <cstdlib>
#include <string>

#include "qkframe.h"
#include "qkged.h"
#include "qkgedframes.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

int EnableItem(CQkCmdTarget*, void* value) {
  static_cast<CQkCmdUI*>(value)->Enable(true);
  return 1;
}

constexpr int kMaxItems = 10000;

// One update entry for each of ids 1 to kMaxItems, then the end.
const QKCMDMAP_ENTRY* ViewEntries() {
  static std::vector<QKCMDMAP_ENTRY> entries = [] {
    std::vector<QKCMDMAP_ENTRY> e;
    for (int id = 1; id <= kMaxItems; ++id) e.push_back({static_cast<uint16_t>(id), kCmdUpdateEntry, EnableItem});
    e.push_back({0, 0, nullptr});
    return e;
  }();
  return entries.data();
}

class BenchView : public CQkView {
 public:
  const QKCMDMAP* GetCommandMap() const override {
    static const QKCMDMAP map = {&CQkCmdTarget::commandMap, ViewEntries()};
    return &map;
  }
};

void UpdatePass(benchmark::State& state) {
  auto n = static_cast<int>(state.range(0));
  UtlRef<CQkWinApp> app(new CQkWinApp);
  CmdSetApp(app.get());
  app->SetMainWnd(new CQkMDIFrameWnd);
  UtlRef<CQkMDIChildWnd> frame(new CQkMDIChildWnd);
  UtlRef<BenchView> view(new BenchView);
  frame->SetActiveView(view.get());
  CmdMakeCurrent(frame.get());
  std::vector<std::unique_ptr<CQkCmdUI>> items;
  for (int id = 1; id <= n; ++id) {
    items.push_back(std::make_unique<CQkCmdUI>(static_cast<uint16_t>(id)));
    CmdAddCommandUI(items.back().get());
  }
  for (auto _ : state) CmdRunUpdatePass();
  state.SetComplexityN(n);
  items.clear();
  CmdSetApp(nullptr);
}
BENCHMARK(UpdatePass)->Name("BM_UpdatePass")->RangeMultiplier(10)->Range(100, kMaxItems)->Complexity(benchmark::oN);

class Handler : public CQkObject {};

void RegistryLookup(benchmark::State& state, int n) {
  UtlRef<CQkIdMap> registry(new CQkIdMap);
  for (int i = 0; i < n; ++i) registry->SetAt(static_cast<int16_t>(1 + i * 3), new Handler);
  int i = 0;
  for (auto _ : state) {
    CQkObject** entry = UtlLookupEntry(registry.get(), static_cast<int16_t>(1 + (i % n) * 3));
    benchmark::DoNotOptimize(entry);
    ++i;
  }
}
const auto* g_fewHandlers = benchmark::RegisterBenchmark("BM_RegistryLookup/baseline_10", RegistryLookup, 10);
const auto* g_manyHandlers = benchmark::RegisterBenchmark("BM_RegistryLookup/10000", RegistryLookup, 10000);

int CountTitle(int32_t, const char*, int, int32_t) { return 1; }

void EnumTitles(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "editor_bench";
  static char* argv[] = {name, nullptr};
  // The frame's toolbar reads the fonts: the application goes with the run,
  // so their caches go too.
  std::unique_ptr<QApplication> widgets;
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    widgets = std::make_unique<QApplication>(argc, argv);
  }
  auto n = static_cast<int>(state.range(0));
  UtlRef<CQkWinApp> app(new CQkWinApp);
  CmdSetApp(app.get());
  INITQKEXTENSION();
  ProjSetCurrentProject(new CQkProject);
  for (int i = 0; i <= n; ++i) {
    UtlRef<CQkGraphSheet> sheet(new CQkGraphSheet);
    ProjGetCurrentProject()->AddObject("GraphSheet", ("Sheet" + std::to_string(i)).c_str(), sheet.get());
  }
  CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate();
  docTemplate->OpenSheetByName("Sheet0", 1, 0, 0);  // one frame open, the rest closed
  for (auto _ : state) benchmark::DoNotOptimize(docTemplate->EnumTitles(CountTitle, 0, 0));
  state.SetComplexityN(n);
  QkCloseAllDocuments();
  ProjSetCurrentProject(nullptr);
  EXITQKEXTENSION();
  CmdSetApp(nullptr);
}
BENCHMARK(EnumTitles)->Name("BM_EnumTitles")->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);

}  // namespace
