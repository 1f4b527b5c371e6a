// The graph view's frame-side calls: the snap grid from the project's
// setting, the bars' room with a border, fitting the parent frame to the
// page, and the full-screen message's delay.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>

#include "../support/widget_app.h"
#include "qkgsys.h"
#include "qkproj.h"
#include "qkview.h"
#include "win/paint.h"

namespace {

constexpr int kGridSetting = 4158;

void Pump() {
  while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
  QCoreApplication::processEvents();
}

// A graph view of a graph sheet's document in its own window.
struct SheetView {
  explicit SheetView(int width = 400, int height = 300) : window(CreateClientWindow(width, height)) {
    CmdSetDocumentRoot(document.get(), sheet.get());
    view = std::make_unique<CGraphView>(window, document.get());
  }
  ~SheetView() {
    view.reset();
    DestroyWindow(window);
  }
  HWND window;
  UtlRef<CQkDocument> document{new CQkDocument};
  UtlRef<CQkGraphSheet> sheet{new CQkGraphSheet};
  std::unique_ptr<CGraphView> view;
};

// Where a point lands with the controller's snap grid.
POINT Snapped(CGraphView& view, POINT p) {
  view.GetController()->SnapPoint(&p);
  return p;
}

TEST(SnapGrid, TheStepComesFromTheGridSettingPerInch) {
  struct Case {
    const char* setting;  // null: absent
    int16_t step;
  };
  const Case cases[] = {
      {nullptr, 38}, {"12", 38}, {"24", 19}, {"4.55", 100}, {"455", 1},
      {"0", 38},     {"-3", 38}, {"abc", 38}, {"7x", 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "absent");
    ProjSetSetting(kGridSetting, c.setting);
    SheetView s;
    s.view->OnInitialUpdate();
    EXPECT_EQ(s.view->GetGridSteps().cx, 37);  // the initial update's own steps
    s.view->ApplySnapGrid();
    EXPECT_EQ(s.view->GetGridSteps().cx, c.step);
    EXPECT_EQ(s.view->GetGridSteps().cy, c.step);
  }
  ProjSetSetting(kGridSetting, nullptr);
}

TEST(SnapGrid, TheControllerSnapsOnlyWhileSnappingIsOn) {
  ProjSetSetting(kGridSetting, "24");
  SheetView s;
  s.view->OnInitialUpdate();
  // The message applies the setting; snapping is off, so points stay.
  EXPECT_EQ(SendMessage(s.window, CGraphView::SnapGridMessage(), 0, 0), 0);
  EXPECT_EQ(s.view->GetGridSteps().cx, 19);
  POINT p = Snapped(*s.view, {50, 28});
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 28);
  s.view->SetSnapToGrid(1);
  EXPECT_EQ(SendMessage(s.window, CGraphView::SnapGridMessage(), 0, 0), 0);
  p = Snapped(*s.view, {50, 28});
  EXPECT_EQ(p.x, 57);
  EXPECT_EQ(p.y, 19);
  // Off again: the controller's grid goes back to none.
  s.view->SetSnapToGrid(0);
  s.view->ApplySnapGrid();
  p = Snapped(*s.view, {50, 28});
  EXPECT_EQ(p.x, 50);
  ProjSetSetting(kGridSetting, nullptr);
}

TEST(PageViewBars, ABorderTakesTheFrameFromEachBar) {
  SheetView s(200, 100);
  std::unique_ptr<QAbstractScrollArea> area(WinCreateWindowView(s.window, nullptr));
  area->show();
  s.view->OnInitialUpdate();
  s.view->SetZoom(1.0f);  // both bars: the client is 184 x 84 now
  Pump();
  RECT shown{0, 0, 0, 0};
  GetClientRect(s.window, &shown);
  ASSERT_EQ(shown.right, 184);
  ASSERT_EQ(shown.bottom, 84);
  struct Case {
    LONG style;
    int bar, clientX, clientY;
  };
  for (Case c : {Case{0, 16, 200, 100}, Case{WS_BORDER, 12, 196, 96}}) {
    SCOPED_TRACE(c.style);
    SetWindowLong(s.window, GWL_STYLE, c.style);
    SIZE client{0, 0}, bars{0, 0};
    EXPECT_TRUE(s.view->GetClientSizeWithoutBars(&client, &bars));
    EXPECT_EQ(bars.cx, c.bar);
    EXPECT_EQ(bars.cy, c.bar);
    EXPECT_EQ(client.cx, c.clientX);
    EXPECT_EQ(client.cy, c.clientY);
  }
  EXPECT_EQ(GetWindowLong(s.window, GWL_STYLE), WS_BORDER);
  EXPECT_EQ(GetWindowLong(s.window, 0), 0);
}

// A frame whose only child is the view's widget, edge to edge.
struct Framed {
  Framed(SheetView& s, int width, int height) {
    frame = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    area = WinCreateWindowView(s.window, frame.get());
    layout->addWidget(area);
    frame->resize(width, height);
    frame->show();
    Pump();
  }
  std::unique_ptr<QWidget> frame;
  QAbstractScrollArea* area;
};

TEST(FitParentFrame, TheFrameTakesTheTotalDeviceSizeAndShrinkingOnlyNeverGrows) {
  SheetView s;
  Framed f(s, 400, 300);
  s.view->OnInitialUpdate();
  s.view->SetZoom(0.5f);  // the 11 x 8.5 in page: 528 x 408 pixels, and a tenth round it
  Pump();
  RECT client{0, 0, 0, 0};
  GetClientRect(s.window, &client);
  const int totalX = s.view->GetMapping().TotalDevice(0), totalY = s.view->GetMapping().TotalDevice(1);
  ASSERT_EQ(totalX, 528 + 2 * 52);
  ASSERT_GT(totalX, client.right);
  // Shrinking only, a page larger than the client leaves the frame.
  s.view->FitParentFrame(1);
  Pump();
  EXPECT_EQ(f.frame->width(), 400);
  EXPECT_EQ(f.frame->height(), 300);
  const QPoint place = f.frame->pos();
  s.view->FitParentFrame(0);
  Pump();
  EXPECT_EQ(f.frame->width(), 400 + totalX - client.right);
  EXPECT_EQ(f.frame->height(), 300 + totalY - client.bottom);
  EXPECT_EQ(f.frame->pos(), place);
  // Without a widget there is no frame to fit.
  SheetView bare;
  bare.view->OnInitialUpdate();
  bare.view->FitParentFrame(0);
}

TEST(FullScreenMessage, TheDelayIsKeptWithinItsLimitsAndTheMessageGoesOn) {
  SheetView s;
  s.view->OnInitialUpdate();
  struct Case {
    long delay;
    int32_t kept;
  };
  for (Case c : {Case{3000, 3000}, Case{-5, 0}, Case{120000, 99000}, Case{0, 0}}) {
    SCOPED_TRACE(c.delay);
    EXPECT_EQ(SendMessage(s.window, CGraphView::FullScreenViewMessage(), 0, c.delay), 0);
    EXPECT_EQ(s.view->GetController()->fullScreenDelay, c.kept);
    QkFreeFullScreen();
  }
  EXPECT_EQ(QkShowFullScreen(500, nullptr), 0);
}

}  // namespace
