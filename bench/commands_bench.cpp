// The view's commands over many objects: arranging N selected graphs, and
// carrying one dialog's edit over to N selected boxes. Both should grow
// linearly: the selected test is a set look-up.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <vector>

#include "qkframe.h"
#include "qkgsys.h"
#include "qkview.h"

namespace {

// The dialogs read fonts: the application goes with each run, so that
// their caches go too.
std::unique_ptr<QApplication> App() {
  static int argc = 1;
  static char name[] = "commands_bench";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return nullptr;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return std::make_unique<QApplication>(argc, argv);
}

class BoundsDrawer : public CQkDrawer {
 public:
  using CQkDrawer::CQkDrawer;
  int GetBounds(QkRect* bounds) override {
    if (bounds) *bounds = {0, 0, 455, 455};
    return 1;
  }
};

class Graph : public CQkGraphBase {
 public:
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override { return new BoundsDrawer(this, host); }
};

// A view over a sheet of n objects of the kind, all selected.
struct SelectedSheet {
  explicit SelectedSheet(int n, bool graphs) : window(CreateClientWindow(200, 200)) {
    CmdSetDocumentRoot(document.get(), sheet.get());
    view = new CGraphView(window, document.get());
    view->OnInitialUpdate();
    int32_t box = CmdGetTypeId("Box");
    for (int i = 0; i < n; ++i) {
      CQkGraphObject* object =
          graphs ? new Graph : dynamic_cast<CQkGraphObject*>(CmdGetTypeDefinition(box)->GetFactory()());
      UtlRef<CQkGraphObject> hold(object);
      sheet->AddObject(object);
      view->GetController()->Select(view->GetController()->GetDrawer(object));
    }
  }
  ~SelectedSheet() {
    view->GetController()->ClearSelection();
    delete view;
    CmdSetDocumentRoot(document.get(), nullptr);
    DestroyWindow(window);
  }
  HWND window;
  UtlRef<CQkDocument> document{new CQkDocument};
  UtlRef<CQkGraphSheet> sheet{new CQkGraphSheet};
  CGraphView* view = nullptr;
};

void ArrangeGraphs(benchmark::State& state) {
  std::unique_ptr<QApplication> app = App();
  SelectedSheet s(static_cast<int>(state.range(0)), true);
  for (auto _ : state) s.view->ArrangeGraphs(3);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ArrangeGraphs)->Name("BM_ArrangeGraphs")->RangeMultiplier(10)->Range(10, 2000)->Complexity(benchmark::oN);

// The dialog's user gives the boxes another fill colour each time.
int FillColour(QkModalRun* run) {
  static int turn = 0;
  QkFillPropertiesField(run->dialog, 1142, ++turn % 2 ? "Red" : "Blue");
  return 1;
}

void MultiEdit(benchmark::State& state) {
  std::unique_ptr<QApplication> app = App();
  GsysRegisterAnnotationTypes();
  QkInstallEditorDialogs();
  QkModalDriver previous = QkSetModalDriver(FillColour);
  {
    SelectedSheet s(static_cast<int>(state.range(0)), false);
    for (auto _ : state) s.view->OnEditSelectedObject();
    state.SetComplexityN(state.range(0));
  }
  QkSetModalDriver(previous);
  GsysUnregisterAnnotationTypes();
}
BENCHMARK(MultiEdit)->Name("BM_MultiEdit")->RangeMultiplier(10)->Range(10, 2000)->Complexity(benchmark::oN);

}  // namespace
