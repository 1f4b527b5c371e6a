// Pauses of scripts and the debugger output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "qkutl.h"

namespace {

CQkPauseTarget* g_pauseTarget = nullptr;
// A member left empty falls back to the steady clock or to a real thread sleep.
UtlPauseClock g_clock;

int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t Now() { return g_clock.now ? g_clock.now() : SteadyMilliseconds(); }

void Sleep(int64_t milliseconds) {
  if (g_clock.sleep)
    g_clock.sleep(milliseconds);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

CQkPauseTarget* UtlGetPauseTarget() { return g_pauseTarget; }

void UtlSetPauseTarget(CQkPauseTarget* target) {
  // Referenced before the old one is released, so setting the same target again cannot destroy it.
  if (target) target->AddReference();
  if (CQkPauseTarget* old = std::exchange(g_pauseTarget, target)) old->ReleaseReference();
}

void UtlBeginPause(CQkPauseTarget* target) {
  if (target) target->BeginPause();
}

void UtlEndPause(CQkPauseTarget* target) {
  if (target) target->EndPause();
}

UtlPauseClock UtlSetPauseClock(UtlPauseClock clock) { return std::exchange(g_clock, clock); }

// Returns 1 once the time has passed and 0 on a user break, which is looked for before each slice
// of sleep and once more at the end. A zero or negative time makes only that last check.
int UtlPauseFor(int64_t milliseconds) {
  int64_t start = Now();
  // A deadline past the clock's range waits as long as the clock can count.
  int64_t deadline = milliseconds > INT64_MAX - start ? INT64_MAX : start + milliseconds;
  for (int64_t now = start; now < deadline; now = Now()) {
    if (UtlUserBreakPending()) return 0;
    // The last slice is cut to the time left, so it does not run past the deadline.
    Sleep(deadline - now < kUtlPauseSlice ? deadline - now : kUtlPauseSlice);
  }
  return UtlUserBreakPending() ? 0 : 1;
}

void UtlDebugOutput(const char* text) {
  const char* path = std::getenv("QUVA_DEBUG_LOG");
  // An unset or empty path turns the output off.
  if (!text || !path || !*path) return;
  if (std::FILE* file = std::fopen(path, "ab")) {
    std::fputs(text, file);
    std::fclose(file);
  }
}
