// The display-list records: each replays its call with its own copies.
#include <new>

#include "qkrecords.h"
#include "surface_internal.h"

namespace {

// Copies the corners as recorded, without sorting them, and leaves the caller's RECT alone when it
// returns 0.
int16_t RectBounds(const QkRect& r, RECT* bounds) {
  if (!bounds) return 0;
  *bounds = {r.x0, r.y0, r.x1, r.y1};
  return 1;
}

// The box of the points; none without points.
int16_t PointsBounds(const POINT* pts, int n, RECT* bounds) {
  if (!pts || n <= 0) return 0;
  return RectBounds(QkBoundsOf(pts, n), bounds);
}

// A counted array with the values, held by the caller's reference; null when
// memory ran out.
template <class A, class T>
A* NewArray(const T* values, int count) {
  A* array = nullptr;
  try {
    array = new A;
    // The reference is taken before the insertion so that the catch block can release a half-built
    // array when InsertAt throws. If new itself throws, array is still null and there is nothing
    // to release.
    array->AddReference();
    array->InsertAt(0, values, count);
  } catch (const std::bad_alloc&) {
    if (array) array->ReleaseReference();
    return nullptr;
  }
  return array;
}

template <class A>
void Drop(A** array) {
  // Gets the fields of the polygon records, which are null when NewArray ran out of memory, so a
  // null *array has to be acceptable here.
  QkHandOut<A>(array, nullptr);
}

}  // namespace

// The clip and state records pass on the target's own result, while the drawing records return 0
// whatever happened. A null target also gives 0.
int CQkSaveClipRecord::Replay(CQkDrawingSurface* t) { return t ? t->SaveClip() : 0; }
int CQkRestoreClipRecord::Replay(CQkDrawingSurface* t) { return t ? t->RestoreClip() : 0; }

int CQkDrawRectangleRecord::Replay(CQkDrawingSurface* t) {
  if (t) t->DrawRectangle(&rect_);
  return 0;
}
int16_t CQkDrawRectangleRecord::GetBounds(RECT* b) { return RectBounds(rect_, b); }
int CQkIntersectClipRectRecord::Replay(CQkDrawingSurface* t) { return t ? t->IntersectClipRect(&rect_) : 0; }

int CQkDrawRoundRectRecord::Replay(CQkDrawingSurface* t) {
  if (t) t->DrawRoundRect(&rect_, &corner_);
  return 0;
}
int16_t CQkDrawRoundRectRecord::GetBounds(RECT* b) { return RectBounds(rect_, b); }
int CQkIntersectClipRoundRectRecord::Replay(CQkDrawingSurface* t) {
  return t ? t->IntersectClipRoundRect(&rect_, &corner_) : 0;
}
// A clip draws nothing itself, so it reports no box and leaves the RECT unwritten; callers must
// test the result before reading it.
int16_t CQkIntersectClipRoundRectRecord::GetBounds(RECT*) { return 0; }

int CQkDrawEllipseRecord::Replay(CQkDrawingSurface* t) {
  if (t) t->DrawEllipse(&rect_);
  return 0;
}
int16_t CQkDrawEllipseRecord::GetBounds(RECT* b) { return RectBounds(rect_, b); }
int CQkIntersectClipEllipseRecord::Replay(CQkDrawingSurface* t) { return t ? t->IntersectClipEllipse(&rect_) : 0; }
int16_t CQkIntersectClipEllipseRecord::GetBounds(RECT*) { return 0; }

int CQkDrawArcRecord::Replay(CQkDrawingSurface* t) {
  if (t) t->DrawArc(&rect_, &start_, &end_);
  return 0;
}
// The box is that of the whole ellipse, whatever part the arc covers: a quarter arc in {0, 0, 100,
// 100} still reports all of it. Chords and pies do the same.
int16_t CQkDrawArcRecord::GetBounds(RECT* b) { return RectBounds(rect_, b); }
int CQkDrawChordRecord::Replay(CQkDrawingSurface* t) {
  if (t) t->DrawChord(&rect_, &start_, &end_);
  return 0;
}
int16_t CQkDrawChordRecord::GetBounds(RECT* b) { return RectBounds(rect_, b); }
int CQkDrawPieRecord::Replay(CQkDrawingSurface* t) {
  if (t) t->DrawPie(&rect_, &start_, &end_);
  return 0;
}
int16_t CQkDrawPieRecord::GetBounds(RECT* b) { return RectBounds(rect_, b); }
int CQkIntersectClipChordRecord::Replay(CQkDrawingSurface* t) {
  return t ? t->IntersectClipChord(&rect_, &start_, &end_) : 0;
}
int CQkIntersectClipPieRecord::Replay(CQkDrawingSurface* t) {
  return t ? t->IntersectClipPie(&rect_, &start_, &end_) : 0;
}

int CQkDrawCircleRecord::Replay(CQkDrawingSurface* t) {
  if (t) t->DrawCircle(&centre_, radius_);
  return 0;
}
// A centre of (50, 40) with radius 10 gives {40, 30, 60, 50}.
int16_t CQkDrawCircleRecord::GetBounds(RECT* b) {
  if (!b) return 0;
  auto r = static_cast<int16_t>(radius_);
  *b = {static_cast<int16_t>(centre_.x - r), static_cast<int16_t>(centre_.y - r),
        static_cast<int16_t>(centre_.x + r), static_cast<int16_t>(centre_.y + r)};
  return 1;
}

int CQkLineToRecord::Replay(CQkDrawingSurface* t) {
  if (!t) return 0;
  // The record carries its own start, so the line does not depend on where earlier records left
  // the current position.
  t->MoveTo(&from_);
  t->LineTo(&to_);
  return 0;
}
// The ends go in as drawn, not sorted: a line from (30, 5) to (10, 20) gives {30, 5, 10, 20}.
int16_t CQkLineToRecord::GetBounds(RECT* b) {
  if (!b) return 0;
  *b = {from_.x, from_.y, to_.x, to_.y};
  return 1;
}

// Null points count as none and give an empty array. A shortage of memory does not throw here; it
// leaves points_ null, and the record then draws nothing and has no bounds.
CQkDrawPolygonRecord::CQkDrawPolygonRecord(const POINT* points, int count)
    : points_(NewArray<QkPOINTArray>(points, points ? count : 0)) {}
CQkDrawPolygonRecord::~CQkDrawPolygonRecord() { Drop(&points_); }
int CQkDrawPolygonRecord::Replay(CQkDrawingSurface* t) {
  if (t && points_) t->DrawPolygon(points_->GetData(), points_->GetSize());
  return 0;
}
int16_t CQkDrawPolygonRecord::GetBounds(RECT* b) {
  return points_ ? PointsBounds(points_->GetData(), points_->GetSize(), b) : 0;
}
int CQkDrawPolylineRecord::Replay(CQkDrawingSurface* t) {
  if (t && points_) t->DrawPolyline(points_->GetData(), points_->GetSize());
  return 0;
}
int CQkIntersectClipPolygonRecord::Replay(CQkDrawingSurface* t) {
  return t && points_ ? t->IntersectClipPolygon(points_->GetData(), points_->GetSize()) : 0;
}
int16_t CQkIntersectClipPolygonRecord::GetBounds(RECT*) { return 0; }

CQkPolyPolygonRecord::CQkPolyPolygonRecord(const POINT* points, const int16_t* counts, int polygons) {
  if (!points || !counts || polygons <= 0) polygons = 0;
  int total = 0;
  // The points lie end to end, so their number is the sum of the positive counts: {4, 3} reads 7
  // points.
  for (int i = 0; i < polygons; ++i) total += counts[i] > 0 ? counts[i] : 0;
  points_ = NewArray<QkPOINTArray>(points, total);
  counts_ = points_ ? NewArray<intArray>(counts, polygons) : nullptr;
  // Keeps both arrays or neither, since points cannot be divided into polygons without their
  // counts.
  if (!counts_) Drop(&points_);
}

CQkPolyPolygonRecord::~CQkPolyPolygonRecord() {
  Drop(&points_);
  Drop(&counts_);
}

// Unlike the constructor, this reports a shortage by throwing, including one that left the arrays
// null earlier. Bad arguments are ignored.
void CQkPolyPolygonRecord::Append(const POINT* points, int count) {
  if (!points || count < 0) return;
  if (!points_ || !counts_) throw std::bad_alloc();
  // Room in both first, so that a shortage changes neither.
  points_->Reserve(count);
  counts_->Reserve(1);
  int16_t n = static_cast<int16_t>(count);
  // Points and counts must grow at the same end, because a polygon's points are found by adding up
  // the counts before it. Adding 4 points to counts {4, 3} gives 11 points and {4, 3, 4}.
  points_->InsertAt(points_->GetSize(), points, count);
  counts_->InsertAt(counts_->GetSize(), &n, 1);
}

int CQkPolyPolygonRecord::Replay(CQkDrawingSurface* t) {
  if (t && points_ && counts_) t->DrawPolyPolygon(points_->GetData(), counts_->GetData(), counts_->GetSize());
  return 0;
}

int16_t CQkPolyPolygonRecord::GetBounds(RECT* b) {
  return points_ ? PointsBounds(points_->GetData(), points_->GetSize(), b) : 0;
}

int CQkIntersectClipPolyPolygonRecord::Replay(CQkDrawingSurface* t) {
  return t && points_ && counts_
             ? t->IntersectClipPolyPolygon(points_->GetData(), counts_->GetData(), counts_->GetSize())
             : 0;
}
int16_t CQkIntersectClipPolyPolygonRecord::GetBounds(RECT*) { return 0; }

int CQkSelectClipRegionRecord::Replay(CQkDrawingSurface* t) { return t ? t->SelectClipRegion(object_) : 0; }
int CQkSetSavedClipRegionRecord::Replay(CQkDrawingSurface* t) { return t ? t->SetSavedClipRegion(object_) : 0; }
int CQkCallOnScreenRecord::Replay(CQkDrawingSurface* t) { return t ? t->CallOnScreen(callback_, object_) : 0; }
int CQkSelectFontRecord::Replay(CQkDrawingSurface* t) { return t ? t->SelectFont(object_) : 0; }
int CQkSetOutlineFontRecord::Replay(CQkDrawingSurface* t) { return t ? t->SetOutlineFont(object_) : 0; }
int CQkSetRasterOpRecord::Replay(CQkDrawingSurface* t) { return t ? t->SetRasterOp(value_) : 0; }
int CQkSetOutputKindRecord::Replay(CQkDrawingSurface* t) { return t ? t->SetOutputKind(value_) : 0; }

// hasPoint_ keeps "no point" apart from a real point at (0, 0), so that Replay can pass null
// again.
CQkDrawTextRecord::CQkDrawTextRecord(const CString& text, const POINT* point, int16_t markup)
    : text_(text), point_(point ? *point : POINT{0, 0}), hasPoint_(point ? 1 : 0), markup_(markup) {}

int CQkDrawTextRecord::Replay(CQkDrawingSurface* t) {
  if (t) t->DrawText(text_, hasPoint_ ? &point_ : nullptr, markup_);
  return 0;
}

// ---------------------------------------------------------------- the render queue

void CQkRenderQueue::Put(CQkObject* item) {
  if (item) list_.AddTail(item);
}

// Only raises the flag: queued items stay readable, and a waiting reader leaves its loop at the
// next test.
void CQkRenderQueue::Stop() { stopped_ = 1; }
int16_t CQkRenderQueue::IsStopped() { return stopped_; }

// Empties the list, so positions obtained earlier must not be used afterwards.
void CQkRenderQueue::Reset() {
  list_.RemoveAll();
  stopped_ = 0;
}

// Lets the host's messages and deferred calls run, the producer among them.
void CQkRenderQueue::WaitPoll() {
  if (int16_t code = UtlPollPendingInput()) UtlErrorByCode(code, -1, -1);
}

QueuePosition CQkRenderQueue::WaitHead() {
  while (!stopped_ && list_.IsEmpty()) WaitPoll();
  // A stopped queue that still holds items gives its head; null means stopped and empty.
  return list_.IsEmpty() ? nullptr : list_.GetHeadPosition();
}

// Returns the item at *position, which must not be null, and moves *position to the next one. At
// the tail it holds the item back until another is appended or the queue stops, so a null
// *position afterwards tells the reader that it has reached the end.
CQkObject* CQkRenderQueue::WaitNext(QueuePosition* position) {
  QueuePosition remembered = *position;
  CQkObject* item = list_.GetNext(*position);
  // At the tail: the remembered position moves on once an item is appended.
  while (!*position && !stopped_) {
    WaitPoll();
    *position = remembered;
    // Called only to step on, with its item discarded. With B at the tail and C appended during
    // the poll, stepping from B again lands on C. Because this comes before the flag is tested, an
    // item appended in the same poll as Stop is still found.
    list_.GetNext(*position);
  }
  return item;
}
