// Drag trackers: the drag protocol, the line tracker of a line's two end
// points, and the single handle of a plot.
#include <cmath>

#include "qkdrawers.h"
#include "qktrackers.h"
#include "sheet_internal.h"

namespace {

// Handed out by address from the base GetHandlePoint, so a value written through that pointer is
// seen by each tracker that uses the base version.
POINT g_handlePoint{0, 0};  // the default handle point, shared

intptr_t Self(CQkTracker* tracker) { return reinterpret_cast<intptr_t>(tracker); }

}  // namespace

// The sheet point starts as a copy of the graph point, so an item that is no CQkDrawer, or a
// transform that gives up early, leaves the coordinates as they came.
POINT QkForwardPoint(CQkCmdItem* item, const QkPointValue& graph) {
  QkPointValue sheet = graph;
  if (auto* drawer = dynamic_cast<CQkDrawer*>(item)) drawer->TransformForward(&graph, &sheet);
  return {QkToSheetUnit(sheet.x), QkToSheetUnit(sheet.y)};
}

// The inverse of QkForwardPoint, with the same pass-through when there is no drawer. The result
// stays in floating point.
QkPointValue QkBackwardPoint(CQkCmdItem* item, POINT point) {
  QkPointValue sheet{static_cast<float>(point.x), static_cast<float>(point.y)};
  QkPointValue graph = sheet;
  if (auto* drawer = dynamic_cast<CQkDrawer*>(item)) drawer->TransformBackward(&sheet, &graph);
  return graph;
}

void QkResetHandlePoint() { g_handlePoint = {0, 0}; }

// ---------------------------------------------------------------- the drag protocol

CQkDragTracker::CQkDragTracker(CQkCmdItem* item) : CQkTracker(1), item_(item) {
  if (item_) item_->AddReference();
}

CQkDragTracker::~CQkDragTracker() {
  QkHandOut<CQkCmdObject>(&listener_, nullptr);
  if (item_) item_->ReleaseReference();
}

CQkCmdItem* CQkDragTracker::GetItem() { return item_; }

void CQkDragTracker::SetListener(CQkCmdObject* listener) { QkHandOut(&listener_, listener); }

CQkCmdObject* CQkDragTracker::GetListener() { return listener_; }

POINT* CQkDragTracker::GetHandlePoint(int16_t) { return &g_handlePoint; }

int CQkDragTracker::MoveHandleBy(int16_t, POINT) { return 0; }

// A dragId_ of 0 means no drag is running, so a second begin is refused until EndTrack or
// CommitTrack clears it. The listener is told before the first feedback is drawn.
int CQkDragTracker::BeginTrack(intptr_t id) {
  if (dragId_ != 0) return 0;
  if (listener_) listener_->BeginTrack(Self(this));
  dragId_ = static_cast<int32_t>(id);
  // The bounds at the start of the drag, kept for the invalidation in EndTrack and CommitTrack.
  GetBounds(&geometry_);
  DrawFeedback();
  return 1;
}

// The order matters: the old feedback is erased while the drawn geometry is still the old one,
// then UpdateGeometry takes over the new positions and the feedback is drawn again. Updating first
// would erase in the wrong place and leave the old outline behind.
int CQkDragTracker::TrackTo(intptr_t id) {
  if (static_cast<int32_t>(id) != dragId_) return 0;
  DrawFeedback();  // erases
  UpdateGeometry();
  DrawFeedback();
  if (listener_) listener_->TrackTo(Self(this));
  return 1;
}

// Takes the feedback off and frees the tracker for another drag. Without a host the listener is
// not told, but dragId_ is cleared all the same.
int CQkDragTracker::EndTrack(intptr_t id) {
  if (static_cast<int32_t>(id) != dragId_) return 0;
  DrawFeedback();  // erases
  if (CQkSheetController* host = item_ ? item_->GetHost() : nullptr) {
    host->InvalidateFeedbackRect(&geometry_);
    if (listener_) listener_->EndTrack(Self(this));
  }
  dragId_ = 0;
  return 1;
}

// Unlike EndTrack it tells the listener even without a host and does not draw the feedback.
int CQkDragTracker::CommitTrack(intptr_t id) {
  if (static_cast<int32_t>(id) != dragId_) return 0;
  if (CQkSheetController* host = item_ ? item_->GetHost() : nullptr) host->InvalidateFeedbackRect(&geometry_);
  if (listener_) listener_->CommitTrack(Self(this));
  // Comes after the listener's commit, so that the tracker reads back what the object holds by
  // then.
  UpdateFromObject();
  dragId_ = 0;
  return 1;
}

// ---------------------------------------------------------------- line trackers

namespace {

int SetStart(CQkCmdTarget* target, void* value) {
  return static_cast<CQkLineTracker*>(target)->SetStoredStart(static_cast<const QkPointValue*>(value));
}

int SetEnd(CQkCmdTarget* target, void* value) {
  return static_cast<CQkLineTracker*>(target)->SetStoredEnd(static_cast<const QkPointValue*>(value));
}

// Routes the two set-attribute commands to the stored end points. The zero entry ends the table,
// and commandMap names the CQkCmdTarget map as its base.
const QKCMDMAP_ENTRY kLineEntries[] = {
    {kCmdSetAttribute + kQkAttrLineStart, 0, SetStart},
    {kCmdSetAttribute + kQkAttrLineEnd, 0, SetEnd},
    {0, 0, nullptr},
};

}  // namespace

const QKCMDMAP CQkLineTracker::commandMap = {&CQkCmdTarget::commandMap, kLineEntries};

const QKCMDMAP* CQkLineTracker::GetCommandMap() const { return &commandMap; }

CQkLineTracker::CQkLineTracker(int16_t, CQkCmdItem* item) : CQkDragTracker(item) { UpdateFromObject(); }

// Loads both the drawn pair (start_, end_) and the stored pair. An attribute that can't be read
// leaves its end point as it was.
void CQkLineTracker::UpdateFromObject() {
  CQkCmdItem* item = GetItem();
  CQkGraphObject* object = item ? item->GetGraphObject() : nullptr;
  if (!object) return;
  CQkAttrValue start(kQkAttrLineStart, QkPointValue{0, 0});
  if (start.Fill(object)) start_ = storedStart_ = QkForwardPoint(item, start.Point());
  CQkAttrValue end(kQkAttrLineEnd, QkPointValue{0, 0});
  if (end.Fill(object)) end_ = storedEnd_ = QkForwardPoint(item, end.Point());
}

// Changes only the stored point. With start_ at 10,10 and a new point at 30,10, the line is still
// drawn from 10,10 until UpdateGeometry copies the stored one, which lets TrackTo erase the old
// line first.
int CQkLineTracker::SetStoredStart(const QkPointValue* point) {
  if (!point) return 0;
  storedStart_ = QkForwardPoint(GetItem(), *point);
  return 1;
}

int CQkLineTracker::SetStoredEnd(const QkPointValue* point) {
  if (!point) return 0;
  storedEnd_ = QkForwardPoint(GetItem(), *point);
  return 1;
}

void CQkLineTracker::UpdateGeometry() {
  start_ = storedStart_;
  end_ = storedEnd_;
}

// An index other than 0 means the end point. The pointer leads to the stored point, not the drawn
// one.
POINT* CQkLineTracker::GetHandlePoint(int16_t index) { return index == 0 ? &storedStart_ : &storedEnd_; }

// Measured from the drawn start: a point at 120,80 with start_ at 100,50 gives 20,30.
int CQkLineTracker::GetHandleOffset(const POINT* point, POINT* offset) {
  if (!point || !offset) return 0;
  *offset = {static_cast<int16_t>(point->x - start_.x), static_cast<int16_t>(point->y - start_.y)};
  return 1;
}

// The integer carries the address of two floats, which receive the start point in the object's
// units.
int32_t CQkLineTracker::QueryInfo(intptr_t out) {
  auto* values = reinterpret_cast<float*>(out);
  if (!values) return 0;
  QkPointValue graph = QkBackwardPoint(GetItem(), start_);
  values[0] = graph.x;
  values[1] = graph.y;
  return 1;
}

int CQkLineTracker::ApplyPoint(uint16_t id, POINT point) {
  CQkAttrValue value(id, QkBackwardPoint(GetItem(), point));
  return value.Apply(GetListener(), this);
}

// The offset counts from the drawn point, not from the stored one. An index other than 0 or 1
// moves nothing and still answers 1.
int CQkLineTracker::MoveHandleBy(int16_t index, POINT offset) {
  if (!GetListener()) return 0;
  if (index == 0) ApplyPoint(kQkAttrLineStart, QkOffsetPoint(start_, offset));
  if (index == 1) ApplyPoint(kQkAttrLineEnd, QkOffsetPoint(end_, offset));
  return 1;
}

int CQkLineTracker::MoveBy(POINT offset) {
  if (!GetListener()) return 0;
  ApplyPoint(kQkAttrLineStart, QkOffsetPoint(start_, offset));
  ApplyPoint(kQkAttrLineEnd, QkOffsetPoint(end_, offset));
  return 1;
}

// Draws the two end handles; the line between them is drawn by DrawHandles.
void CQkLineTracker::DrawOn(CQkDrawingSurface* surface) {
  CQkPointTracker(this, 0).DrawOn(surface);
  CQkPointTracker(this, 1).DrawOn(surface);
}

void CQkLineTracker::DrawHandles(CQkDrawingSurface* surface) {
  if (!surface) return;
  surface->MoveTo(&start_);
  surface->LineTo(&end_);
}

// The start handle is tried first and wins where the two overlap.
CQkCmdItem* CQkLineTracker::HitTest(const POINT* point) {
  if (CQkCmdItem* hit = CQkPointTracker(this, 0).HitTest(point)) return hit;
  return CQkPointTracker(this, 1).HitTest(point);
}

int CQkLineTracker::GetBounds(QkRect* bounds) {
  QkRect first{0, 0, 0, 0}, second{0, 0, 0, 0};
  if (!bounds || !CQkPointTracker(this, 0).GetBounds(&first) || !CQkPointTracker(this, 1).GetBounds(&second))
    return 0;
  *bounds = GsysUnionRect(first, second);
  return 1;
}

int CQkLineTracker::InvalidateBounds(int16_t mode) {
  if (!GetItem()) return 0;
  CQkPointTracker(this, 0).InvalidateBounds(mode);
  CQkPointTracker(this, 1).InvalidateBounds(mode);
  return 1;
}

// ---------------------------------------------------------------- the plot's single handle

CQkSingleHandleTracker::CQkSingleHandleTracker(CQkCmdItem* item, int16_t) : CQkDragTracker(item) { UpdateFromObject(); }

// Only slot 1 follows the plot's image offset; an item that is no plot drawer leaves both slots
// alone.
void CQkSingleHandleTracker::UpdateFromObject() {
  auto* plot = dynamic_cast<CQkPlotDrawer*>(GetItem());
  if (!plot) return;
  POINT offset{0, 0};
  plot->GetImageOffset(&offset);
  current_[1] = stored_[1] = offset;
}

void CQkSingleHandleTracker::UpdateGeometry() { current_[1] = stored_[1]; }

POINT* CQkSingleHandleTracker::GetHandlePoint(int16_t index) { return &stored_[index == 0 ? 0 : 1]; }

CQkCmdItem* CQkSingleHandleTracker::HitTest(const POINT* point) { return CQkPointTracker(this, 1).HitTest(point); }

int CQkSingleHandleTracker::GetBounds(QkRect* bounds) { return CQkPointTracker(this, 1).GetBounds(bounds); }

void CQkSingleHandleTracker::DrawOn(CQkDrawingSurface* surface) { CQkPointTracker(this, 1).DrawOn(surface); }

int CQkSingleHandleTracker::InvalidateBounds(int16_t mode) {
  return GetItem() ? CQkPointTracker(this, 1).InvalidateBounds(mode) : 0;
}

// Ending a drag counts as committing it: the listener gets CommitTrack and the handle is reloaded
// from the plot.
int CQkSingleHandleTracker::EndTrack(intptr_t id) { return CommitTrack(id); }
