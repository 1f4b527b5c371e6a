/*
 * Keeps small process-wide state: counters, the progress hook, the DDE flag and the line buffer
 * size. UtlInit and UtlExit form a pair, and the exit that brings their count back to zero flushes
 * the output. Captions and the end of busy work reach the same hook, if one is set.
 */
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "qkutl.h"

namespace {

int g_initCount = 0;
int g_busyEnds = 0;
int g_runsDone = 0;
int g_ddeAvailable = 0;
UtlProgressHook g_progress = nullptr;
uint16_t g_lineBuffer = 8192;

}  // namespace

void UtlInit() { ++g_initCount; }

int UtlGetInitCount() { return g_initCount; }

void UtlExit() {
  // An exit without a matching init is ignored, so the count stays at zero.
  if (g_initCount == 0) return;
  if (--g_initCount == 0) UtlFlushOutput();
}

UtlProgressHook UtlSetProgressHook(UtlProgressHook hook) { return std::exchange(g_progress, hook); }

void UtlSetProgressCaption(void*, const char* caption, int show) {
  if (g_progress) g_progress(caption ? caption : "", show != 0);
}

void UtlEndBusy() {
  ++g_busyEnds;
  if (g_progress) g_progress("", false);
}

void UtlNotifyRunDone() { ++g_runsDone; }
int UtlGetBusyEndCount() { return g_busyEnds; }
int UtlGetRunDoneCount() { return g_runsDone; }

// The result points at a static that the next call rewrites, so copy the value if it must last.
const uint16_t* UtlGetSetting(int setting) {
  if (setting != kUtlSettingLineBuffer) return nullptr;
  // Read anew on every call so the environment of the moment holds.
  g_lineBuffer = 8192;
  if (const char* text = std::getenv("QUVA_LINE_BUFFER")) {
    unsigned value = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    // The whole text must be a number from 1 to 65535: "4096" is taken, while "0", "70000" and
    // "12k" leave 8192.
    if (ec == std::errc() && ptr == end && value > 0 && value <= 0xFFFF) g_lineBuffer = static_cast<uint16_t>(value);
  }
  return &g_lineBuffer;
}

double UtlGetTime() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int32_t UtlForwardedService(int32_t) { return 0; }

void UtlSetDdeAvailable(int available) { g_ddeAvailable = available ? 1 : 0; }
int UtlIsDdeAvailable() { return g_ddeAvailable; }
void UtlShutDownDde() { g_ddeAvailable = 0; }
