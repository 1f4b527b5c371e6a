// How the selection scales: selecting and deleting every box of a sheet,
// and a click that reaches the lowest of a stack of boxes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qktools.h"
#include "qktrackers.h"
#include "qkview.h"

namespace {

// Drives a sheet controller through selection, deletion and clicks on boxes that paint nothing, so
// that drawing a box adds no cost of its own. A Box creates its BoxDrawer, which answers bounds
// and hit tests from the box's rectangle and creates the tracker with the handle. The Sheet
// fixture ties window, view, controller and sheet together, then runs the deferred calls to the
// end, so that setup does not leak into the timings. Each benchmark pumps those calls again,
// inside or outside the timed part depending on what it measures.
class Box : public CQkGraphObject {
 public:
  explicit Box(QkRect rect) : rect(rect) {}
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override;
  QkRect rect;
};

// One handle at the box's lower-left corner.
class CornerTracker : public CQkDragTracker {
 public:
  CornerTracker(CQkCmdItem* item, QkRect rect) : CQkDragTracker(item), at_{rect.x0, rect.y0} {}
  // Returns the address of a member, valid as long as the tracker, whichever handle is asked for.
  POINT* GetHandlePoint(int16_t) override { return &at_; }

 private:
  POINT at_;
};

class BoxDrawer : public CQkDrawer {
 public:
  BoxDrawer(Box* box, CQkSheetController* host) : CQkDrawer(box, host), box_(box) {}
  int GetBounds(QkRect* bounds) override {
    *bounds = box_->rect;
    return 1;
  }
  int Paint(CQkDrawingSurface*) override { return 1; }
  CQkCmdItem* HitTest(const POINT* point) override { return GsysPointInRect(box_->rect, *point) ? this : nullptr; }
  CQkCmdItem* CreateTracker() override { return new CornerTracker(this, box_->rect); }

 private:
  Box* box_;
};

CQkCmdItem* Box::CreateDrawer(CQkSheetController* host) { return new BoxDrawer(this, host); }

// A view over a sheet of n boxes; with stacked, the first (lowest) box
// alone covers (10, 10) and every other one lies on top of the others
// elsewhere.
struct Sheet {
  Sheet(int n, bool stacked) : window(CreateClientWindow(320, 240)), view(new CGraphView(window, nullptr)) {
    for (int i = 0; i < n; ++i) {
      QkRect rect{0, 0, 100, 100};
      if (stacked && i > 0) rect = {1000, 1000, 1100, 1100};
      if (!stacked) {
        // The steps spread the boxes over the page: box 100 starts at (790, 1680). The pair of
        // remainders first repeats after 656370 boxes, so no two coincide at the sizes used here.
        auto x = static_cast<int16_t>((i * 97) % 2970), y = static_cast<int16_t>((i * 61) % 2210);
        rect = {x, y, static_cast<int16_t>(x + 60), static_cast<int16_t>(y + 60)};
      }
      UtlRef<Box> box(new Box(rect));
      box->SetObjectName("Box" + std::to_string(i + 1));  // named: no search for a free name
      sheet->AddObject(box.get());
    }
    CQkGraphSheetController* c = Controller();
    // Boxes are already on the sheet when the controller is attached, and the tool is chosen once
    // the view is in place.
    c->SetSheet(sheet.get());
    sheet->AttachController(c);
    c->SetView(view);
    c->SetHandlesShown(1);
    c->SelectTool(kQkPointerTool);
    Pump();
  }
  ~Sheet() {
    // The controller is reached through the view, so it is detached from the sheet and loses its
    // view pointer before the view is deleted; the window goes after the view.
    sheet->DetachController(Controller());
    Controller()->SetView(nullptr);
    delete view;
    DestroyWindow(window);
  }
  CQkGraphSheetController* Controller() const { return view->GetController(); }
  static void Pump() {
    while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
  }
  HWND window;
  CGraphView* view;
  UtlRef<CQkGraphSheet> sheet{new CQkGraphSheet};
};

void SelectAll(benchmark::State& state) {
  auto n = static_cast<int>(state.range(0));
  Sheet sheet(n, false);
  for (auto _ : state) {
    sheet.Controller()->SelectAll();
    // Clearing the selection and the deferred work are left out of the time, and each pass starts
    // with nothing selected.
    state.PauseTiming();
    sheet.Controller()->ClearSelection();
    Sheet::Pump();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
// With no curve named, the library picks the best fitting one.
BENCHMARK(SelectAll)->Name("BM_SelectAll")->RangeMultiplier(2)->Range(1024, 16384)->Complexity();

void DeleteSelection(benchmark::State& state) {
  auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Deleting uses up the boxes, so each pass needs a new sheet. Only the DeleteSelection call is
    // timed; building, selecting, pumping and teardown are not.
    state.PauseTiming();
    auto* sheet = new Sheet(n, false);
    sheet->Controller()->SelectAll();
    state.ResumeTiming();
    sheet->Controller()->DeleteSelection();
    state.PauseTiming();
    benchmark::DoNotOptimize(sheet->sheet->GetObjectCount());
    Sheet::Pump();
    delete sheet;
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(DeleteSelection)->Name("BM_DeleteSelection")->RangeMultiplier(2)->Range(1024, 16384)->Complexity();

void ButtonDownHit(benchmark::State& state) {
  auto n = static_cast<int>(state.range(0));
  Sheet sheet(n, true);
  // Lies inside the first box, 0 to 100, and outside the others at 1000 to 1100.
  POINT at{10, 10};
  for (auto _ : state) {
    // OnButtonDown takes a pointer, so each pass gives it a fresh copy and the click point stays
    // the same.
    POINT p = at;
    sheet.Controller()->OnButtonDown(0, &p);
    sheet.Controller()->OnButtonUp(0, at);
    // Work the click defers is run here and counts towards its time.
    Sheet::Pump();
  }
  benchmark::DoNotOptimize(sheet.Controller()->GetSelectionCount());
  state.SetComplexityN(n);
}
BENCHMARK(ButtonDownHit)->Name("BM_ButtonDownHit")->RangeMultiplier(2)->Range(1024, 16384)->Complexity(benchmark::oN);

}  // namespace
