// What the sheet controller's files share.
#pragma once

#include <algorithm>
#include <cmath>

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

// Sheet coordinates from a float: rounded, held to 16 bits, NaN 0.
inline int16_t QkToSheetUnit(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0f, 32767.0f)));
}

// Graph points of an item's object to sheet points and back, through the
// item's drawer; without a drawer the values pass unchanged.
POINT QkForwardPoint(CQkCmdItem* item, const QkPointValue& graph);
QkPointValue QkBackwardPoint(CQkCmdItem* item, POINT point);

inline POINT QkOffsetPoint(POINT p, POINT offset) {
  return {static_cast<int16_t>(p.x + offset.x), static_cast<int16_t>(p.y + offset.y)};
}

// The page of the sheet (or container) in inches, from its units, page
// width and height; an automatic dimension is the printer's. False when one
// of the three is missing.
bool QkPageInches(CQkCmdObject* holder, float* width, float* height);
