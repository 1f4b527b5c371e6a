// Windows with procedures: sent and posted messages, timers and the
// screen's metrics.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>
#include <vector>

#include "qkutl.h"
#include "support/gui_app.h"
#include "win/window_procs.h"

namespace {

// Keeps what it was given as "message:wParam:lParam" strings, so one comparison of seen checks
// arrival order and both parameters together.
class Recorder : public CWinWindow {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(std::to_string(message) + ":" + std::to_string(wParam) + ":" + std::to_string(lParam));
    // Posting while handling goes behind what is queued already.
    if (message == WM_COMMAND && wParam == 1) PostMessage(GetSafeHwnd(), WM_COMMAND, 3, 0);
    // The answer is built from wParam, so a sent command 7 must come back as 107. That shows
    // SendMessage hands on the procedure's own result.
    return message == WM_COMMAND ? static_cast<LRESULT>(wParam) + 100 : 0;
  }
  std::vector<std::string> seen;
};

TEST(WindowProcs, SendCallsTheProcedureAndPostQueuesInOrder) {
  Recorder window;
  ASSERT_EQ(window.Create(20, 10), 1);
  EXPECT_EQ(window.Create(20, 10), 0);
  EXPECT_EQ(WinFromHandle(window.GetSafeHwnd()), &window);
  EXPECT_EQ(SendMessage(window.GetSafeHwnd(), WM_COMMAND, 7, -1), 107);
  EXPECT_EQ(PostMessage(window.GetSafeHwnd(), WM_COMMAND, 1, 0), 1);
  EXPECT_EQ(PostMessage(window.GetSafeHwnd(), WM_IDLEUPDATECMDUI, 2, 0), 1);
  // The sent message has already run; both posted ones wait until the pump below.
  EXPECT_EQ(window.seen.size(), 1u);
  UtlPumpDeferredCalls();
  // WM_COMMAND is 273 and WM_IDLEUPDATECMDUI is 867. Handling command 1 posts command 3, which
  // lands behind the waiting 867 and is still delivered by the same pump.
  EXPECT_EQ(window.seen, (std::vector<std::string>{"273:7:-1", "273:1:0", "867:2:0", "273:3:0"}));
}

TEST(WindowProcs, WindowsWithoutAProcedureAnswerNothing) {
  HWND plain = CreateClientWindow(4, 4);
  EXPECT_EQ(SendMessage(plain, WM_COMMAND, 1, 0), 0);
  EXPECT_EQ(PostMessage(plain, WM_COMMAND, 1, 0), 0);
  EXPECT_EQ(SetTimer(plain, 1, 10, nullptr), 0u);
  DestroyWindow(plain);
  // A message posted to a window that goes before it is delivered is dropped.
  auto* gone = new Recorder;
  gone->Create(4, 4);
  HWND handle = gone->GetSafeHwnd();
  PostMessage(handle, WM_COMMAND, 5, 0);
  delete gone;
  // The pump counts the queued entry although its window is gone and nothing receives it.
  EXPECT_EQ(UtlPumpDeferredCalls(), 1u);
  EXPECT_EQ(WinFromHandle(handle), nullptr);
}

TEST(WindowProcs, TimersSendTimerMessagesUntilKilled) {
  Recorder window;
  window.Create(4, 4);
  EXPECT_EQ(SetTimer(window.GetSafeHwnd(), 9, 1, nullptr), 9u);
  // Bounds the wait: a timer that does not fire ends the loop after ten seconds, and the assertion
  // fails instead of the test hanging.
  QElapsedTimer guard;
  guard.start();
  while (window.seen.empty() && guard.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  ASSERT_FALSE(window.seen.empty());
  EXPECT_EQ(window.seen.front(), "275:9:0");
  EXPECT_EQ(KillTimer(window.GetSafeHwnd(), 9), 1);
  EXPECT_EQ(KillTimer(window.GetSafeHwnd(), 9), 0);
}

int FixedMetrics(int index) { return index == SM_CXSCREEN ? 1024 : 768; }

TEST(WindowProcs, MetricsComeFromTheScreenOrTheHook) {
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYFULLSCREEN), 0);
  EXPECT_EQ(GetSystemMetrics(99), 0);
  WinMetricsHook previous = WinSetMetricsHook(FixedMetrics);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  // The hook outlives the test body, so the earlier one is put back for the tests that follow.
  WinSetMetricsHook(previous);
}

}  // namespace
