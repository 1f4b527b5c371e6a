// Full screen: where the page lands on the screen, the size the controller
// is handed, the delay's limits, the timer's ticks against an injected
// clock, closing by a key and the one-window rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <memory>

#include "../support/widget_app.h"
#include "qkgsys.h"
#include "qksheet.h"
#include "qkview.h"
#include "win/paint.h"
#include "win/window_procs.h"

namespace {

// Replaces the system's metrics, so the pixel positions below do not depend on the machine's real
// screen.
int Screen1024x768(int index) { return index == SM_CXSCREEN ? 1024 : index == SM_CYSCREEN ? 768 : 0; }

// The time in milliseconds that full screen sees; it moves only when a test sets it, so no test
// has to wait.
uint32_t g_now = 0;
uint32_t Clock() { return g_now; }

// Notes the size it is handed and paints the page, in its own mapping,
// red over the whole drawing area.
class NotingController : public CQkGraphSheetController {
 public:
  int RenderToDC(CDC* dc, SIZE* size) override {
    ++calls;
    // A null size is noted as 0 x 0, which keeps it apart from the -1 x -1 that the tests expect.
    handed = size ? *size : SIZE{0, 0};
    // Maps 1000 x 1000 logical units onto the drawing area the caller has set up, so the red
    // rectangle shows exactly where that area lies, whatever its size in pixels.
    SetWindowOrg(dc->m_hDC, 0, 0);
    SetWindowExt(dc->m_hDC, 1000, 1000);
    RECT page{0, 0, 1000, 1000};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc->m_hDC, &page, red);
    DeleteObject(red);
    return 1;
  }
  SIZE handed{0, 0};
  int calls = 0;
};

class TestView : public CGraphView {
 public:
  TestView(HWND window, CQkDocument* document, CQkGraphSheetController* controller)
      : CGraphView(window, document, controller) {}
};

// A view over a graph sheet whose page is the given size in inches.
class FullScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    previousMetrics_ = WinSetMetricsHook(Screen1024x768);
    previousClock_ = QkSetFullScreenClock(Clock);
    g_now = 1000;
  }
  // The full-screen window goes first, then the view, then the window the view was built on. The
  // hooks are restored last, so the test's screen and clock hold during the whole clean-up.
  void TearDown() override {
    QkFreeFullScreen();
    view_.reset();
    if (window_) DestroyWindow(window_);
    WinSetMetricsHook(previousMetrics_);
    QkSetFullScreenClock(previousClock_);
  }
  // Builds the view over a sheet with the given page and returns its controller, which the tests
  // hand to QkShowFullScreen and then question. The sheet must be the document's root before the
  // view is made.
  NotingController* Show(float width, float height) {
    window_ = CreateClientWindow(200, 150);
    CmdSetDocumentRoot(document_.get(), sheet_.get());
    auto* controller = new NotingController;
    view_ = std::make_unique<TestView>(window_, document_.get(), controller);
    view_->OnInitialUpdate();
    SetPage(width, height);
    return controller;
  }
  void SetPage(float width, float height) {
    CQkAttrValue w(kQkAttrPageWidth, QkFloatCode{width, 0}), h(kQkAttrPageHeight, QkFloatCode{height, 0});
    EXPECT_TRUE(w.Apply(sheet_.get(), nullptr));
    EXPECT_TRUE(h.Apply(sheet_.get(), nullptr));
  }
  // The mask drops the alpha byte, so a pixel can be compared with kRed, which has none.
  QRgb Pixel(int x, int y) { return WinWindowImage(QkGetFullScreenWindow())->pixel(x, y) & 0xFFFFFF; }

  UtlRef<CQkDocument> document_{new CQkDocument};
  UtlRef<CQkGraphSheet> sheet_{new CQkGraphSheet};
  std::unique_ptr<TestView> view_;
  HWND window_ = 0;
  WinMetricsHook previousMetrics_ = nullptr;
  QkTickClock previousClock_ = nullptr;
};

constexpr QRgb kRed = 0xFF0000;

TEST_F(FullScreen, APortraitPageIsDrawnInACentredStripAndSizedByTheController) {
  NotingController* controller = Show(8.5f, 11.0f);
  ASSERT_EQ(QkShowFullScreen(0, controller), 1);
  ASSERT_NE(QkGetFullScreenWindow(), 0u);
  EXPECT_EQ(controller->calls, 1);
  EXPECT_EQ(controller->handed.cx, -1);
  EXPECT_EQ(controller->handed.cy, -1);
  // trunc(768 / 5005 * 3867) = 593 pixels from x = 215.
  EXPECT_NE(Pixel(214, 384), kRed);
  // The strip is centred: (1024 - 593) / 2 is 215.5, cut to 215, and the last red column is 215 +
  // 593 - 1 = 807. The columns on either side, 214 and 808, must not be red.
  EXPECT_EQ(Pixel(215, 384), kRed);
  EXPECT_EQ(Pixel(807, 384), kRed);
  EXPECT_NE(Pixel(808, 384), kRed);
  EXPECT_EQ(Pixel(500, 0), kRed);
  EXPECT_EQ(Pixel(500, 767), kRed);
  // A frameless topmost window over the whole screen.
  QWidget* shown = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && (widget->windowFlags() & Qt::FramelessWindowHint)) shown = widget;
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(shown->geometry(), QRect(0, 0, 1024, 768));
}

// The page is not fitted in proportion: 11 x 8.5 at a height of 768 would be about 994 pixels
// wide, yet both outer columns, 0 and 1023, are red.
TEST_F(FullScreen, ALandscapePageUsesTheWholeScreen) {
  NotingController* controller = Show(11.0f, 8.5f);
  ASSERT_EQ(QkShowFullScreen(0, controller), 1);
  EXPECT_EQ(Pixel(0, 384), kRed);
  EXPECT_EQ(Pixel(1023, 384), kRed);
}

TEST_F(FullScreen, APageOfNoSizeIsOnlyFilled) {
  NotingController* controller = Show(8.5f, 11.0f);
  struct Case {
    float width, height;
  };
  // A zero in either direction and a negative width are each enough to make the page empty. The
  // window still opens and its timer runs, but the controller is never called.
  for (Case c : {Case{8.5f, 0.0f}, Case{0.0f, 11.0f}, Case{-1.0f, 11.0f}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    SetPage(c.width, c.height);
    ASSERT_EQ(QkShowFullScreen(0, controller), 1);
    EXPECT_EQ(controller->calls, 0);
    EXPECT_NE(Pixel(512, 384), kRed);
    EXPECT_TRUE(QkIsFullScreenTimerOn());
    // Needed in each round, because a second showing is refused while a window is open.
    QkFreeFullScreen();
  }
}

TEST_F(FullScreen, TheDelayIsKeptWithinItsLimits) {
  NotingController* controller = Show(8.5f, 11.0f);
  struct Case {
    int32_t delay, kept;
  };
  // The delay is held between 0 and 99000: -5 becomes 0, 120000 becomes 99000, and 3000 stays as
  // it is.
  for (Case c : {Case{-5, 0}, Case{120000, 99000}, Case{3000, 3000}, Case{0, 0}}) {
    SCOPED_TRACE(c.delay);
    ASSERT_EQ(QkShowFullScreen(c.delay, controller), 1);
    EXPECT_EQ(controller->fullScreenDelay, c.kept);
    QkFreeFullScreen();
  }
}

TEST_F(FullScreen, TheTimerClosesTheWindowAtTheFirstTickPastTheDelay) {
  NotingController* controller = Show(8.5f, 11.0f);
  ASSERT_EQ(QkShowFullScreen(3000, controller), 1);
  HWND window = QkGetFullScreenWindow();
  // The showing began at 1000, so the last tick here, at 4000, is exactly 3000 later and still
  // leaves the window open: the delay must be exceeded, not just reached.
  for (uint32_t t = 500; t <= 3000; t += 500) {
    g_now = 1000 + t;
    // The tick is sent by hand, so the result depends only on g_now and not on a real timer.
    SendMessage(window, WM_TIMER, 3, 0);
    ASSERT_EQ(QkGetFullScreenWindow(), window) << t;
    EXPECT_TRUE(QkIsFullScreenTimerOn());
    // Meanwhile a second showing does nothing.
    EXPECT_EQ(QkShowFullScreen(0, controller), 0);
  }
  // 3500 after the start is the first tick past 3000, so this one closes the window and stops the
  // timer.
  g_now = 4500;
  SendMessage(window, WM_TIMER, 3, 0);
  EXPECT_EQ(QkGetFullScreenWindow(), 0u);
  EXPECT_FALSE(QkIsFullScreenTimerOn());
  // Closed, the next showing opens a window again.
  EXPECT_EQ(QkShowFullScreen(0, controller), 1);
}

TEST_F(FullScreen, WithoutADelayOnlyAKeyOrAClickCloses) {
  NotingController* controller = Show(8.5f, 11.0f);
  // -5 is kept as 0, which means no time limit rather than closing at once.
  ASSERT_EQ(QkShowFullScreen(-5, controller), 1);
  HWND window = QkGetFullScreenWindow();
  g_now += 500;
  SendMessage(window, WM_TIMER, 3, 0);
  EXPECT_EQ(QkGetFullScreenWindow(), window);
  EXPECT_FALSE(QkIsFullScreenTimerOn());  // stopped at its first tick
  QWidget* shown = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && (widget->windowFlags() & Qt::FramelessWindowHint)) shown = widget;
  ASSERT_NE(shown, nullptr);
  // The key event goes straight to the widget, so the test needs no keyboard focus; an ordinary
  // letter is enough to close.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(shown, &press);
  EXPECT_EQ(QkGetFullScreenWindow(), 0u);
  EXPECT_FALSE(shown->isVisible());
}

}  // namespace
