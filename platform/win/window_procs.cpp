// Windows as objects: their procedures, sent and posted messages, timers on
// the event loop and the screen's metrics.
#include "win/window_procs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "qkutl.h"
#include "win_internal.h"

namespace {

// Ties window handles to the objects that handle their messages. A handle enters the map through
// Adopt or Create, and SendMessage looks it up there and runs the object's procedure at once.
// PostMessage queues a copy and asks for a deferred call, which later goes through SendMessage
// too, as do timers that have no routine. Messages for a handle that isn't in the map are dropped
// with a result of 0.
std::unordered_map<HWND, CWinWindow*>& Windows() {
  static std::unordered_map<HWND, CWinWindow*> windows;
  return windows;
}

struct Posted {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Posted messages in order; each deferred call delivers the oldest, so
// none is lost or left behind a later one.
std::deque<Posted>& Queue() {
  static std::deque<Posted> queue;
  return queue;
}

int DeliverOldest(void*, intptr_t) {
  if (Queue().empty()) return 0;
  Posted posted = Queue().front();
  // Popped before sending, as the procedure may post again or run a nested loop, which must find
  // the next message and not this one.
  Queue().pop_front();
  SendMessage(posted.window, posted.message, posted.wParam, posted.lParam);
  return 0;
}

using TimerKey = std::pair<HWND, UINT_PTR>;
// Keyed by window and id, so two windows may use the same id. Erasing an entry destroys its
// QTimer, which stops it.
std::map<TimerKey, std::unique_ptr<QTimer>>& Timers() {
  static std::map<TimerKey, std::unique_ptr<QTimer>> timers;
  return timers;
}

WinMetricsHook g_metrics = nullptr;

}  // namespace

CWinWindow::~CWinWindow() {
  if (!window_) return;
  auto& timers = Timers();
  for (auto it = timers.begin(); it != timers.end();) it = it->first.first == window_ ? timers.erase(it) : ++it;
  auto found = Windows().find(window_);
  // Adopt overwrites an earlier entry, so the handle may belong to another object by now; that
  // entry has to stay.
  if (found != Windows().end() && found->second == this) Windows().erase(found);
  // Only Create sets owned_, so an adopted handle outlives its object.
  if (owned_) DestroyWindow(window_);
}

BOOL CWinWindow::Adopt(HWND window) {
  if (window_ || win::KindOf(window) != win::Kind::Window) return 0;
  window_ = window;
  Windows()[window_] = this;
  return 1;
}

BOOL CWinWindow::Create(int width, int height) {
  if (window_) return 0;
  window_ = CreateClientWindow(width, height);
  if (!window_) return 0;
  owned_ = true;
  Windows()[window_] = this;
  return 1;
}

CWinWindow* WinFromHandle(HWND window) {
  auto found = Windows().find(window);
  return found == Windows().end() ? nullptr : found->second;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWinWindow* target = WinFromHandle(window);
  return target ? target->WindowProc(message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!WinFromHandle(window)) return 0;
  Queue().push_back({window, message, wParam, lParam});
  UtlRef<CQkDeferredCall> call(UtlNewDeferredCall(0, 0));
  call->Post(DeliverOldest, nullptr);
  return 1;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC routine) {
  if (!WinFromHandle(window)) return 0;
  auto& timer = Timers()[{window, id}];
  // Replacing the pointer destroys a timer already running under this key, so setting an id again
  // restarts it with the new interval and routine.
  timer = std::make_unique<QTimer>();
  QObject::connect(timer.get(), &QTimer::timeout, [window, id, routine] {
    if (routine) routine(window, WM_TIMER, id, UtlGetTickCount());
    else SendMessage(window, WM_TIMER, id, 0);
  });
  timer->start(static_cast<int>(elapse));
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) { return Timers().erase({window, id}) ? 1 : 0; }

WinMetricsHook WinSetMetricsHook(WinMetricsHook hook) { return std::exchange(g_metrics, hook); }

int GetSystemMetrics(int index) {
  // An installed hook answers for all indexes, the fixed sizes below included.
  if (g_metrics) return g_metrics(index);
  switch (index) {
    case 2:  // SM_CXVSCROLL, SM_CYHSCROLL
    case 3: return 16;
    case 32:  // SM_CXFRAME, SM_CYFRAME
    case 33: return 4;
    default: break;
  }
  // Without a QGuiApplication there is no screen to ask, and the screen metrics are 0.
  QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                                   : nullptr;
  if (!screen) return 0;
  switch (index) {
    case SM_CXSCREEN: return screen->geometry().width();
    case SM_CYSCREEN: return screen->geometry().height();
    case SM_CXFULLSCREEN: return screen->availableGeometry().width();
    case SM_CYFULLSCREEN: return screen->availableGeometry().height();
    default: return 0;
  }
}
