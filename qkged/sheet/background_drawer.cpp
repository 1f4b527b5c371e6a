// The background drawer: contents made by a deferred pass into a render
// queue and painted from it as they come. The pass and the painting take
// turns on the one thread: the paint waits in the queue's waits, whose
// input poll runs the deferred calls, the pass among them.
#include <new>

#include "qkdrawers.h"
#include "sheet_internal.h"

namespace {

CQkDeferredCall* g_scheduler = nullptr;  // counted
int32_t g_instances = 0;

void LibraryExit() {
  QkHandOut<CQkDeferredCall>(&g_scheduler, nullptr);
  QkResetTrackerState();
}

struct LibraryStart {
  LibraryStart() {
    g_scheduler = nullptr;
    QkResetTrackerState();
    UtlAtExit(LibraryExit);
  }
} g_libraryStart;

// The current-surface slot set for a scope and restored after it.
struct CurrentSurface {
  explicit CurrentSurface(CQkDrawingSurface* surface) : saved(UtlGetTaskData()->pCurrentSurface) {
    UtlGetTaskData()->pCurrentSurface = surface;
  }
  ~CurrentSurface() { UtlGetTaskData()->pCurrentSurface = saved; }
  CQkDrawingSurface* saved;
};

}  // namespace

CQkBackgroundDrawer::CQkBackgroundDrawer(CQkGraphObject* object, CQkSheetController* host)
    : CQkDrawer(object, host) {
  if (!g_scheduler) {
    g_instances = 0;
    QkHandOut(&g_scheduler, UtlNewDeferredCall(1, 1));
  }
  ++g_instances;
  try {
    // Stopped: until a pass starts there is nothing to wait for.
    auto* queue = new CQkRenderQueue;
    queue->Stop();
    QkHandOut(&queue_, queue);
  } catch (...) {
    if (--g_instances == 0) QkHandOut<CQkDeferredCall>(&g_scheduler, nullptr);
    throw;
  }
}

CQkBackgroundDrawer::~CQkBackgroundDrawer() {
  // A pass still queued would run on a freed drawer.
  if (pass_) UtlCancelDeferredCall(pass_);
  if (--g_instances <= 0) {
    g_instances = 0;
    QkHandOut<CQkDeferredCall>(&g_scheduler, nullptr);
  }
  QkHandOut<CQkRenderQueue>(&queue_, nullptr);
}

CQkDeferredCall* CQkBackgroundDrawer::GetScheduler() { return g_scheduler; }
int32_t CQkBackgroundDrawer::GetInstanceCount() { return g_instances; }

int CQkBackgroundDrawer::IsComplete() { return startedCount_ == renderCount_ ? 1 : 0; }

void CQkBackgroundDrawer::Render() {
  CQkSheetController* host = GetHost();
  UtlRef<CQkDrawingSurface> surface(host ? host->GetSheetSurface() : nullptr);
  ++renderCount_;
  CurrentSurface current(surface.get());
  CQkDrawer::Render();
}

int CQkBackgroundDrawer::Paint(CQkDrawingSurface* target) {
  UtlRef<CQkDrawingSurface> surface(target);
  UtlRef<CQkObject> record;
  try {
    if (!IsComplete() && g_scheduler) {
      startedCount_ = renderCount_;
      QkHandOut(&queue_, new CQkRenderQueue);
      if (pass_) UtlCancelDeferredCall(pass_);  // its queue is gone: one pass is enough
      pass_ = g_scheduler->Post(RunBackgroundPass, this, 0);
    }
    if (!queue_) return 0;
    // The queue is read again at each step: a nested Render or Paint run
    // from the pumped input may have dropped or replaced it.
    UtlRef<CQkRenderQueue> queue(queue_);
    QueuePosition position = queue->WaitHead();
    while (position) {
      if (queue_ != queue.get()) break;
      record = UtlRef<CQkObject>(queue->WaitNext(&position));
      if (!record) break;
      if (!IsComplete() || UtlPollUserBreak()) {
        QkHandOut<CQkRenderQueue>(&queue_, nullptr);
        break;
      }
      if (surface) surface->DrawRecord(static_cast<CQkDrawRecord*>(record.get()));
    }
  } catch (...) {
    QkHandOut<CQkRenderQueue>(&queue_, nullptr);
    throw;
  }
  return 1;
}

int CQkBackgroundDrawer::RunBackgroundPass(void* argument, intptr_t) {
  auto* drawer = static_cast<CQkBackgroundDrawer*>(argument);
  drawer->pass_ = 0;
  UtlRef<CQkBackgroundDrawer> keep(drawer);
  // Whatever ends the pass, the paint waiting on the queue must see it end.
  UtlRef<CQkRenderQueue> queue(drawer->queue_);
  struct StopQueue {
    CQkRenderQueue* queue;
    ~StopQueue() {
      if (queue) queue->Stop();
    }
  } stop{queue.get()};
  try {
    CurrentSurface current(nullptr);
    drawer->DrawContents();
  } catch (const std::bad_alloc&) {
    // Out of memory: the pass ends with what it made.
  } catch (...) {
    drawer->passWord_ = 0;
    throw;
  }
  drawer->passWord_ = 0;
  return 0;
}
