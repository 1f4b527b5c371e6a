// The graph view's repaints on a 1600x1200 client with 1000 boxes: a small
// expose against the whole client, the widget's blit of a small dirty area
// against the whole window, and one-line scrolls against a full repaint.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "bench_boxes.h"
#include "qkgsys.h"
#include "qkview.h"
#include "win/paint.h"

namespace {

constexpr int kWidth = 1600, kHeight = 1200, kBoxes = 1000;

using bench_boxes::Box;

void Pump() {
  while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
}

QApplication* App() {
  static int argc = 1;
  static char name[] = "view_bench";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = new QApplication(argc, argv);  // lives to the end: Qt tears down before statics
    (void)app;
  }
  return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// The sheet's page (11 by 8.5 in) shown at the zoom, its boxes spread over
// it, drawn once.
struct View {
  explicit View(float zoom) : window(CreateClientWindow(kWidth, kHeight)) {
    App();
    CmdSetDocumentRoot(document.get(), sheet.get());
    for (int i = 0; i < kBoxes; ++i) {
      auto x = static_cast<int16_t>((i * 97) % 4900), y = static_cast<int16_t>((i * 61) % 3800);
      UtlRef<Box> box(new Box({x, y, static_cast<int16_t>(x + 60), static_cast<int16_t>(y + 60)},
                              static_cast<int16_t>(i % 16)));
      sheet->AddObject(box.get());
    }
    view = std::make_unique<CGraphView>(window, document.get());
    area.reset(WinCreateWindowView(window, nullptr));
    area->resize(kWidth, kHeight);
    area->show();
    QCoreApplication::processEvents();
    view->OnInitialUpdate();
    view->SetZoom(zoom);
    Pump();
  }
  ~View() {
    area.reset();
    view.reset();
    DestroyWindow(window);
  }
  void Expose(const RECT* rect) {
    InvalidateRect(window, rect, TRUE);
    Pump();
    benchmark::DoNotOptimize(WinWindowImage(window)->constBits());
  }
  HWND window;
  UtlRef<CQkDocument> document{new CQkDocument};
  UtlRef<CQkGraphSheet> sheet{new CQkGraphSheet};
  std::unique_ptr<CGraphView> view;
  std::unique_ptr<QAbstractScrollArea> area;
};

const RECT kSmall{792, 592, 808, 608};

void ExposeClient(benchmark::State& state) {
  View v(1);
  for (auto _ : state) v.Expose(nullptr);
}
BENCHMARK(ExposeClient)->Name("BM_ExposeSmall/baseline_client");

void ExposeSmall(benchmark::State& state) {
  View v(1);
  for (auto _ : state) v.Expose(&kSmall);
}
BENCHMARK(ExposeSmall)->Name("BM_ExposeSmall/16x16");

void BlitClient(benchmark::State& state) {
  View v(1);
  for (auto _ : state) v.area->viewport()->repaint(0, 0, kWidth, kHeight);
}
BENCHMARK(BlitClient)->Name("BM_BlitDirty/baseline_client");

void BlitSmall(benchmark::State& state) {
  View v(1);
  for (auto _ : state) v.area->viewport()->repaint(792, 592, 16, 16);
}
BENCHMARK(BlitSmall)->Name("BM_BlitDirty/16x16");

void ScrollRepaint(benchmark::State& state) {
  View v(2);
  for (auto _ : state) v.Expose(nullptr);
}
BENCHMARK(ScrollRepaint)->Name("BM_ScrollLine/baseline_repaint");

// One line down and back up per two iterations: each draws only its strip.
void ScrollLine(benchmark::State& state) {
  View v(2);
  bool down = true;
  for (auto _ : state) {
    SendMessage(v.window, WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
    Pump();
    down = !down;
    benchmark::DoNotOptimize(WinWindowImage(v.window)->constBits());
  }
}
BENCHMARK(ScrollLine)->Name("BM_ScrollLine/line");

// Line steps to one end and back: now and then the image's view reaches the
// edge of its store and the pixels move, which the step above never meets.
void ScrollRun(benchmark::State& state) {
  View v(2);
  int minimum = 0, maximum = 0;
  GetScrollRange(v.window, SB_VERT, &minimum, &maximum);
  bool down = true;
  for (auto _ : state) {
    int at = GetScrollPos(v.window, SB_VERT);
    if (at >= maximum) down = false;
    if (at <= minimum) down = true;
    SendMessage(v.window, WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
    Pump();
    benchmark::DoNotOptimize(WinWindowImage(v.window)->constBits());
  }
}
BENCHMARK(ScrollRun)->Name("BM_ScrollLine/run");

}  // namespace
