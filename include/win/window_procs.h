// Windows as objects: a window procedure per window, sent and posted
// messages, timers and the screen's metrics. Message numbers keep their
// Windows values.
#pragma once

#include <cstdint>

#include "win/win.h"

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;

inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;  // run an update pass
inline constexpr UINT WM_INITIALUPDATE = 0x0364;    // a new view's first update
inline constexpr UINT WM_SIZECHILD = 0x0369;        // an in-place frame's child changed size

// A window whose messages come to its WindowProc. It owns its client window
// (made by Create, destroyed with the object).
class CWinWindow {
 public:
  CWinWindow() = default;
  virtual ~CWinWindow();
  CWinWindow(const CWinWindow&) = delete;
  CWinWindow& operator=(const CWinWindow&) = delete;

  // Makes the client window of the size; 0 when it cannot (a size below 1,
  // or the object already has one).
  BOOL Create(int width, int height);
  // Takes the messages of a window made elsewhere, which stays its maker's
  // to destroy; 0 when it cannot (no window, or the object has one).
  BOOL Adopt(HWND window);
  HWND GetSafeHwnd() const { return window_; }
  // 0 for messages it does not handle.
  virtual LRESULT WindowProc(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }

 private:
  HWND window_ = 0;
  bool owned_ = false;
};

CWinWindow* WinFromHandle(HWND window);  // null for a window without an object
// Calls the window's procedure now and gives its answer; 0 for a window
// without one.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message on the deferred calls, in order with every other
// deferred call; it reaches the procedure when they run, if the window is
// still there. 0 for a window without a procedure.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Timers on the event loop: every elapse milliseconds the window gets
// WM_TIMER with the id, or the routine is called when one is given. Setting
// an id again restarts it. The id, or 0 for a window without a procedure.
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC routine);
BOOL KillTimer(HWND window, UINT_PTR id);  // 0 for an unknown timer

// The screen: SM_CXSCREEN and SM_CYSCREEN the primary screen's size,
// SM_CXFULLSCREEN and SM_CYFULLSCREEN its available area, the bars 16 and
// the sizing frame 4 (see win/paint.h); 0 for other indexes and without a
// screen. Tests answer through the hook (null: the
// screen's).
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
int GetSystemMetrics(int index);
using WinMetricsHook = int (*)(int index);
WinMetricsHook WinSetMetricsHook(WinMetricsHook hook);  // gives the previous one
