// The widget of a window: a scroll area whose viewport blits the client
// image and turns Qt's input into the window's messages.
#include <QAbstractScrollArea>
#include <QMdiSubWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>
#include <utility>

#include "win/paint.h"
#include "win_internal.h"

using namespace win;

namespace {

// The bars are 16 pixels across, as the system metrics say.
class BarStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // GetSystemMetrics answers 16 for its two scroll bar sizes as well; change the numbers
    // together.
    if (metric == PM_ScrollBarExtent) return 16;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// A bar whose value change repaints only where the slider was and is: a
// line step moves the slider a few pixels, and repainting the whole bar cost
// as much as moving the image. A step that reaches or leaves an end repaints
// that end's arrow too, as a style may grey it there.
class WindowBar : public QScrollBar {
 public:
  WindowBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

 protected:
  void sliderChange(SliderChange change) override {
    // Taking the rectangle leaves slider_ null until the next paint, so a second change before
    // that paint repaints the whole bar.
    QRect was = std::exchange(slider_, QRect());
    // Changes of range, step or orientation can resize the slider or alter the arrows, so they go
    // to the base class.
    if (change != SliderValueChange || was.isNull()) {
      QScrollBar::sliderChange(change);
      return;
    }
    // Qt has already stored the new value when it calls this, so Part gives the slider's new place
    // while was holds the old one.
    QRegion dirty = QRegion(was) | Part(QStyle::SC_ScrollBarSlider);
    // With a minimum of 0, a step from 0 to 1 repaints this arrow because painted_ is still 0; a
    // step from 5 to 6 leaves it alone.
    if (painted_ <= minimum() || value() <= minimum()) dirty |= Part(QStyle::SC_ScrollBarSubLine);
    if (painted_ >= maximum() || value() >= maximum()) dirty |= Part(QStyle::SC_ScrollBarAddLine);
    update(dirty);
  }
  void paintEvent(QPaintEvent* event) override {
    QScrollBar::paintEvent(event);
    // Recorded after the base class has painted, so both fields describe what is on the screen.
    slider_ = Part(QStyle::SC_ScrollBarSlider);
    painted_ = value();
  }
  void resizeEvent(QResizeEvent* event) override {
    // The old rectangle means nothing in the new geometry; null makes the next change repaint
    // everything.
    slider_ = QRect();
    QScrollBar::resizeEvent(event);
  }

 private:
  QRect Part(QStyle::SubControl part) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The style draws outlines just outside the parts' rectangles.
    QRect box = style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
    // In a bar 16 wide, a slider 16 by 30 at (0, 40) grows to 20 by 34 at (-2, 38) and is clipped
    // to 16 by 34 at (0, 38).
    return box.adjusted(-2, -2, 2, 2) & rect();
  }
  QRect slider_;  // as last painted; null until then or once more than the value changed
  int painted_ = 0;
};

// x goes in the low word and y in the high word: (10, 20) gives 0x0014000A. A drag past the left
// edge gives a negative x, which survives as a signed 16-bit word.
LPARAM PointParam(const QPoint& p) { return static_cast<LPARAM>(MAKELONG(p.x(), p.y())); }

UINT KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  UINT flags = 0;
  if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
  if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

// Windows' virtual-key codes of the keys that have one here.
WPARAM VirtualKey(int key) {
  // Qt numbers these letters and digits as Windows does, so the key passes through unchanged.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    // F1 is 0x70 and the rest follow in order, so F5 gives 0x74. Keys not listed give 0.
    default: return key >= Qt::Key_F1 && key <= Qt::Key_F12 ? 0x70 + (key - Qt::Key_F1) : 0;
  }
}

class WindowView : public QAbstractScrollArea {
 public:
  WindowView(HWND window, QWidget* parent) : QAbstractScrollArea(parent), window_(window) {
    static BarStyle* style = new BarStyle;  // shared by every view, for the program's life
    // The scroll area takes ownership of the bars, but setStyle below does not take ownership of
    // the style.
    setHorizontalScrollBar(new WindowBar(Qt::Horizontal, this));
    setVerticalScrollBar(new WindowBar(Qt::Vertical, this));
    horizontalScrollBar()->setStyle(style);
    verticalScrollBar()->setStyle(style);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt won't clear the viewport before painting, so paintEvent has to cover the exposed area
    // with the image.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking Qt reports moves only while a button is down, and the procedure would get
    // no WM_MOUSEMOVE or WM_SETCURSOR while the pointer hovers.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    for (int bar : {SB_HORZ, SB_VERT}) {
      QScrollBar* qbar = bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
      // With tracking off, Qt leaves the bar's value alone while the thumb is dragged;
      // sliderPosition is what follows the pointer.
      qbar->setTracking(false);
      // Qt emits this signal before it copies the slider position into the value, so the position
      // that Snap sets in the handler is the one the bar takes.
      connect(qbar, &QScrollBar::actionTriggered, this, [this, bar, qbar](int action) { OnAction(bar, qbar, action); });
      connect(qbar, &QScrollBar::sliderReleased, this, [this, bar, qbar] {
        // Reads sliderPosition, since the value still lags behind at the moment of release.
        Scroll(bar, SB_THUMBPOSITION, qbar->sliderPosition());
        Snap(bar, qbar);
      });
    }
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QImage* image = WinWindowImage(window_);
    if (!image) return;
    QPainter p(viewport());
    // Image and viewport share coordinates, so the exposed rectangle serves as both source and
    // target and nothing is scaled.
    p.drawImage(event->rect(), *image, event->rect());
  }

  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    QSize size = viewport()->size();
    RECT client{0, 0, 0, 0};
    GetClientRect(window_, &client);
    // An unchanged size ends here, so giving the view the client's own size, as
    // WinCreateWindowView does, sends no WM_SIZE.
    if (size.width() < 1 || size.height() < 1 || (size.width() == client.right && size.height() == client.bottom))
      return;
    // The window is resized and invalidated before WM_SIZE, so the procedure hears of a size that
    // already holds.
    WinResizeWindow(window_, size.width(), size.height());
    InvalidateRect(window_, nullptr, TRUE);
    SendMessage(window_, WM_SIZE, 0, static_cast<LPARAM>(MAKELONG(size.width(), size.height())));
  }

  void scrollContentsBy(int, int) override {}  // only the window's procedure scrolls

  void mousePressEvent(QMouseEvent* e) override { Button(e, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN); }
  void mouseReleaseEvent(QMouseEvent* e) override { Button(e, WM_LBUTTONUP, WM_RBUTTONUP, 0); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Button(e, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, 0); }
  void mouseMoveEvent(QMouseEvent* e) override {
    // WM_SETCURSOR goes ahead of the move, the order Windows uses.
    SetCursorMessage(WM_MOUSEMOVE);
    SendMessage(window_, WM_MOUSEMOVE, KeyFlags(e->buttons(), e->modifiers()), PointParam(e->position().toPoint()));
  }
  void enterEvent(QEnterEvent*) override { SetCursorMessage(WM_MOUSEMOVE); }
  // The base class isn't called, so arrow and page keys don't scroll the area by themselves. An A
  // key press sends WM_KEYDOWN with 0x41 and then WM_CHAR with 0x61, or 0x41 when shifted; a key
  // without text sends no WM_CHAR.
  void keyPressEvent(QKeyEvent* e) override {
    SendMessage(window_, WM_KEYDOWN, VirtualKey(e->key()), 1);
    if (!e->text().isEmpty()) SendMessage(window_, WM_CHAR, e->text().at(0).unicode(), 1);
  }

 private:
  void Button(QMouseEvent* e, UINT left, UINT right, UINT middle) {
    UINT message = e->button() == Qt::LeftButton ? left : e->button() == Qt::RightButton ? right
                   : e->button() == Qt::MiddleButton ? middle : 0;
    // 0 stands for no message: other buttons, and the middle button's release and double click,
    // end here.
    if (!message) return;
    SendMessage(window_, message, KeyFlags(e->buttons(), e->modifiers()), PointParam(e->position().toPoint()));
  }
  void SetCursorMessage(UINT message) {
    SendMessage(window_, WM_SETCURSOR, window_, static_cast<LPARAM>(MAKELONG(HTCLIENT, message)));
  }
  // Translates Qt's slider actions into scroll codes. The procedure decides how far to move, and
  // Snap then sets the bar to the position the window reports.
  void OnAction(int bar, QScrollBar* qbar, int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: Scroll(bar, SB_LINEUP, 0); break;
      case QAbstractSlider::SliderSingleStepAdd: Scroll(bar, SB_LINEDOWN, 0); break;
      case QAbstractSlider::SliderPageStepSub: Scroll(bar, SB_PAGEUP, 0); break;
      case QAbstractSlider::SliderPageStepAdd: Scroll(bar, SB_PAGEDOWN, 0); break;
      case QAbstractSlider::SliderToMinimum: Scroll(bar, SB_TOP, 0); break;
      case QAbstractSlider::SliderToMaximum: Scroll(bar, SB_BOTTOM, 0); break;
      case QAbstractSlider::SliderMove:
        Scroll(bar, SB_THUMBTRACK, qbar->sliderPosition());
        return;  // the thumb follows the pointer until it is let go
      default: return;
    }
    Snap(bar, qbar);
  }
  void Scroll(int bar, int code, int position) {
    // The code takes the low word and the position the high word, so 16 bits of the position reach
    // the procedure.
    SendMessage(window_, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                static_cast<WPARAM>(MAKELONG(code, position)), 0);
  }
  // The bar shows the window's position, whatever Qt made of the action.
  void Snap(int bar, QScrollBar* qbar) { qbar->setSliderPosition(GetScrollPos(window_, bar)); }

  HWND window_;
};

}  // namespace

QAbstractScrollArea* WinCreateWindowView(HWND window, QWidget* parent) {
  if (KindOf(window) != Kind::Window) return nullptr;
  auto* view = new WindowView(window, parent);
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  // Sized before it is attached, so the view starts out matching the client area.
  view->resize(client.right, client.bottom);
  AttachWindowView(window, view);
  return view;
}

BOOL WinResizeParentFrame(HWND window, int dx, int dy) {
  QWidget* frame = WinWindowView(window);
  if (!frame) return FALSE;
  // Climbs to the top-level window or the MDI child around the view, whichever comes first; its
  // size includes everything between it and the view.
  while (!frame->isWindow() && !qobject_cast<QMdiSubWindow*>(frame) && frame->parentWidget())
    frame = frame->parentWidget();
  // Clamped to 1, so a width of 100 with a dx of -150 gives 1 and not -50.
  frame->resize(std::max(1, frame->width() + dx), std::max(1, frame->height() + dy));
  return TRUE;
}
