// The standard beep goes to whatever sink the host installed; without one
// the beep is silent.
#include <utility>

#include "qkutl.h"

namespace {
UtlBeepSink g_beepSink = nullptr;
}  // namespace

UtlBeepSink UtlSetBeepSink(UtlBeepSink sink) { return std::exchange(g_beepSink, sink); }

void UtlBeep() {
  if (g_beepSink) g_beepSink();
}
