// The paint protocol: update regions, the coalesced paint and its erase,
// scrolling the client image, scroll-bar records, system colours and
// metrics, and the resolution of window and screen DCs.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "qkutl.h"
#include "support/gui_app.h"
#include "win/paint.h"

namespace {

std::string Box(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

// Logs erases with their DC's clip box and paints with the update box; it
// validates on paint unless told not to.
class Painted : public CWinWindow {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
    if (message == WM_ERASEBKGND) {
      RECT clip{};
      GetClipBox(static_cast<HDC>(wParam), &clip);
      seen.push_back("erase " + Box(clip));
      return 1;
    }
    if (message == WM_PAINT) {
      RECT update{};
      GetUpdateRect(GetSafeHwnd(), &update, FALSE);
      seen.push_back("paint " + Box(update));
      if (validate) ValidateRect(GetSafeHwnd(), nullptr);
    }
    return 0;
  }
  std::vector<std::string> seen;
  bool validate = true;
};

void Pump() {
  while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
}

TEST(PaintProtocol, InvalidationsCoalesceIntoOneEraseAndOnePaint) {
  Painted window;
  ASSERT_EQ(window.Create(100, 50), 1);
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  EXPECT_EQ(InvalidateRect(window.GetSafeHwnd(), &a, TRUE), 1);
  EXPECT_EQ(InvalidateRect(window.GetSafeHwnd(), &b, FALSE), 1);
  EXPECT_TRUE(window.seen.empty());  // nothing until the deferred calls run
  Pump();
  EXPECT_EQ(window.seen, (std::vector<std::string>{"erase 10 5 40 20", "paint 10 5 40 20"}));
  window.seen.clear();
  Pump();
  EXPECT_TRUE(window.seen.empty());
  // Without an erase only the paint comes; the whole client is the default.
  InvalidateRect(window.GetSafeHwnd(), nullptr, FALSE);
  Pump();
  EXPECT_EQ(window.seen, (std::vector<std::string>{"paint 0 0 100 50"}));
}

TEST(PaintProtocol, UpdateRegionsAreClippedValidatedAndForgotten) {
  Painted window;
  window.validate = false;
  ASSERT_EQ(window.Create(100, 50), 1);
  HWND hwnd = window.GetSafeHwnd();
  RECT box{};
  EXPECT_EQ(GetUpdateRect(hwnd, &box, FALSE), 0);
  RECT outside{90, 40, 200, 200};
  InvalidateRect(hwnd, &outside, FALSE);
  EXPECT_EQ(GetUpdateRect(hwnd, &box, FALSE), 1);
  EXPECT_EQ(Box(box), "90 40 100 50");
  RECT part{90, 40, 95, 50};
  ValidateRect(hwnd, &part);
  GetUpdateRect(hwnd, &box, FALSE);
  EXPECT_EQ(Box(box), "95 40 100 50");
  Pump();
  // A paint that leaves its region waits for the next invalidation.
  EXPECT_EQ(window.seen, (std::vector<std::string>{"paint 95 40 100 50"}));
  Pump();
  EXPECT_EQ(window.seen.size(), 1u);
  ValidateRect(hwnd, nullptr);
  EXPECT_EQ(GetUpdateRect(hwnd, nullptr, FALSE), 0);
  EXPECT_EQ(InvalidateRect(0, nullptr, TRUE), 0);
  EXPECT_EQ(ValidateRect(0, nullptr), 0);
  EXPECT_EQ(UpdateWindow(0), 0);
}

TEST(PaintProtocol, AWindowDestroyedWithItsPaintQueuedGetsNone) {
  auto* window = new Painted;
  ASSERT_EQ(window->Create(10, 10), 1);
  InvalidateRect(window->GetSafeHwnd(), nullptr, TRUE);
  delete window;
  Pump();  // clean under the sanitizers: the call was cancelled
}

TEST(PaintProtocol, ScrollingMovesTheImageAndExposesTheStrip) {
  Painted window;
  ASSERT_EQ(window.Create(40, 30), 1);
  HWND hwnd = window.GetSafeHwnd();
  QImage* image = WinWindowImage(hwnd);
  image->fill(Qt::white);
  image->setPixel(5, 10, qRgb(255, 0, 0));
  RECT pending{0, 20, 10, 25};
  InvalidateRect(hwnd, &pending, FALSE);
  ValidateRect(hwnd, nullptr);
  ASSERT_EQ(ScrollWindow(hwnd, 0, -4, nullptr, nullptr), 1);
  image = WinWindowImage(hwnd);
  EXPECT_EQ(image->pixel(5, 6) & 0xFFFFFF, 0xFF0000u);
  RECT box{};
  GetUpdateRect(hwnd, &box, FALSE);
  EXPECT_EQ(Box(box), "0 26 40 30");
  Pump();
  EXPECT_EQ(window.seen, (std::vector<std::string>{"erase 0 26 40 30", "paint 0 26 40 30"}));
  // Sideways too: the column moves, the uncovered edge is white.
  ValidateRect(hwnd, nullptr);
  ASSERT_EQ(ScrollWindow(hwnd, 3, 0, nullptr, nullptr), 1);
  image = WinWindowImage(hwnd);
  EXPECT_EQ(image->pixel(8, 6) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image->pixel(1, 6) & 0xFFFFFF, 0xFFFFFFu);
  GetUpdateRect(hwnd, &box, FALSE);
  EXPECT_EQ(Box(box), "0 0 3 30");
  RECT some{0, 0, 1, 1};
  EXPECT_EQ(ScrollWindow(hwnd, 1, 0, &some, nullptr), 0);  // only the whole client scrolls
}

// Each pixel its own colour, so that a pixel in the wrong place shows.
QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 5 % 256, y * 7 % 256, (x + y) % 256));
  return image;
}

// What a scroll should leave: the old pixels moved, the rest white.
QImage Shifted(const QImage& image, int dx, int dy) {
  QImage moved(image.size(), QImage::Format_RGB32);
  moved.fill(Qt::white);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (moved.rect().contains(x + dx, y + dy)) moved.setPixel(x + dx, y + dy, image.pixel(x, y));
  return moved;
}

TEST(PaintProtocol, LongScrollsInEveryDirectionKeepEveryPixel) {
  // Runs of line steps go past the room the image keeps around the client,
  // and drawing between the steps must move with the rest.
  const struct {
    int dx, dy, times;
  } runs[] = {{0, -3, 9}, {0, 4, 12}, {2, 0, 10}, {-5, 0, 6}, {3, -2, 8}, {-1, 1, 1}, {0, 30, 1}, {-40, 0, 1}, {0, -7, 2}};
  Painted window;
  ASSERT_EQ(window.Create(40, 30), 1);
  HWND hwnd = window.GetSafeHwnd();
  *WinWindowImage(hwnd) = Pattern(40, 30);
  QImage expected = Pattern(40, 30);
  int step = 0;
  for (const auto& run : runs)
    for (int i = 0; i < run.times; ++i, ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      ASSERT_EQ(ScrollWindow(hwnd, run.dx, run.dy, nullptr, nullptr), 1);
      expected = Shifted(expected, run.dx, run.dy);
      ASSERT_EQ(*WinWindowImage(hwnd), expected);
      HDC dc = GetDC(hwnd);
      SetPixel(dc, step % 40, (step * 3) % 30, RGB(step, 0, 255));
      ReleaseDC(hwnd, dc);
      expected.setPixel(step % 40, (step * 3) % 30, qRgb(step, 0, 255));
      ASSERT_EQ(*WinWindowImage(hwnd), expected);
    }
  // A resize keeps what fits.
  ASSERT_EQ(WinResizeWindow(hwnd, 20, 50), 1);
  EXPECT_EQ(WinWindowImage(hwnd)->copy(0, 0, 20, 30), expected.copy(0, 0, 20, 30));
  ASSERT_EQ(ScrollWindow(hwnd, 0, 2, nullptr, nullptr), 1);
  EXPECT_EQ(WinWindowImage(hwnd)->copy(0, 2, 20, 30), expected.copy(0, 0, 20, 30));
}

TEST(PaintProtocol, ACopyOfTheImageKeepsItsPixelsThroughScrolls) {
  auto* window = new Painted;
  ASSERT_EQ(window->Create(40, 30), 1);
  HWND hwnd = window->GetSafeHwnd();
  *WinWindowImage(hwnd) = Pattern(40, 30);
  ScrollWindow(hwnd, 0, -2, nullptr, nullptr);  // the image is a view now
  QImage before = *WinWindowImage(hwnd);       // shallow, as snapshots are
  const QImage kept = before.copy();
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  for (int i = 0; i < 12; ++i) {
    ScrollWindow(hwnd, 1, -1, nullptr, nullptr);
    HDC dc = GetDC(hwnd);
    SelectObject(dc, black);
    PatBlt(dc, 0, 0, 40, 30, PATCOPY);
    ReleaseDC(hwnd, dc);
  }
  DeleteObject(black);
  EXPECT_EQ(before, kept);
  // A copy also outlives the window.
  QImage last = *WinWindowImage(hwnd);
  delete window;
  EXPECT_EQ(last.pixel(39, 29) & 0xFFFFFF, 0u);
  EXPECT_EQ(before, kept);
}

TEST(PaintProtocol, ScrollBarsKeepTheirPositionInsideTheRange) {
  CWinWindow window;
  ASSERT_EQ(window.Create(10, 10), 1);
  HWND hwnd = window.GetSafeHwnd();
  EXPECT_EQ(WinIsScrollBarShown(hwnd, SB_VERT), 0);
  SetScrollRange(hwnd, SB_VERT, 0, 982, FALSE);
  EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, 2000, TRUE), 0);
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 982);
  SetScrollRange(hwnd, SB_VERT, 0, 100, FALSE);
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 100);
  ShowScrollBar(hwnd, SB_VERT, TRUE);
  EXPECT_EQ(WinIsScrollBarShown(hwnd, SB_VERT), 1);
  EXPECT_EQ(WinIsScrollBarShown(hwnd, SB_HORZ), 0);
  EXPECT_EQ(SetScrollPos(hwnd, 2, 1, TRUE), 0);
  EXPECT_EQ(SetScrollRange(0, SB_HORZ, 0, 1, FALSE), 0);
}

TEST(PaintProtocol, SystemColoursAndMetricsAreFixed) {
  EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), RGB(0x00, 0x80, 0x80));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
  EXPECT_EQ(GetSystemMetrics(SM_CYFRAME), 4);
}

TEST(PaintProtocol, WindowAndScreenDCsHaveTheScreensResolution) {
  CWinWindow window;
  ASSERT_EQ(window.Create(10, 10), 1);
  WinSetScreenDpi(120);
  HDC screen = GetDC(0), client = GetDC(window.GetSafeHwnd());
  ASSERT_NE(screen, 0);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 120);
  EXPECT_EQ(GetDeviceCaps(client, LOGPIXELSY), 120);
  EXPECT_EQ(ReleaseDC(0, screen), 1);
  EXPECT_EQ(ReleaseDC(0, screen), 0);
  ReleaseDC(window.GetSafeHwnd(), client);
  WinSetScreenDpi(0);
  EXPECT_GT(WinScreenDpi(), 0);
}

}  // namespace
