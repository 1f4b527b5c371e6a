// The pending-input poll and the error-by-code call.
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <thread>

#include "qkutl.h"

namespace {

constexpr int kUserBreak = 20273;

int16_t DefaultPoll() {
  // Only the calls due now: one that posts another must not keep us here.
  size_t due = UtlPendingDeferredCalls();
  size_t ran = 0;
  while (ran < due && UtlRunOneDeferredCall()) ++ran;
  if (ran == 0) {
    // Nothing ran: wait a little so that a waiting caller does not spin.
    if (QCoreApplication::instance()) {
      QTimer wake;
      wake.setSingleShot(true);
      wake.start(10);
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return UtlPollUserBreak() ? kUserBreak : 0;
}

UtlPendingInputHook g_poll = nullptr;

}  // namespace

UtlPendingInputHook UtlSetPendingInputHook(UtlPendingInputHook hook) { return std::exchange(g_poll, hook); }

int16_t UtlPollPendingInput() { return g_poll ? g_poll() : DefaultPoll(); }

CQkUserBreak::CQkUserBreak(int line, int column)
    : CQkException(kUserBreak, std::string(), line, column) {}

void UtlErrorByCode(int code, int line, int column) {
  if (code == 0) return;
  if (code == kUserBreak) throw CQkUserBreak(line, column);
  UtlReportMessage(code, "", line, column);
}
