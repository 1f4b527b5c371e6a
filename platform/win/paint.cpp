// The paint protocol: update regions, the coalesced paint, scrolling the
// client image, scroll-bar records, the screen's DC and system colours.
#include "win/paint.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "qkutl.h"
#include "win_internal.h"

using namespace win;

namespace {

// Keeps a record for each window handle of what needs repainting, its scroll bars and its style,
// and turns invalidations into paint messages. InvalidateRect adds to the update region and posts
// one deferred call, which runs UpdateWindow to send the erase and paint messages. Functions that
// go through StateOf create the record on first use; the others only look it up. When a scroll
// area is attached, scroll-bar changes, drawing and scrolling are passed on to it.
struct Bar {
  bool shown = false;
  int minimum = 0, maximum = 0, position = 0;
};

struct WindowPaint {
  QRegion update;
  bool erase = false;
  // True from the post until UpdateWindow starts, so a run of invalidations costs one paint.
  bool scheduled = false;
  UtlRef<CQkDeferredCall> paint;  // cancelled when the window goes
  Bar bars[2];
  // Becomes null by itself when the widget is destroyed, so a null test is enough before each use.
  QPointer<QAbstractScrollArea> view;
  LONG style = 0;
};

std::unordered_map<HWND, WindowPaint>& States() {
  static std::unordered_map<HWND, WindowPaint> states;
  return states;
}

WindowPaint* StateOf(HWND window) {
  if (KindOf(window) != Kind::Window) return nullptr;
  // The pointer stays good while other windows are added, since the map never moves its elements,
  // but not once ForgetWindowPaint has erased this one.
  return &States()[window];
}

QRect ClientOf(HWND window) {
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  return QRect(0, 0, client.right, client.bottom);
}

int DeliverPaint(void*, intptr_t value) {
  UpdateWindow(static_cast<HWND>(value));
  return 0;
}

void Schedule(HWND window, WindowPaint& state) {
  if (state.scheduled) return;
  state.scheduled = true;
  if (!state.paint) state.paint = UtlRef<CQkDeferredCall>(UtlNewDeferredCall(0, 0));
  state.paint->Post(DeliverPaint, nullptr, static_cast<intptr_t>(window));
}

// Zero means that the screen is asked.
int g_dpi = 0;
std::unordered_set<HDC>& ScreenDCs() {
  static std::unordered_set<HDC> dcs;
  return dcs;
}

}  // namespace

namespace win {

void ForgetWindowPaint(HWND window) {
  auto it = States().find(window);
  if (it == States().end()) return;
  if (it->second.paint) it->second.paint->Cancel();
  States().erase(it);
}

void NoteDrawn(HWND window, const QRect& box) {
  auto it = States().find(window);
  if (it == States().end() || !it->second.view) return;
  it->second.view->viewport()->update(box);
}

HDC NewScreenDC() {
  // All screen DCs share this one-pixel canvas, which is made on first use and kept.
  static std::shared_ptr<Canvas> screen = NewCanvas(1, 1, false);
  HDC handle;
  DCObj* d = NewDC(&handle);
  if (!d) return 0;
  d->canvas = screen;
  d->dpi = WinScreenDpi();
  ScreenDCs().insert(handle);
  return handle;
}

int ReleaseScreenDC(HDC dc) {
  // A handle that NewScreenDC did not give out, or that was already released, stops here and is
  // not dropped.
  if (!ScreenDCs().erase(dc)) return 0;
  DropDC(dc);
  return 1;
}

}  // namespace win

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  WindowPaint* state = StateOf(window);
  if (!state) return 0;
  QRect client = ClientOf(window);
  // A RECT leaves out its right and bottom edges while a QRect built from corners includes them:
  // left 10 and right 20 become columns 10 to 19.
  QRect box = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)).normalized()
                   : client;
  box &= client;
  if (!box.isEmpty()) state->update += box;
  // The request sticks: a later call without erase does not take it back before the paint.
  if (erase) state->erase = true;
  // Tests the whole region, so what an earlier paint left unvalidated is scheduled again even if
  // this call adds nothing.
  if (!state->update.isEmpty()) Schedule(window, *state);
  return 1;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  WindowPaint* state = StateOf(window);
  if (!state) return 0;
  if (!rect) {
    state->update = QRegion();
    state->erase = false;
  } else {
    state->update -= QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)).normalized();
    // With nothing left to paint there is nothing left to erase.
    if (state->update.isEmpty()) state->erase = false;
  }
  return 1;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  WindowPaint* state = StateOf(window);
  if (!state) return 0;
  QRect box = state->update.boundingRect();
  if (rect) {
    *rect = box.isEmpty() ? RECT{0, 0, 0, 0}
                          : RECT{Saturate(box.left()), Saturate(box.top()), Saturate(box.right() + 1),
                                 Saturate(box.bottom() + 1)};
  }
  return box.isEmpty() ? 0 : 1;
}

BOOL UpdateWindow(HWND window) {
  WindowPaint* state = StateOf(window);
  if (!state) return 0;
  // Cleared before any message goes out, so an invalidation made by the window procedure posts a
  // new paint instead of being taken as already scheduled.
  state->scheduled = false;
  if (state->update.isEmpty()) return 1;
  if (state->erase) {
    state->erase = false;
    HDC dc = GetDC(window);
    // The erase is clipped to the update region. From here on the record is not read again,
    // because a message handler may destroy the window and its record.
    HRGN clip = MakeRegionHandle(state->update);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    SendMessage(window, WM_ERASEBKGND, static_cast<WPARAM>(dc), 0);
    ReleaseDC(window, dc);
  }
  // What the procedure leaves unvalidated waits for the next invalidation.
  SendMessage(window, WM_PAINT, 0, 0);
  return 1;
}

BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip) {
  WindowPaint* state = StateOf(window);
  auto* image = Get<WindowObj>(window, Kind::Window);
  // Only the whole client area can be scrolled; a scroll or clip rectangle returns 0 and changes
  // nothing.
  if (!state || !image || scroll || clip) return 0;
  if (dx == 0 && dy == 0) return 1;
  ScrollWindowImage(*image, dx, dy);
  QRect client = ClientOf(window);
  // Areas still waiting for paint move with the image, as their stale pixels have moved too.
  state->update.translate(dx, dy);
  state->update &= client;
  // What the moved client no longer covers. For a client 80 rows high and dy = -10, the old rows
  // land on -10 to 69, so rows 70 to 79 are exposed; a scroll larger than the client exposes all
  // of it.
  QRegion exposed = QRegion(client) - client.translated(dx, dy);
  for (const QRect& r : exposed) {
    RECT strip{Saturate(r.left()), Saturate(r.top()), Saturate(r.right() + 1), Saturate(r.bottom() + 1)};
    InvalidateRect(window, &strip, TRUE);
  }
  // The widget moves what it shows too and repaints only the strip.
  if (state->view) state->view->viewport()->scroll(dx, dy);
  return 1;
}

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_BACKGROUND: return RGB(0x00, 0x80, 0x80);
    case COLOR_WINDOW: return RGB(0xFF, 0xFF, 0xFF);
    default: return RGB(0xC0, 0xC0, 0xC0);
  }
}

// ---------------------------------------------------------------- scroll bars

namespace {

Bar* BarOf(HWND window, int bar) {
  WindowPaint* state = StateOf(window);
  // The bar's number doubles as the index into the two records, so any other value must be refused
  // here.
  return state && (bar == SB_HORZ || bar == SB_VERT) ? &state->bars[bar] : nullptr;
}

void Mirror(HWND window, int bar) {
  WindowPaint* state = StateOf(window);
  if (!state || !state->view) return;
  const Bar& b = state->bars[bar];
  QScrollBar* qbar = bar == SB_HORZ ? state->view->horizontalScrollBar() : state->view->verticalScrollBar();
  // Signals are held back so that listeners do not take a copied position for a scroll by the
  // user.
  QSignalBlocker block(qbar);
  // The range goes first because Qt clamps the value to the current one: going from 0..10 to
  // 0..100, a position of 50 set first would be cut to 10.
  qbar->setRange(b.minimum, b.maximum);
  qbar->setValue(b.position);
  qbar->setSliderPosition(b.position);
  Qt::ScrollBarPolicy policy = b.shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  // The policy is set only when it differs, which spares the scroll area a needless layout.
  if (bar == SB_HORZ && state->view->horizontalScrollBarPolicy() != policy)
    state->view->setHorizontalScrollBarPolicy(policy);
  if (bar == SB_VERT && state->view->verticalScrollBarPolicy() != policy)
    state->view->setVerticalScrollBarPolicy(policy);
}

}  // namespace

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  Bar* b = BarOf(window, bar);
  if (!b) return 0;
  b->shown = show != 0;
  Mirror(window, bar);
  return 1;
}

BOOL WinIsScrollBarShown(HWND window, int bar) {
  Bar* b = BarOf(window, bar);
  return b && b->shown ? 1 : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL) {
  Bar* b = BarOf(window, bar);
  if (!b) return 0;
  b->minimum = minimum;
  // A reversed range collapses to its minimum: 5 and 3 are stored as 5..5. The clamp below needs a
  // minimum no greater than the maximum, and moves the position to 5.
  b->maximum = std::max(minimum, maximum);
  b->position = std::clamp(b->position, b->minimum, b->maximum);
  Mirror(window, bar);
  return 1;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
  Bar* b = BarOf(window, bar);
  if (!b) return 0;
  if (minimum) *minimum = b->minimum;
  if (maximum) *maximum = b->maximum;
  return 1;
}

int SetScrollPos(HWND window, int bar, int position, BOOL) {
  Bar* b = BarOf(window, bar);
  // A refused bar returns 0, which a caller cannot tell from a previous position of 0.
  if (!b) return 0;
  int previous = b->position;
  b->position = std::clamp(position, b->minimum, b->maximum);
  Mirror(window, bar);
  return previous;
}

int GetScrollPos(HWND window, int bar) {
  Bar* b = BarOf(window, bar);
  return b ? b->position : 0;
}

// ---------------------------------------------------------------- resolution

void WinSetScreenDpi(int dpi) { g_dpi = std::max(dpi, 0); }

int WinScreenDpi() {
  if (g_dpi > 0) return g_dpi;
  // The cast checks for a GUI application, since a plain QCoreApplication has no screens to ask.
  QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                                   : nullptr;
  if (!screen) return 96;
  int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
  return dpi > 0 ? dpi : 96;
}

// ---------------------------------------------------------------- the widget's record

namespace win {

void AttachWindowView(HWND window, QAbstractScrollArea* view) {
  if (WindowPaint* state = StateOf(window)) {
    state->view = view;
    // Brings over what was set before the widget existed; with a null view both calls do nothing.
    Mirror(window, SB_HORZ);
    Mirror(window, SB_VERT);
  }
}

}  // namespace win

QAbstractScrollArea* WinWindowView(HWND window) {
  // Only a look-up, so asking about an unknown window adds no record.
  auto it = States().find(window);
  return it == States().end() ? nullptr : it->second.view.data();
}

LONG GetWindowLong(HWND window, int index) {
  auto it = States().find(window);
  return index == GWL_STYLE && it != States().end() && KindOf(window) == Kind::Window ? it->second.style : 0;
}

LONG SetWindowLong(HWND window, int index, LONG value) {
  WindowPaint* state = index == GWL_STYLE ? StateOf(window) : nullptr;
  return state ? std::exchange(state->style, value) : 0;
}
