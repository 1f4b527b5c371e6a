// The tracker base.
#include <utility>

#include "qkcmd.h"

// Null when the tracker has no item.
CQkSheetController* CQkCmdTracker::GetHost() {
  CQkCmdItem* item = GetItem();
  return item ? item->GetHost() : nullptr;
}

CQkGraphObject* CQkCmdTracker::GetGraphObject() {
  CQkCmdItem* item = GetItem();
  return item ? item->GetGraphObject() : nullptr;
}

// std::exchange stores the new state and returns the previous one.
int16_t CQkCmdTracker::SetTrackerState(int16_t state) { return std::exchange(state_, state); }
