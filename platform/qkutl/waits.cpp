// Lock tokens, the sheet wait, the host's notices and the refresh notice, the exit list and the
// internal-error check.
#include <cstdlib>
#include <vector>

#include "qkutl.h"

namespace {

constexpr int kUserBreak = 20273;
constexpr int kInternalError = 75;

UtlNoticeHook g_notice = nullptr;
UtlRefreshHook g_refresh = nullptr;

std::vector<UtlExitRoutine>& ExitList() {
  static auto* routines = new std::vector<UtlExitRoutine>;  // outlives every static
  return *routines;
}

void RunExitList() {
  auto& routines = ExitList();
  while (!routines.empty()) {
    // Taken off before it runs, newest first, so a routine may add another and this loop runs that
    // too.
    UtlExitRoutine routine = routines.back();
    routines.pop_back();
    routine();
  }
}

}  // namespace

int16_t UtlPumpMessageStep() { return UtlPollPendingInput(); }

// A token holds 0 when free. The result is 1 only when this call took it.
int UtlTryLock(UtlLockToken* token) {
  if (!token || *token) return 0;
  *token = 1;
  return 1;
}

// Yields once and then tells whether the token is still held; repeating is left to the caller.
int UtlWaitLock(UtlLockToken* token) {
  UtlYield();
  return token && *token ? 1 : 0;
}

void UtlClearLock(UtlLockToken* token) {
  if (token) *token = 0;
}

// Returns 1 once busy says no, or at once without a test, and 0 on a user break or timeout. The
// timeout is in milliseconds, 1500 giving 1.5 seconds, and a negative one sets no limit. As busy
// is asked first, a timeout of 0 still succeeds when nothing is busy.
int UtlWaitSheet(UtlBusyTest busy, void* data, int, int32_t timeout) {
  double end = timeout >= 0 ? UtlGetTime() + timeout / 1000.0 : 0;
  while (busy && busy(data)) {
    if (UtlPumpMessageStep() == kUserBreak) return 0;
    if (timeout >= 0 && UtlGetTime() >= end) return 0;
  }
  return 1;
}

UtlNoticeHook UtlSetNoticeHook(UtlNoticeHook hook) { return std::exchange(g_notice, hook); }

void UtlGiveNotice(int notice, CQkObject* subject, intptr_t value) {
  if (g_notice) g_notice(notice, subject, value);
}

UtlRefreshHook UtlSetRefreshHook(UtlRefreshHook hook) { return std::exchange(g_refresh, hook); }

void UtlRefreshNotice() {
  if (g_refresh) g_refresh();
}

void UtlAtExit(UtlExitRoutine routine) {
  if (!routine) return;
  auto& routines = ExitList();
  if (routines.empty()) {
    static bool registered = false;
    // The runner is registered once; later routines join the list it empties.
    if (!registered) std::atexit(RunExitList);
    registered = true;
  }
  routines.push_back(routine);
}

bool UtlInternalReport(bool condition, std::string_view text) {
  if (!condition) UtlReportMessage(kInternalError, text, kUtlNoPosition, kUtlNoPosition);
  return condition;
}

// Reports first and then throws, so code after the call may rely on the condition.
bool UtlInternalCheck(bool condition, std::string_view text) {
  if (!UtlInternalReport(condition, text)) throw QkInternalError(std::string(text));
  return true;
}
