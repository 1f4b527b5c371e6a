// Deferred calls: the queue, the running calls and the yield.
#include <QCoreApplication>

#include <algorithm>
#include <deque>
#include <vector>

#include "qkutl.h"

namespace {

struct PendingCall {
  UtlCallId id;
  UtlDeferredRoutine routine;
  void* argument;
  intptr_t value;
  CQkDeferredCall* owner;  // holds a reference while pending
  CQkObject* output;       // holds a reference while pending; may be null
};

// A call that is running; nested calls stack up.
struct RunningCall {
  CQkDeferredCall* owner;
  bool cancelled;
};

std::deque<PendingCall> g_queue;
std::vector<RunningCall*> g_running;
UtlCallId g_nextId = 1;
UtlWakeHook g_wake = nullptr;

void Drop(PendingCall& call) {
  if (call.output) call.output->ReleaseReference();
  call.owner->ReleaseReference();
}

bool Running(const CQkDeferredCall* owner) {
  return std::any_of(g_running.begin(), g_running.end(), [owner](const RunningCall* r) { return r->owner == owner; });
}

// Runs one call taken off the queue, with its output object current and its
// frame on the running stack; both are undone when the call throws.
void RunCall(PendingCall call) {
  UtlRef<CQkDeferredCall> keep(call.owner);  // drops the queue's reference even if the call throws
  UtlRef<CQkObject> output(call.output);
  Drop(call);
  RunningCall frame{call.owner, false};
  struct Scope {
    RunningCall* frame;
    CQkObject* previous;  // with a reference, when the output was switched
    bool switched;
    ~Scope() {
      g_running.erase(std::find(g_running.begin(), g_running.end(), frame));
      if (switched) {
        UtlSetOutputTarget(previous);
        if (previous) previous->ReleaseReference();
      }
    }
  } scope{&frame, nullptr, false};
  g_running.push_back(&frame);
  if (output) {
    scope.previous = UtlGetOutputTarget();
    if (scope.previous) scope.previous->AddReference();
    scope.switched = true;
    UtlSetOutputTarget(output.get());
  }
  // Redraws and timers run here: a failed internal check, already reported,
  // ends only its own call.
  try {
    call.routine(call.argument, call.value);
  } catch (const QkInternalError&) {
  }
}

}  // namespace

UtlCallId CQkDeferredCall::Post(UtlDeferredRoutine routine, void* argument, intptr_t value, CQkObject* output) {
  AddReference();
  if (output) output->AddReference();
  UtlCallId id = g_nextId++;
  g_queue.push_back({id, routine, argument, value, this, output});
  if (g_wake) g_wake();
  return id;
}

bool CQkDeferredCall::IsRunning() const { return Running(this); }

bool CQkDeferredCall::IsPending() const {
  return Running(this) ||
         std::any_of(g_queue.begin(), g_queue.end(), [this](const PendingCall& c) { return c.owner == this; });
}

bool CQkDeferredCall::Cancel() {
  bool any = false;
  for (RunningCall* r : g_running) {
    if (r->owner == this && !r->cancelled) r->cancelled = any = true;
  }
  // The queue's references may be the last ones: keep this object alive.
  UtlRef<CQkDeferredCall> keep(this);
  for (auto it = g_queue.begin(); it != g_queue.end();) {
    if (it->owner == this) {
      PendingCall call = *it;
      it = g_queue.erase(it);
      Drop(call);
      any = true;
    } else {
      ++it;
    }
  }
  return any;
}

CQkDeferredCall* UtlNewDeferredCall(int kind, int flags) { return new CQkDeferredCall(kind, flags); }

bool UtlCancelDeferredCall(UtlCallId id) {
  for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
    if (it->id == id) {
      PendingCall call = *it;
      g_queue.erase(it);
      Drop(call);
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
  RunCall(call);
  return 1;
}

size_t UtlPumpDeferredCalls() {
  size_t ran = 0;
  while (UtlRunOneDeferredCall()) ++ran;
  return ran;
}

UtlWakeHook UtlSetDeferredWakeHook(UtlWakeHook hook) { return std::exchange(g_wake, hook); }

int UtlYield() {
  // Only the calls due now: one that posts another must not keep us here.
  std::vector<UtlCallId> due;
  for (const PendingCall& c : g_queue) due.push_back(c.id);
  for (UtlCallId id : due) {
    auto it = std::find_if(g_queue.begin(), g_queue.end(), [id](const PendingCall& c) { return c.id == id; });
    if (it == g_queue.end() || Running(it->owner)) continue;
    PendingCall call = *it;
    g_queue.erase(it);
    RunCall(call);
  }
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
  return !g_running.empty() && g_running.back()->cancelled ? 1 : 0;
}
