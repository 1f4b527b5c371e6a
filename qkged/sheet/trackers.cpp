// The tracker base, the library-wide handle switches and the point
// trackers that draw one handle each.
#include <cstring>

#include "qktrackers.h"
#include "sheet_internal.h"

namespace {

// Only DrawFeedback reads these flags: kQkNoHandles suppresses the handles altogether,
// kQkHandlesInGraphsOnly limits them to objects that pass QkIsGraphOrSheet. QkResetTrackerState
// leaves the flags as they are.
uint32_t g_drawMode = 0;
CQkDrawingSurface* g_trackerSurface = nullptr;  // counted
// The last answer of the graph test and the item it was asked for (not
// counted: only its address is compared).
CQkCmdItem* g_testedItem = nullptr;
// Means something only while g_testedItem holds the item being drawn; after the item is cleared it
// is worked out again before use.
int g_testedAnswer = 1;

}  // namespace

uint32_t QkGetTrackerDrawMode() { return g_drawMode; }

// Returns the flags that were in force before, so a caller can put them back when it is done.
uint32_t QkSetTrackerDrawMode(uint32_t flags) { return std::exchange(g_drawMode, flags); }

// Null gives up the held surface, after which DrawFeedback draws on the host's sheet surface
// again.
void QkSetTrackerSurface(CQkDrawingSurface* surface) { QkHandOut(&g_trackerSurface, surface); }

CQkDrawingSurface* QkGetTrackerSurface() { return g_trackerSurface; }

// The tested item has to be forgotten here because it is compared by address: a later item
// allocated at the same address would otherwise inherit the old answer.
void QkResetTrackerState() {
  QkSetTrackerSurface(nullptr);
  g_testedItem = nullptr;
  QkResetHandlePoint();
}

// An object without a parent fails at once, even a sheet. Otherwise it passes if its own type is
// the sheet type or if its parent's kind, not its own, is named "Graph".
int QkIsGraphOrSheet(CQkCmdObject* object) {
  if (!object) return 0;
  CQkCmdObject* parent = object->GetParentObject();
  if (!parent) return 0;
  // Looked up once, on the first call that gets this far. A negative id turns the type test off,
  // and then the parent's kind alone decides.
  static const int32_t sheetType = CmdGetTypeId(kGsysGraphSheetType);
  if (sheetType >= 0 && object->GetTypeId() == sheetType) return 1;
  const char* kind = parent->GetKindName();
  return kind && std::strcmp(kind, "Graph") == 0 ? 1 : 0;
}

// ---------------------------------------------------------------- the tracker base

void CQkTracker::Redraw() {
  CQkSheetController* host = GetHost();
  if (!host) return;
  UtlRef<CQkDrawingSurface> surface(host->GetSheetSurface());
  if (surface) DrawOn(surface.get());
}

// Returns 1 only when an invalidation was requested; without an item, a host or bounds it returns
// 0 and the sheet is left alone.
int CQkTracker::InvalidateBounds(int16_t mode) {
  CQkCmdItem* item = GetItem();
  CQkSheetController* host = item ? item->GetHost() : nullptr;
  if (!host) return 0;
  QkRect bounds{0, 0, 0, 0};
  if (!GetBounds(&bounds)) return 0;
  QkInvalidateSheetRect(host, mode, &bounds);
  return 1;
}

// Draws the handles in an inverting raster mode, so a second call with the handles at the same
// place on the same surface restores the pixels. A moving drag therefore has to call it once at
// the old position before the handles move and once at the new one.
void CQkTracker::DrawFeedback() {
  CQkCmdItem* item = GetItem();
  CQkSheetController* host = item ? item->GetHost() : nullptr;
  if (!host) return;
  int answer = 1;
  // The graph test runs once per item rather than on each feedback call, which comes in pairs
  // during a drag.
  if (g_drawMode & kQkHandlesInGraphsOnly) {
    if (item != g_testedItem) {
      g_testedAnswer = QkIsGraphOrSheet(GetGraphObject());
      g_testedItem = item;
    }
    answer = g_testedAnswer;
  } else {
    // Forgetting the item makes the first restricted call after this one test afresh.
    g_testedItem = nullptr;
  }
  if (!answer || (g_drawMode & kQkNoHandles)) return;
  // A tracker surface set for the library takes precedence over the host's, but the item still
  // needs a host to get this far.
  UtlRef<CQkDrawingSurface> surface(g_trackerSurface ? g_trackerSurface : host->GetSheetSurface());
  if (!surface) return;
  surface->SelectClipRegion(nullptr);
  int previous = surface->SetRasterOp(R2_NOTXORPEN);
  int16_t colour = 0, width = 0, style = 101;
  surface->SetLineColor(&colour);
  surface->SetLineWidth(&width);
  surface->SetLineStyle(&style);
  DrawHandles(surface.get());
  // Only the raster operation is put back. The clip selection and the line attributes set above
  // stay on the surface.
  surface->SetRasterOp(previous);
}

// ---------------------------------------------------------------- point trackers

CQkPointTracker::CQkPointTracker(CQkDragTracker* parent, int16_t index) : CQkTracker(1), parent_(parent), index_(index) {
  // The reference keeps the parent alive as long as this tracker, and the destructor gives it
  // back. A null parent is allowed, which is why the methods below test for it.
  if (parent_) parent_->AddReference();
}

// Delegates to the main constructor so that the copy takes its own reference on the parent,
// matching the one its destructor releases.
CQkPointTracker::CQkPointTracker(const CQkPointTracker& other) : CQkPointTracker(other.parent_, other.index_) {}

CQkPointTracker::~CQkPointTracker() {
  if (parent_) parent_->ReleaseReference();
}

CQkPointTracker* CQkPointTracker::Duplicate() { return new CQkPointTracker(*this); }

CQkCmdItem* CQkPointTracker::GetItem() { return parent_ ? parent_->GetItem() : nullptr; }

// A point tracker keeps no tracking state of its own: all four steps run on the parent, and
// without one they answer 0.
int CQkPointTracker::BeginTrack(intptr_t id) { return parent_ ? parent_->BeginTrack(id) : 0; }
int CQkPointTracker::TrackTo(intptr_t id) { return parent_ ? parent_->TrackTo(id) : 0; }
int CQkPointTracker::EndTrack(intptr_t id) { return parent_ ? parent_->EndTrack(id) : 0; }
int CQkPointTracker::CommitTrack(intptr_t id) { return parent_ ? parent_->CommitTrack(id) : 0; }

// The distance from the handle to the point: a handle at (100, 40) and a point at (103, 38) give
// (3, -2). On failure the offset is not written.
int CQkPointTracker::GetHandleOffset(const POINT* point, POINT* offset) {
  POINT* handle = parent_ ? parent_->GetHandlePoint(index_) : nullptr;
  if (!handle || !point || !offset) return 0;
  *offset = {static_cast<int16_t>(point->x - handle->x), static_cast<int16_t>(point->y - handle->y)};
  return 1;
}

int CQkPointTracker::MoveBy(POINT offset) { return parent_ ? parent_->MoveHandleBy(index_, offset) : 0; }

// Draws all that the parent draws as handles, not just this point; the single box is DrawOn's
// work.
void CQkPointTracker::DrawHandles(CQkDrawingSurface* surface) {
  if (parent_) parent_->DrawHandles(surface);
}

// The box is built in device units, so a handle keeps its size on screen whatever the scale. A
// device point (50, 60) gives the corners (46, 64) and (54, 56), which are then converted back to
// logical units.
int CQkPointTracker::GetBounds(QkRect* bounds) {
  CQkCmdItem* item = GetItem();
  CQkSheetController* host = item ? item->GetHost() : nullptr;
  UtlRef<CQkDrawingSurface> surface(host ? host->GetSheetSurface() : nullptr);
  POINT* handle = parent_ ? parent_->GetHandlePoint(index_) : nullptr;
  if (!surface || !handle || !bounds) return 0;
  // Converted in a copy, because the handle pointer leads to the parent's own point and the
  // conversion writes in place.
  POINT p = *handle;
  surface->LogicalToDevice(&p, 1);
  POINT corners[2] = {{static_cast<int16_t>(p.x - 4), static_cast<int16_t>(p.y + 4)},
                      {static_cast<int16_t>(p.x + 4), static_cast<int16_t>(p.y - 4)}};
  surface->DeviceToLogical(corners, 2);
  *bounds = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return 1;
}

// A hit returns a new tracker from the virtual Duplicate, so it has the class of the one hit; a
// miss returns null.
CQkCmdItem* CQkPointTracker::HitTest(const POINT* point) {
  QkRect box{0, 0, 0, 0};
  if (!point || !GetBounds(&box) || !GsysPointInRect(box, *point)) return nullptr;
  return Duplicate();
}

bool CQkPointTracker::PrepareHandle(CQkDrawingSurface* surface, QkRect* box) {
  CQkCmdItem* item = GetItem();
  CQkSheetController* host = item ? item->GetHost() : nullptr;
  // The bounds come before any attribute is set, so a handle that cannot be placed leaves the
  // surface unchanged.
  if (!surface || !host || !GetBounds(box)) return false;
  int16_t width = 0, colour = 0, style = 1, pattern = 0;
  int16_t fill = 10;
  // The parent's state is asked only when the host does not show handles; otherwise the first fill
  // colour stands.
  if (!host->AreHandlesShown() && (!parent_ || parent_->QueryTrackerState())) fill = 2;
  surface->SetLineWidth(&width);
  surface->SetLineColor(&colour);
  surface->SetLineStyle(&style);
  surface->SetFillPattern(&pattern);
  surface->SetFillColor(&fill);
  return true;
}

void CQkPointTracker::DrawOn(CQkDrawingSurface* surface) {
  QkRect box{0, 0, 0, 0};
  if (PrepareHandle(surface, &box)) surface->DrawRectangle(&box);
}

CQkShapedPointTracker::CQkShapedPointTracker(CQkDragTracker* parent, int16_t index, int16_t shape)
    : CQkPointTracker(parent, index), shape_(shape) {}

CQkShapedPointTracker::CQkShapedPointTracker(const CQkShapedPointTracker& other)
    : CQkPointTracker(other), shape_(other.shape_) {}

// Without this override a hit on a shaped handle would return a plain one, which draws a
// rectangle.
CQkPointTracker* CQkShapedPointTracker::Duplicate() { return new CQkShapedPointTracker(*this); }

void CQkShapedPointTracker::DrawOn(CQkDrawingSurface* surface) {
  QkRect box{0, 0, 0, 0};
  if (!PrepareHandle(surface, &box)) return;
  // The box's first corner is its left-bottom one, the second its right-top.
  int16_t left = box.x0, bottom = box.y0, right = box.x1, top = box.y1;
  // The sums are made in int and cannot overflow 16 bits: left 40 and right 60 give 50, and the
  // circle below gets the radius 10.
  auto cx = static_cast<int16_t>((left + right) / 2), cy = static_cast<int16_t>((bottom + top) / 2);
  auto triangle = [&](POINT a, POINT b, POINT c) {
    // The first point is repeated at the end to close the outline.
    POINT points[4] = {a, b, c, a};
    surface->DrawPolygon(points, 4);
  };
  switch (shape_) {
    case 0: surface->DrawRectangle(&box); break;
    case 1: {
      POINT centre{cx, cy};
      surface->DrawCircle(&centre, static_cast<float>(right - cx));
      break;
    }
    // The four triangles point up, down, left and right, in the order of the shape numbers 2 to 5.
    case 2: triangle({left, bottom}, {cx, top}, {right, bottom}); break;
    case 3: triangle({left, top}, {cx, bottom}, {right, top}); break;
    case 4: triangle({left, cy}, {right, top}, {right, bottom}); break;
    case 5: triangle({left, bottom}, {left, top}, {right, cy}); break;
    // An unknown shape draws nothing, though the surface attributes have already been changed.
    default: break;
  }
}
