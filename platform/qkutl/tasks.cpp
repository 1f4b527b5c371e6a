/*
 * Creates, idles and ends the objects that other code registers as a slot pointer with a factory.
 * UtlStartTask runs each factory and, where the slot is then filled, init and enter. UtlEndTask
 * works through the slots in reverse and empties them, but the registrations stay for a next
 * start.
 */
#include <vector>

#include "qkutl.h"

namespace {

struct TaskSlot {
  CQkTaskHolder** slot;
  UtlTaskFactory factory;
};

// Registration happens from static initialisers of other libraries, so the
// list is made on first use.
std::vector<TaskSlot>& Slots() {
  static std::vector<TaskSlot> slots;
  return slots;
}

bool g_taskStarted = false;

}  // namespace

void UtlRegisterTaskSlot(CQkTaskHolder** slot, UtlTaskFactory factory) {
  if (!slot || !factory) return;
  Slots().push_back({slot, factory});
  // A slot registered after the start is set up at once, since UtlStartTask will not visit it.
  if (g_taskStarted && factory(slot) && *slot) {
    (*slot)->OnTaskInit();
    (*slot)->OnTaskEnter();
  }
}

void UtlUnregisterTaskSlot(CQkTaskHolder** slot) {
  auto& slots = Slots();
  for (auto it = slots.begin(); it != slots.end(); ++it) {
    if (it->slot == slot) {
      slots.erase(it);
      return;
    }
  }
}

void UtlStartTask() {
  if (g_taskStarted) return;
  g_taskStarted = true;
  for (const TaskSlot& s : Slots()) {
    if (!s.factory(s.slot) || !*s.slot) continue;
    (*s.slot)->OnTaskInit();
    (*s.slot)->OnTaskEnter();
  }
}

void UtlIdleTask() {
  for (const TaskSlot& s : Slots())
    if (*s.slot) (*s.slot)->OnTaskIdle();
}

void UtlEndTask() {
  if (!g_taskStarted) return;
  g_taskStarted = false;
  auto& slots = Slots();
  for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
    // Emptied before the callbacks, so none of them finds the ending object through the slot; the
    // last call drops the slot's reference.
    CQkTaskHolder* holder = std::exchange(*it->slot, nullptr);
    if (!holder) continue;
    holder->OnTaskLeave();
    holder->OnTaskRelease();
    holder->ReleaseReference();
  }
}
