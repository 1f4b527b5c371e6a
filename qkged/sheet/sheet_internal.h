// What the sheet controller's files share.
#pragma once

#include "qksheet.h"

// The redraw queue: graph objects to draw one by one, each held once and
// counted, so that one freed meanwhile cannot be reached.
struct CQkGraphSheetController::RedrawQueue : public CQkObject, public CQkTaskAllocated {
  CQkList objects{10};
};

// The messages sink, the output object of the loop's deferred call.
CQkObject* QkMessagesSinkForLoop();

// The library-wide tracker state back to its start: no tracker surface, the
// drag trackers' shared handle point at 0, 0.
void QkResetTrackerState();
void QkResetHandlePoint();  // the drag trackers' default handle point to 0, 0
