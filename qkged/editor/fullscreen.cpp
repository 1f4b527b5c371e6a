// Full screen: a frameless, topmost window over the whole screen, painted
// once with the page colour and the sheet's drawing, closed by a key, a
// mouse button or after a delay. Only one such window exists at a time.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "qkcmd.h"
#include "qkframe.h"
#include "qkgsys.h"
#include "qksheet.h"
#include "qkutl.h"
#include "qkview.h"
#include "win/paint.h"
#include "win/window_procs.h"
#include "editor_internal.h"

namespace {

constexpr UINT_PTR kTimerId = 3;
constexpr int kTimerPeriod = 500;
constexpr int32_t kLongestDelay = 99000;

QkTickClock g_clock = nullptr;
uint32_t Now() { return g_clock ? g_clock() : UtlGetTickCount(); }

// Stands for the window class "QuvaFullScreen": set from a showing until
// its window closes, so that a second showing meanwhile does nothing.
bool g_classRegistered = false;

UINT StartTimerMessage() { return RegisterWindowMessage("STARTFULLSCREENTIMER"); }

// The widget shows the window's image, painted once; input goes to the
// window procedure.
class FullScreenWidget : public QWidget {
 public:
  explicit FullScreenWidget(HWND window)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), window_(window) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    if (QImage* image = WinWindowImage(window_)) painter.drawImage(event->rect(), *image, event->rect());
  }
  void keyPressEvent(QKeyEvent*) override { SendMessage(window_, WM_KEYDOWN, 0, 0); }
  void mousePressEvent(QMouseEvent* event) override {
    UINT message = event->button() == Qt::RightButton    ? WM_RBUTTONDOWN
                   : event->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                         : WM_LBUTTONDOWN;
    SendMessage(window_, message, 0, 0);
  }
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    SendMessage(window_, WM_CLOSE, 0, 0);
  }

 private:
  HWND window_;
};

class FullScreenWindow : public CWinWindow {
 public:
  FullScreenWindow() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { SendMessage(GetSafeHwnd(), WM_TIMER, kTimerId, 0); });
  }
  ~FullScreenWindow() override { timer_.stop(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool TimerOn() const { return timer_.isActive(); }
  std::unique_ptr<FullScreenWidget> widget;

 private:
  void Close();
  QTimer timer_;
  uint32_t start_ = 0;
  uint32_t delay_ = 0;
  UINT_PTR timerId_ = 0;
};

// The open window; a closed one is kept until the next showing, since it
// closes from inside its own handlers.
std::unique_ptr<FullScreenWindow> g_open, g_closed;

LRESULT FullScreenWindow::WindowProc(UINT message, WPARAM, LPARAM lParam) {
  if (message == StartTimerMessage()) {
    start_ = Now();
    delay_ = static_cast<uint32_t>(lParam);
    timerId_ = kTimerId;
    timer_.start(kTimerPeriod);
    return 0;
  }
  switch (message) {
    case WM_TIMER:
      if (Now() - start_ <= delay_) return 0;
      timer_.stop();
      if (delay_ != 0) Close();  // with no delay only a key or a click closes it
      return 0;
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (timerId_) timer_.stop();
      Close();
      return 0;
    default: return 0;
  }
}

void FullScreenWindow::Close() {
  if (g_open.get() != this) return;
  if (widget) widget->hide();
  g_classRegistered = false;
  g_closed = std::move(g_open);
}

// Page lengths in 1/455 inch, truncated to 16 bits as the drawing keeps them.
int16_t SheetUnits(float inches) {
  double units = std::trunc(static_cast<double>(inches) * 455.0);
  if (!std::isfinite(units)) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(std::clamp(units, -2147483648.0, 2147483647.0)));
}

// The sheet's page in inches; false when its unit or a length cannot be read.
bool PageInches(CQkGraphSheet* sheet, float* width, float* height) {
  if (!sheet) return false;
  CQkAttrValue units(kGsysUnitsAttribute, QkUnitsValue{0.0f, kQkUnitsInches});
  if (!units.Fill(sheet)) return false;
  PageLength w = ReadPageLength(sheet, kQkAttrPageWidth);
  if (!w.read) return false;
  PageLength h = ReadPageLength(sheet, kQkAttrPageHeight);
  if (!h.read) return false;
  *width = w.value;
  *height = h.value;
  if (w.automatic || h.automatic) CmdGetPageSize(sheet, width, height);
  const QkUnitsValue& u = units.FloatCode();
  if (!w.automatic) *width = QkUnitsToInches(u, w.value);
  if (!h.automatic) *height = QkUnitsToInches(u, h.value);
  return true;
}

// Fills the window with the page colour and draws the sheet into the strip
// the page's shape gives; false when the page could not be read.
bool PaintSheet(HWND window, HDC dc, CQkGraphSheetController* controller) {
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  COLORREF color = RGB(255, 255, 255);
  controller->GetPageColor(&color, nullptr, nullptr);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  float width = 0, height = 0;
  if (!PageInches(controller->GetSheet(), &width, &height)) return false;
  const int16_t h = SheetUnits(height), w = SheetUnits(width);
  // A page of no size is only filled: nothing to scale the drawing by.
  if (h <= 0 || w <= 0) return true;
  int left = client.left, extent = client.right - client.left;
  if (h >= w) {
    extent = static_cast<int>(static_cast<double>(client.bottom) / h * w);
    left = (client.right - client.left - extent) / 2;
  }
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrg(dc, left, client.top);
  SetViewportOrg(dc, left, client.top);
  SetWindowExt(dc, extent, client.bottom);
  SetViewportExt(dc, extent, client.bottom);
  HDC attribute = CreateCompatibleDC(0);
  CDC target;
  target.m_hDC = dc;
  target.m_hAttribDC = attribute ? attribute : dc;
  // (-1, -1): the controller takes the size from the page.
  SIZE size{-1, -1};
  controller->RenderToDC(&target, &size);
  target.m_hDC = target.m_hAttribDC = 0;
  if (attribute) DeleteDC(attribute);
  return true;
}

}  // namespace

int32_t QkShowFullScreen(int32_t delay, CQkGraphSheetController* controller) {
  if (!controller || g_classRegistered) return 0;
  g_classRegistered = true;
  g_closed.reset();
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  auto window = std::make_unique<FullScreenWindow>();
  bool made = qobject_cast<QApplication*>(QCoreApplication::instance()) && window->Create(width, height);
  if (controller) controller->fullScreenDelay = std::clamp(delay, 0, kLongestDelay);
  if (!made) return 0;  // the class stays registered
  HWND handle = window->GetSafeHwnd();
  window->widget = std::make_unique<FullScreenWidget>(handle);
  window->widget->setGeometry(0, 0, width, height);
  g_open = std::move(window);
  g_open->widget->show();
  HDC dc = GetDC(handle);
  if (!dc) return 1;
  bool painted = PaintSheet(handle, dc, controller);
  ReleaseDC(handle, dc);
  if (g_open) g_open->widget->update();
  // Unreadable page attributes leave the window filled and without a timer.
  if (painted && g_open) SendMessage(handle, StartTimerMessage(), 0, controller->fullScreenDelay);
  return 1;
}

HWND QkGetFullScreenWindow() { return g_open ? g_open->GetSafeHwnd() : 0; }

int QkIsFullScreenTimerOn() { return g_open && g_open->TimerOn() ? 1 : 0; }

QkTickClock QkSetFullScreenClock(QkTickClock clock) { return std::exchange(g_clock, clock); }

void QkFreeFullScreen() {
  if (g_open) g_classRegistered = false;
  g_open.reset();
  g_closed.reset();
}

void CGraphView::OnFullScreen() {
  if (!controller_) return;
  controller_->ShowFullScreen();
  QkShowFullScreen(0, controller_);
}

void CGraphView::UpdateFullScreen(CQkCmdUI* item) {
  item->Enable(controller_ && !QkControllerBusy(controller_));
}

// F2 anywhere in the window runs "&Full Screen" through the command route.
void QkAddFullScreenKey(QMainWindow* window) {
  if (!window) return;
  auto* action = new QAction(QStringLiteral("&Full Screen"), window);
  action->setObjectName(QStringLiteral("46199"));
  action->setShortcut(QKeySequence(Qt::Key_F2));
  action->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(action, &QAction::triggered, [] { CmdRouteCommand(46199); });
  window->addAction(action);
}
