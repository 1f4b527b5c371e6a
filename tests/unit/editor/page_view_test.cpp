// The page view and the graph view: the printable rectangle, paints and
// erases, the page read from the sheet, private messages and commands, and
// Qt's input and bars turned into the window's messages.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/screenshot.h"
#include "../support/widget_app.h"
#include "qkgsys.h"
#include "qkview.h"
#include "win/paint.h"

namespace {

// A deferred call may queue another one, so this loops until none is pending rather than pumping
// once.
void Pump() {
  while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
}

// Logs what the printable rectangle draws.
class TraceSurface : public CQkDrawingSurface {
 public:
  // The set calls arrive by pointer and the value is read at once, so the log keeps the number as
  // it was at the call. The pointer must not be null.
  int SetLineColor(const QkColorIndex* v) override { return Say("SetLineColor", *v); }
  int SetFillColor(const QkColorIndex* v) override { return Say("SetFillColor", *v); }
  int SetFillPattern(const int16_t* v) override { return Say("SetFillPattern", *v); }
  void DrawRectangle(const QkRect* r) override {
    log.push_back("DrawRectangle " + std::to_string(r->x0) + " " + std::to_string(r->y0) + " " +
                  std::to_string(r->x1) + " " + std::to_string(r->y1));
  }
  std::vector<std::string> log;

 private:
  int Say(const char* call, int value) {
    log.push_back(std::string(call) + " " + std::to_string(value));
    return 0;
  }
};

// A graph sheet that can refuse one attribute.
class PickySheet : public CQkGraphSheet {
 public:
  // The refused attribute answers 0 without reaching the base class, so its record stays unfilled.
  // A null record and any other id go on to the real sheet.
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override {
    if (record && record->GetAttributeId() == refused) return 0;
    return CQkGraphSheet::ExchangeAttribute(record, context, get);
  }
  uint16_t refused = 0;
};

// A graph view over a document of a graph sheet, in its own window.
struct SheetView {
  // Members are initialised in declaration order, so the window, document and sheet exist before
  // this body runs. The sheet becomes the document's root before the view is made over that
  // document.
  SheetView() : window(CreateClientWindow(400, 300)) {
    CmdSetDocumentRoot(document.get(), sheet.get());
    view = new CGraphView(window, document.get());
  }
  // The view goes first, while its window still exists. The references to the document and sheet
  // are released after this body, so both outlive the view.
  ~SheetView() {
    delete view;
    DestroyWindow(window);
  }
  HWND window;
  UtlRef<CQkDocument> document{new CQkDocument};
  UtlRef<PickySheet> sheet{new PickySheet};
  CGraphView* view;
};

TEST(PageView, ThePrintableRectangleIsWrittenAndDrawnFilled) {
  // The inner block ends the view's life before DestroyWindow takes its window away.
  HWND window = CreateClientWindow(100, 100);
  {
    CGraphView view(window, nullptr);
    // At 455 units per inch the left margin is 0.75 * 455 = 341.25 and the right edge (8.5 - 0.25)
    // * 455 = 3753.75. The bottom margin is 0.5 * 455 = 227.5 and the top edge (11 - 1) * 455 =
    // 4550. The negative height does not swap bottom and top in the result.
    view.SetPageSize(8.5f, -11.0f, 1.0f, 0.5f, 0.75f, 0.25f, 455.0f, 1.0f, 0);
    view.SetPageFillIndex(12);
    UtlRef<TraceSurface> surface(new TraceSurface);
    int16_t left = 0, bottom = 0, right = 0, top = 0;
    EXPECT_EQ(view.GetPageExtent(surface.get(), &left, &bottom, &right, &top), 1);
    EXPECT_EQ(std::vector<int>({left, bottom, right, top}), std::vector<int>({341, 227, 3754, 4550}));
    // Comparing the whole log also pins the order: a rectangle is drawn with the colours and
    // pattern set before it, so the three settings must come first.
    EXPECT_EQ(surface->log, (std::vector<std::string>{"SetFillColor 12", "SetFillPattern 0", "SetLineColor -1",
                                                      "DrawRectangle 341 227 3754 4550"}));
  }
  DestroyWindow(window);
}

TEST(PageView, AnEraseOnAPrinterAnswersOneAndPaintsNothing) {
  SheetView s;
  s.view->OnInitialUpdate();
  HDC printer = CreatePrinterPageDC(200, 200, 96);
  EXPECT_EQ(SendMessage(s.window, WM_ERASEBKGND, printer, 0), 1);
  QImage* page = WinDeviceImage(printer);
  // The mask drops the alpha byte, so only the colour counts. The pixel is read while the printer
  // DC still exists.
  EXPECT_EQ(page->pixel(100, 100) & 0xFFFFFF, 0xFFFFFFu);
  DeleteDC(printer);
  // On the window the desktop shows around the fitted page.
  HDC dc = GetDC(s.window);
  EXPECT_NE(SendMessage(s.window, WM_ERASEBKGND, dc, 0), 0);
  ReleaseDC(s.window, dc);
  // An 11 by 8.5 page fitted into 300 pixels of height is about 388 wide, which leaves a strip
  // beside it in the 400 pixel window. The pixel at x = 2 is expected in that strip.
  EXPECT_EQ(WinWindowImage(s.window)->pixel(2, 150) & 0xFFFFFF, 0x008080u);
}

TEST(GraphView, ThePageComesFromTheSheetAndAnUnreadableAttributeLeavesIt) {
  SheetView s;
  s.view->OnInitialUpdate();
  EXPECT_EQ(s.view->GetMapping().Mode(), QkPageMapping::kModeFit);
  EXPECT_FLOAT_EQ(s.view->GetMapping().Page().unitsPerInch, 455.0f);
  EXPECT_LT(s.view->GetMapping().Page().height, 0.0f);  // y grows upwards
  // An explicit zoom takes the mapping out of fit mode, and the view keeps the value as its zoom
  // setting as well as in the page.
  s.view->SetZoom(2.0f);
  EXPECT_EQ(s.view->GetMapping().Mode(), QkPageMapping::kModePage);
  EXPECT_FLOAT_EQ(s.view->GetZoomSetting(), 2.0f);
  // Another hint object leaves the zoom; the document's applies it again.
  s.view->SetPageSize(1, 1, 0, 0, 0, 0, 455, 0, 0);
  // The page size just set, with a zoom of 0, put the mapping back to fit while the zoom setting
  // stayed 2. That makes it visible which hint causes the setting to be applied again.
  UtlRef<CQkObject> other(new CQkObject);
  s.view->OnUpdate(nullptr, 0, other.get());
  EXPECT_EQ(s.view->GetMapping().Mode(), QkPageMapping::kModeFit);
  s.view->OnUpdate(nullptr, 0, s.document.get());
  EXPECT_EQ(s.view->GetMapping().Mode(), QkPageMapping::kModePage);
  // The sheet's own page is automatic: the default page size, 11 by 8.5 in.
  EXPECT_FLOAT_EQ(s.view->GetMapping().Page().width, 11.0f);
  EXPECT_FLOAT_EQ(s.view->GetMapping().Page().height, -8.5f);
  // With one margin refused, the page can't be read completely, so SetZoom must change nothing.
  // Both the mapping and the setting keep 2 instead of taking 0.5, and so can't drift apart.
  s.sheet->refused = kQkAttrMarginLeft;
  s.view->SetZoom(0.5f);
  EXPECT_FLOAT_EQ(s.view->GetMapping().Page().zoom, 2.0f);
  EXPECT_FLOAT_EQ(s.view->GetZoomSetting(), 2.0f);
}

TEST(GraphView, APaintWithoutUpdateRectangleStillValidates) {
  SheetView s;
  s.view->OnInitialUpdate();
  Pump();
  // Validating straight after invalidating leaves the update region empty. The paint message is
  // then sent directly, because an empty region would not produce one by itself.
  RECT part{10, 10, 20, 20};
  InvalidateRect(s.window, &part, FALSE);
  ValidateRect(s.window, nullptr);
  SendMessage(s.window, WM_PAINT, 0, 0);
  RECT box{};
  EXPECT_EQ(s.view->GetController()->GetRegionBox(1, &box), 0);  // nothing was added
  // This time the rectangle stays invalid, so the paint has something to add. It must also
  // validate the window, or the same area would be asked for again.
  InvalidateRect(s.window, &part, FALSE);
  SendMessage(s.window, WM_PAINT, 0, 0);
  EXPECT_EQ(GetUpdateRect(s.window, nullptr, FALSE), 0);
  ASSERT_EQ(s.view->GetController()->GetRegionBox(1, &box), 1);
  // The box may be larger than the invalid part, so the test asks only that it covers 10 to 20
  // horizontally.
  EXPECT_LE(box.left, 10);
  EXPECT_GE(box.right, 20);
}

TEST(GraphView, PrivateMessagesAndTheProxyAfterClose) {
  SheetView s;
  s.view->OnInitialUpdate();
  ASSERT_NE(s.view->GetItemProxy(), nullptr);
  EXPECT_EQ(SendMessage(s.window, CGraphView::SnapGridMessage(), 5, 6), 0);
  EXPECT_EQ(SendMessage(s.window, CGraphView::RenderDelayMessage(), 0, 0), 0);
  // The close detaches the view from its controller and drops the item proxy, but the view object
  // itself lives until SheetView deletes it. That is why it can still be asked here.
  EXPECT_EQ(SendMessage(s.window, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(s.view->GetItemProxy(), nullptr);
  EXPECT_EQ(s.view->GetController()->GetView(), nullptr);
  EXPECT_EQ(SendMessage(s.window, WM_COMMAND, 57634, 0), 0);  // nothing routes it
}

// ---------------------------------------------------------------- the widget

class Logged : public CWinWindow {
 public:
  // Paints and erases are left out because their number depends on when Qt repaints. Everything
  // else is recorded and answered 0 without default handling, so no message has a further effect
  // here.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT || message == WM_ERASEBKGND) return 0;
    seen.push_back(std::to_string(message) + ":" + std::to_string(wParam) + ":" + std::to_string(lParam));
    return 0;
  }
  std::vector<std::string> seen;
};

// Builds the same text as Logged::WindowProc; the two formats must change together or no
// comparison matches.
std::string M(UINT message, WPARAM w, LPARAM l) {
  return std::to_string(message) + ":" + std::to_string(w) + ":" + std::to_string(l);
}

TEST(WindowView, MouseAndKeysBecomeMessagesInWindowsOrder) {
  Logged window;
  ASSERT_EQ(window.Create(200, 100), 1);
  std::unique_ptr<QAbstractScrollArea> area(WinCreateWindowView(window.GetSafeHwnd(), nullptr));
  area->show();
  QWidget* viewport = area->viewport();
  // Creating and showing the window may already have sent messages, so the log starts afresh here.
  window.seen.clear();
  // The position packs x into the low word and y into the high word: 40 * 65536 + 30 = 2621470.
  const LPARAM at = MAKELONG(30, 40);
  // The buttons argument is the state after the event, so a release passes NoButton and its
  // message carries no button flag. sendEvent delivers at once, so the log follows the order of
  // these calls.
  auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(30, 40), viewport->mapToGlobal(QPointF(30, 40)), button, buttons, mods);
    QApplication::sendEvent(viewport, &e);
  };
  send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::ShiftModifier | Qt::ControlModifier);
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // Qt sends a double click in place of the second press, so the window sees down, up, double
  // click, up.
  send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(area.get(), &key);
  // The low word is the hit test and the high word the mouse message that caused the cursor
  // request. In this sequence only the move asks for a cursor, ahead of its own message.
  const LPARAM cursor = MAKELONG(HTCLIENT, WM_MOUSEMOVE);
  EXPECT_EQ(window.seen, (std::vector<std::string>{
                             M(WM_SETCURSOR, window.GetSafeHwnd(), cursor), M(WM_MOUSEMOVE, MK_SHIFT | MK_CONTROL, at),
                             M(WM_LBUTTONDOWN, MK_LBUTTON, at), M(WM_LBUTTONUP, 0, at),
                             M(WM_LBUTTONDBLCLK, MK_LBUTTON, at), M(WM_LBUTTONUP, 0, at),
                             M(WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, at), M(WM_KEYDOWN, 'A', 1), M(WM_CHAR, 'a', 1)}));
}

TEST(WindowView, BarsTakeSixteenPixelsAndTheirActionsBecomeScrollMessages) {
  Logged window;
  ASSERT_EQ(window.Create(200, 100), 1);
  HWND hwnd = window.GetSafeHwnd();
  std::unique_ptr<QAbstractScrollArea> area(WinCreateWindowView(hwnd, nullptr));
  area->show();
  SetScrollRange(hwnd, SB_VERT, 0, 500, FALSE);
  ShowScrollBar(hwnd, SB_VERT, TRUE);
  RECT client{};
  GetClientRect(hwnd, &client);
  // The vertical bar takes 16 of the 200 pixels, leaving 184. No horizontal bar is shown, so the
  // height stays 100.
  EXPECT_EQ(client.right, 184);
  EXPECT_EQ(client.bottom, 100);
  window.seen.clear();
  // Logged swallows the scroll message, so nothing calls SetScrollPos and the bar must stay at 0.
  area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(window.seen, (std::vector<std::string>{M(WM_VSCROLL, SB_PAGEDOWN, 0)}));
  EXPECT_EQ(area->verticalScrollBar()->value(), 0);  // only the window's procedure moves it
  SetScrollPos(hwnd, SB_VERT, 120, TRUE);
  EXPECT_EQ(area->verticalScrollBar()->value(), 120);
}

// What the widget shows: its window's backing store, as the screen gets it.
QImage Shown(QWidget* top) {
  // Pending paint events run first, so the grab holds their result. The fixed format makes two
  // grabs comparable pixel by pixel.
  QCoreApplication::processEvents();
  return QGuiApplication::primaryScreen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(WindowView, AScrolledWidgetShowsWhatAWholeRepaintShows) {
  SheetView s;
  std::unique_ptr<QAbstractScrollArea> area(WinCreateWindowView(s.window, nullptr));
  area->resize(400, 300);
  area->show();
  s.view->OnInitialUpdate();
  s.view->SetZoom(1.0f);  // both bars
  Pump();
  // Without both bars some of the steps below would have nothing to move.
  ASSERT_TRUE(WinIsScrollBarShown(s.window, SB_HORZ) && WinIsScrollBarShown(s.window, SB_VERT));
  QImage shown = Shown(area.get());
  // The horizontal steps use the vertical names because the codes have the same values,
  // SB_LINEDOWN being SB_LINERIGHT. The order makes each step end at a position other than the one
  // before it.
  const struct {
    UINT message;
    int code;
  } steps[] = {{WM_VSCROLL, SB_LINEDOWN}, {WM_VSCROLL, SB_PAGEDOWN}, {WM_VSCROLL, SB_LINEDOWN},
               {WM_VSCROLL, SB_BOTTOM},   {WM_VSCROLL, SB_LINEUP},   {WM_VSCROLL, SB_PAGEUP},
               {WM_HSCROLL, SB_LINEDOWN}, {WM_HSCROLL, SB_PAGEDOWN}, {WM_HSCROLL, SB_BOTTOM},
               {WM_HSCROLL, SB_LINEUP},   {WM_HSCROLL, SB_PAGEUP},   {WM_HSCROLL, SB_TOP},
               {WM_VSCROLL, SB_TOP}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.message) + " " + std::to_string(step.code));
    for (int twice = 0; twice < 2; ++twice) {  // the second moves from a partly repainted widget
      SendMessage(s.window, step.message, step.code, 0);
      Pump();
    }
    QImage scrolled = Shown(area.get());
    EXPECT_NE(scrolled, shown);  // the page and the slider moved
    // Invalidating the window and updating all three widgets redraws everything. Pixels that the
    // scrolling left stale would make this image differ from the scrolled one.
    InvalidateRect(s.window, nullptr, TRUE);
    Pump();
    area->viewport()->update();
    area->horizontalScrollBar()->update();
    area->verticalScrollBar()->update();
    // The full repaint is also the picture that the next step has to differ from.
    shown = Shown(area.get());
    EXPECT_EQ(scrolled, shown);
  }
}

// ---------------------------------------------------------------- the screenshot

TEST(GraphViewScreenshot, HalfSizePageWithMarginsAndABox) {
  std::string out = ::testing::TempDir() + "graphview_zoom50.png";
  // The program runs in its own process on the offscreen platform, so no display is needed. The
  // pump comes before the grab so that deferred drawing is in the image. At 455 units per inch the
  // box runs from 1 to 3 inches both ways.
  std::string command = std::string("QT_QPA_PLATFORM=offscreen ") + QUVA_SHEETPLAY +
                        " --editor -e 'margins 1 1 1 1; showmargins 1; zoom 0.5; box 1 455 455 1365 1365 12; pump; "
                        "grab " + out + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  QImage grab(QString::fromStdString(out));
  // An unreadable file gives a null image; stopping here keeps it out of the comparison.
  ASSERT_FALSE(grab.isNull());
  EXPECT_TRUE(MatchesReference(grab, "graphview_zoom50"));
  std::remove(out.c_str());
}

}  // namespace
