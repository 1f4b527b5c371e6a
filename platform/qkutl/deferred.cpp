#include <deque>

#include "qkutl.h"

namespace {

struct PendingCall {
  UtlCallId id;
  UtlDeferredRoutine routine;
  void* argument;
  intptr_t value;
  CQkDeferredCall* owner;  // holds a reference while pending
};

std::deque<PendingCall> g_queue;
UtlCallId g_nextId = 1;
UtlWakeHook g_wake = nullptr;

}  // namespace

UtlCallId CQkDeferredCall::Post(UtlDeferredRoutine routine, void* argument, intptr_t value) {
  AddReference();
  UtlCallId id = g_nextId++;
  g_queue.push_back({id, routine, argument, value, this});
  if (g_wake) g_wake();
  return id;
}

CQkDeferredCall* UtlNewDeferredCall(int kind, int flags) { return new CQkDeferredCall(kind, flags); }

bool UtlCancelDeferredCall(UtlCallId id) {
  for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
    if (it->id == id) {
      CQkDeferredCall* owner = it->owner;
      g_queue.erase(it);
      owner->ReleaseReference();
      return true;
    }
  }
  return false;
}

size_t UtlPendingDeferredCalls() { return g_queue.size(); }

size_t UtlRunOneDeferredCall() {
  if (g_queue.empty()) return 0;
  PendingCall call = g_queue.front();
  g_queue.pop_front();
  UtlRef<CQkDeferredCall> keep(call.owner);  // drops the queue's reference even if the call throws
  call.owner->ReleaseReference();
  call.routine(call.argument, call.value);
  return 1;
}

size_t UtlPumpDeferredCalls() {
  size_t ran = 0;
  while (UtlRunOneDeferredCall()) ++ran;
  return ran;
}

UtlWakeHook UtlSetDeferredWakeHook(UtlWakeHook hook) { return std::exchange(g_wake, hook); }
