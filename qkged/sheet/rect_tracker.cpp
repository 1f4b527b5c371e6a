// The rectangle tracker: eight handles on a box given by attributes, and
// the attribute changes that handle and box moves become.
//
// Handles, with the box's corners (x0, y0) and (x1, y1) = (x0, y0) + size
// and its middles xm, ym (y grows upward):
//
//      5 ---- 0 ---- 6        0 (xm, y1)   4 (x0, y0)
//      |             |        1 (x1, ym)   5 (x0, y1)
//      3             1        2 (xm, y0)   6 (x1, y1)
//      |             |        3 (x0, ym)   7 (x1, y0)
//      4 ---- 2 ---- 7
#include "qktools.h"
#include "sheet_internal.h"

namespace {

QkPointValue Add(QkPointValue a, QkPointValue b) { return {a.x + b.x, a.y + b.y}; }
QkPointValue Sub(QkPointValue a, QkPointValue b) { return {a.x - b.x, a.y - b.y}; }

// A scale factor of new over old; an axis without extent keeps its values.
float Factor(float now, float before) { return before != 0.0f ? now / before : 1.0f; }

}  // namespace

// An inner box exists when both of its attribute ids are non-zero; id 0 stands for an attribute
// the object doesn't have.
CQkRectTracker::CQkRectTracker(CQkCmdItem* item, int16_t, uint16_t positionId, uint16_t sizeId, uint16_t innerOffsetId,
                               uint16_t innerSizeId, int16_t innerMode)
    : CQkDragTracker(item),
      positionId_(positionId),
      sizeId_(sizeId),
      innerOffsetId_(innerOffsetId),
      innerSizeId_(innerSizeId),
      innerMode_(innerMode),
      innerBox_(innerOffsetId != 0 && innerSizeId != 0 ? 1 : 0) {
  UpdateFromObject();
}

// Takes the echo of an attribute change into the matching field, as the raw attribute value.
// Handles aren't recomputed here; UpdateGeometry does that once the values are in.
int CQkRectTracker::ExecuteCommand(const QkCommandRecord* command) {
  if (command && command->value) {
    auto value = *static_cast<const QkPointValue*>(command->value);
    // The test for 0 keeps an absent attribute from matching the bare kCmdSetAttribute id.
    auto is = [&](uint16_t id) { return id != 0 && command->id == kCmdSetAttribute + id; };
    if (is(positionId_)) origin_ = value;
    else if (is(sizeId_)) size_ = value;
    else if (is(innerSizeId_)) innerSize_ = value;
    else if (is(innerOffsetId_)) innerOffset_ = value;
    else return CQkDragTracker::ExecuteCommand(command);
    return 1;
  }
  return CQkDragTracker::ExecuteCommand(command);
}

// Reloads the box from the object's attributes. Position and size are taken as a pair, so if
// either can't be filled both keep their earlier values; the inner pair follows the same rule.
void CQkRectTracker::UpdateFromObject() {
  CQkCmdItem* item = GetItem();
  object_ = item ? item->GetGraphObject() : nullptr;
  if (!object_) return;
  CQkAttrValue position(positionId_, QkPointValue{0, 0}), size(sizeId_, QkPointValue{0, 0});
  if (position.Fill(object_) && size.Fill(object_)) {
    origin_ = position.Point();
    size_ = size.Point();
  }
  if (innerBox_) {
    CQkAttrValue offset(innerOffsetId_, QkPointValue{0, 0}), inner(innerSizeId_, QkPointValue{0, 0});
    if (offset.Fill(object_) && inner.Fill(object_)) {
      innerSize_ = inner.Point();
      innerOffset_ = offset.Point();
      QkPointValue p = Add(origin_, innerOffset_);
      // One of the two places is stored relative to the other, and the sum makes both graph
      // places. With position (10, 20) and inner offset (3, 4), mode 0 gives origin_ (13, 24) and
      // leaves innerOffset_ at (3, 4); another mode leaves origin_ and makes innerOffset_ (13,
      // 24).
      if (innerMode_ == 0)
        origin_ = p;
      else
        innerOffset_ = p;
    }
  }
  ComputeHandles();
}

// Keeps each handle twice: in graph units for exact arithmetic and in sheet units for drawing and
// dragging. Origin (2, 1) with size (4, 2) puts handle 0 at (4, 3) and handle 7 at (6, 1). A
// negative size is kept as it is, so handle 4 is always the origin, not the lowest corner.
void CQkRectTracker::ComputeHandles() {
  float x0 = origin_.x, y0 = origin_.y, x1 = x0 + size_.x, y1 = y0 + size_.y;
  float xm = x0 + 0.5f * size_.x, ym = y0 + 0.5f * size_.y;
  const QkPointValue corners[8] = {{xm, y1}, {x1, ym}, {xm, y0}, {x0, ym}, {x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  for (int i = 0; i < 8; ++i) {
    graphHandles_[i] = corners[i];
    handles_[i] = QkForwardPoint(GetItem(), corners[i]);
  }
}

// Turns the raw values left by ExecuteCommand into graph places, with the same sum as
// UpdateFromObject. It must run once per set of fresh values, since a second run would add the
// offset or origin again.
void CQkRectTracker::UpdateGeometry() {
  QkPointValue p = Add(origin_, innerOffset_);
  if (innerMode_ != 0)
    innerOffset_ = p;
  else
    origin_ = p;
  ComputeHandles();
}

// The pointer leads into handles_, so what it shows changes with the next ComputeHandles.
POINT* CQkRectTracker::GetHandlePoint(int16_t index) {
  return index >= 0 && index < 8 ? &handles_[index] : CQkDragTracker::GetHandlePoint(index);
}

// Measures from handle 4: with that handle at (100, 50), the point (130, 45) gives (30, -5).
int CQkRectTracker::GetHandleOffset(const POINT* point, POINT* offset) {
  if (!point || !offset) return 0;
  *offset = {static_cast<int16_t>(point->x - handles_[4].x), static_cast<int16_t>(point->y - handles_[4].y)};
  return 1;
}

// The argument is the address of two floats. They receive the place that is stored absolutely: the
// inner offset in mode 0, the position in other modes.
int32_t CQkRectTracker::QueryInfo(intptr_t out) {
  auto* values = reinterpret_cast<float*>(out);
  if (!values) return 0;
  const QkPointValue& place = innerMode_ != 0 ? origin_ : innerOffset_;
  values[0] = place.x;
  values[1] = place.y;
  return 1;
}

int CQkRectTracker::ApplyPoint(uint16_t id, QkPointValue value) {
  CQkAttrValue record(id, value);
  return record.Apply(GetListener(), this);
}

// The box's corners in graph units, the moved handle replacing its side
// or corner; a handle past the opposite side gives a negative size.
int CQkRectTracker::MoveHandleBy(int16_t index, POINT offset) {
  if (!GetListener() || !GetItem() || index < 0 || index > 7) return 0;
  // The echoes of the applies below change these as they come.
  const QkPointValue oldOrigin = origin_, oldSize = size_, oldOffset = innerOffset_, oldInner = innerSize_;
  // The offset is in sheet units, so it is added to the sheet handle before the mapping back to
  // graph units.
  QkPointValue g = QkBackwardPoint(GetItem(), QkOffsetPoint(handles_[index], offset));
  // Handles 4 and 6 are opposite corners and give all four sides. Taking them from the graph copy
  // spares the unmoved sides a rounding through sheet units.
  float x0 = graphHandles_[4].x, y0 = graphHandles_[4].y, x1 = graphHandles_[6].x, y1 = graphHandles_[6].y;
  // A middle handle uses one coordinate of g and ignores the other, so a slanted drag of handle 1
  // moves just x1. For a box from (0, 0) to (4, 2), handle 5 dragged to (1, 3) gives position (1,
  // 0) and size (3, 3).
  switch (index) {
    case 0: y1 = g.y; break;
    case 1: x1 = g.x; break;
    case 2: y0 = g.y; break;
    case 3: x0 = g.x; break;
    case 4: x0 = g.x, y0 = g.y; break;
    case 5: x0 = g.x, y1 = g.y; break;
    case 6: x1 = g.x, y1 = g.y; break;
    default: x1 = g.x, y0 = g.y; break;
  }
  QkPointValue position{x0, y0}, size{x1 - x0, y1 - y0};
  if (innerBox_) {
    if (innerMode_ == 0) {
      // In this mode the position attribute is measured from the inner offset, which has to come
      // off again.
      position = Sub(position, oldOffset);
    } else {
      // The inner box scales with the outer one: a width going from 4 to 6 gives sx 1.5, so a
      // relative offset of 1 becomes 1.5 and an inner width of 2 becomes 3.
      float sx = Factor(size.x, oldSize.x), sy = Factor(size.y, oldSize.y);
      QkPointValue relative = Sub(oldOffset, oldOrigin);
      ApplyPoint(innerOffsetId_, {relative.x * sx, relative.y * sy});
      ApplyPoint(innerSizeId_, {oldInner.x * sx, oldInner.y * sy});
    }
  }
  ApplyPoint(positionId_, position);
  ApplyPoint(sizeId_, size);
  return 1;
}

int CQkRectTracker::MoveBy(POINT offset) {
  if (!GetListener()) return 0;
  const QkPointValue oldOrigin = origin_, oldOffset = innerOffset_;
  QkPointValue p = QkBackwardPoint(GetItem(), QkOffsetPoint(handles_[4], offset));
  if (innerMode_ == 0) p = Sub(p, oldOffset);
  ApplyPoint(positionId_, p);
  if (innerBox_ && innerMode_ != 0) {
    POINT moved = QkOffsetPoint(QkForwardPoint(GetItem(), oldOffset), offset);
    ApplyPoint(innerOffsetId_, Sub(QkBackwardPoint(GetItem(), moved), oldOrigin));
  }
  return 1;
}

// With an inner box placed by offset, the inner box is kept inside the new
// outer box: their meeting becomes the inner box, the position follows.
int CQkRectTracker::EndTrack(intptr_t id) {
  if (static_cast<int32_t>(id) == GetDragId() && innerBox_ && innerMode_ == 0) {
    float x0 = graphHandles_[4].x, y0 = graphHandles_[4].y;
    float w = std::fabs(graphHandles_[6].x - x0), h = std::fabs(graphHandles_[6].y - y0);
    // The inner size may be negative, so its low and high corners are sorted out before the boxes
    // are compared.
    float ax0 = std::min(innerOffset_.x, innerOffset_.x + innerSize_.x);
    float ay0 = std::min(innerOffset_.y, innerOffset_.y + innerSize_.y);
    float ax1 = std::max(innerOffset_.x, innerOffset_.x + innerSize_.x);
    float ay1 = std::max(innerOffset_.y, innerOffset_.y + innerSize_.y);
    float mx0 = std::max(ax0, x0), my0 = std::max(ay0, y0), mx1 = std::min(ax1, x0 + w), my1 = std::min(ay1, y0 + h);
    QkPointValue corner{0, 0}, extent{0, 0};
    // On one axis, an inner box 2..8 and an outer box 4..10 meet in 4..8: corner 4, extent 4,
    // position 0. Boxes that don't meet leave corner and extent at zero, and the position then
    // equals the outer origin.
    if (mx0 <= mx1 && my0 <= my1) {
      corner = {mx0, my0};
      extent = {mx1 - mx0, my1 - my0};
    }
    ApplyPoint(innerOffsetId_, corner);
    ApplyPoint(innerSizeId_, extent);
    // Measured from the new corner, so corner plus position is x0, y0 again and the outer box
    // stays where the drag left it.
    ApplyPoint(positionId_, {x0 - corner.x, y0 - corner.y});
  }
  return CQkDragTracker::EndTrack(id);
}

void CQkRectTracker::DrawOn(CQkDrawingSurface* surface) {
  for (int16_t i = 0; i < 8; ++i) CQkPointTracker(this, i).DrawOn(surface);
}

void CQkRectTracker::DrawHandles(CQkDrawingSurface* surface) {
  if (!surface) return;
  POINT outline[5] = {handles_[4], handles_[5], handles_[6], handles_[7], handles_[4]};
  surface->DrawPolyline(outline, 5);
}

// Returning 1 says the invalidation is done, so callers don't fall back to GetBounds.
int CQkRectTracker::InvalidateBounds(int16_t mode) {
  for (int16_t i = 0; i < 8; ++i) CQkPointTracker(this, i).InvalidateBounds(mode);
  return 1;
}

int CQkRectTracker::GetBounds(QkRect* bounds) {
  QkRect all{0, 0, 0, 0};
  // The union starts from handle 0's own box, because starting from the zero rectangle would
  // stretch the result to the sheet's origin. Later handles without bounds are passed over.
  if (!bounds || !CQkPointTracker(this, 0).GetBounds(&all)) return 0;
  for (int16_t i = 1; i < 8; ++i) {
    QkRect box{0, 0, 0, 0};
    if (CQkPointTracker(this, i).GetBounds(&box)) all = GsysUnionRect(all, box);
  }
  *bounds = all;
  return 1;
}

// The corners aren't sorted: a negative size puts the second corner below the first.
QkRect CQkRectTracker::SheetBox(QkPointValue origin, QkPointValue size) {
  POINT a = QkForwardPoint(GetItem(), origin), b = QkForwardPoint(GetItem(), Add(origin, size));
  return {a.x, a.y, b.x, b.y};
}

CQkCmdItem* CQkRectTracker::HitTest(const POINT* point) {
  if (!point) return nullptr;
  // Counting down lets the corner handles 7 to 4 win over the middle ones where they overlap on a
  // small box.
  for (int16_t i = 7; i >= 0; --i)
    if (CQkCmdItem* hit = CQkPointTracker(this, i).HitTest(point)) return hit;
  CQkCmdItem* item = GetItem();
  // A hit on the inner box has a side effect, the deselection of this tracker, yet still returns
  // null. In mode 0 the part covered by the outer box doesn't count; in other modes the whole
  // inner box does.
  if (innerBox_ && item && QkGetToolHitItem() == item) {
    QkRect outer = SheetBox(origin_, size_), inner = SheetBox(innerOffset_, innerSize_);
    if (GsysPointInRect(inner, *point) && (innerMode_ != 0 || !GsysPointInRect(outer, *point)))
      if (CQkSheetController* host = GetHost()) host->Deselect(this);
  }
  return nullptr;
}
