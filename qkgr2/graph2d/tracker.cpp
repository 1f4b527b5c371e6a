// The position tracker and the drawers' point conversions.
#include "tracker.h"

#include <cstring>
#include <new>

#include "graph2d.h"

#include "qkgc.h"

namespace {

// An object's own coordinates to inches: a coordinate converter by its
// map, any other unit object by its units.
int ToInches(CQkConverter* units, const QkPointValue& in, QkPointValue* out) {
  if (auto* map = dynamic_cast<CQkCoordConverter*>(units)) return map->Forward(in, out);
  return units->ToSystem(&in, out);
}

int FromInches(CQkConverter* units, const QkPointValue& in, QkPointValue* out) {
  if (auto* map = dynamic_cast<CQkCoordConverter*>(units)) return map->Backward(in, out);
  return units->FromSystem(&in, out);
}

CQkConverter* UnitsOf(CQkDrawer* drawer) {
  CQkGraphObject* object = drawer ? drawer->GetGraphObject() : nullptr;
  return object ? object->GetUnitObject() : nullptr;
}

}  // namespace

void QkForwardThrough(CQkConverter* units, CQkConverter* context, const QkPointValue* source,
                      QkPointValue* destination) {
  if (!units || !context || !source || !destination) return;
  QkPointValue inches{0, 0}, device{0, 0};
  // The destination is written only when both steps succeed. Callers count on that: they preset it
  // with NaN or with the unconverted point and still have that after a failure.
  if (ToInches(units, *source, &inches) && context->FromSystem(&inches, &device)) *destination = device;
}

void QkBackwardThrough(CQkConverter* units, CQkConverter* context, const QkPointValue* source,
                       QkPointValue* destination) {
  if (!units || !context || !source || !destination) return;
  QkPointValue inches{0, 0}, own{0, 0};
  if (context->ToSystem(source, &inches) && FromInches(units, inches, &own)) *destination = own;
}

void QkGraphTransformForward(CQkDrawer* drawer, const QkPointValue* source, QkPointValue* destination) {
  if (drawer) QkForwardThrough(UnitsOf(drawer), drawer->GetObjectContext(), source, destination);
}

void QkGraphTransformBackward(CQkDrawer* drawer, const QkPointValue* source, QkPointValue* destination) {
  if (drawer) QkBackwardThrough(UnitsOf(drawer), drawer->GetObjectContext(), source, destination);
}

// Two 16-bit ends can sum past 16 bits at high zoom; the sum is kept whole.
int16_t QkHandleMidpoint(int16_t first, int16_t second) {
  int32_t sum = static_cast<int32_t>(first) + static_cast<int32_t>(second);
  // Ends of 30000 and 20000 sum to 50000 and give 25000, which fits again because the middle lies
  // between the ends. Division drops a half toward zero, so a sum of -3 gives -1.
  return static_cast<int16_t>(sum / 2);
}

// ---------------------------------------------------------------- the tracker

CQkPositionTracker::CQkPositionTracker(CQkDrawer* drawer, int16_t, int16_t direction, QkPointValue origin,
                                       float length, uint16_t attribute, int16_t graphValue, int16_t handleShape,
                                       int16_t reOrigin)
    : CQkDragTracker(drawer),
      attribute_(attribute),
      length_(length),
      origin_(origin),
      direction_(direction),
      graphValue_(graphValue),
      reOrigin_(reOrigin),
      handleShape_(handleShape) {
  // This uses the members set above, so it has to come last. It fills the value, the ends and the
  // handle before the tracker is used, provided the attribute can be read.
  UpdateFromObject();
}

CQkPositionTracker::~CQkPositionTracker() = default;

CQkDrawer* CQkPositionTracker::GetDrawer() { return dynamic_cast<CQkDrawer*>(GetItem()); }

int CQkPositionTracker::ExecuteCommand(const QkCommandRecord* command) {
  // Only the command that sets the tracked attribute is taken over, and only its value is stored;
  // the line itself moves at the next UpdateGeometry or UpdateFromObject. Other commands go to the
  // base.
  if (command && command->value && command->id == kCmdSetAttribute + attribute_) {
    // A graph value's float comes first, so both kinds start with it.
    std::memcpy(&value_, command->value, sizeof value_);
    return 1;
  }
  return CQkDragTracker::ExecuteCommand(command);
}

// The test is left to a temporary point tracker for handle 0, so the line drawn through the handle
// is not tested.
CQkCmdItem* CQkPositionTracker::HitTest(const POINT* point) { return CQkPointTracker(this, 0).HitTest(point); }

int CQkPositionTracker::GetBounds(QkRect* bounds) {
  QkRect box{0, 0, 0, 0};
  if (!bounds || !CQkPointTracker(this, 0).GetBounds(&box)) return 0;
  *bounds = GsysUnionRect(box, {start_.x, start_.y, end_.x, end_.y});
  return 1;
}

int CQkPositionTracker::GetOrigin(float* x, float* y) const {
  if (x) *x = origin_.x;
  if (y) *y = origin_.y;
  return 1;
}

void CQkPositionTracker::UpdateFromObject() {
  CQkDrawer* drawer = GetDrawer();
  // With reOrigin_ set the origin is taken from a newly created tracker, because for an axis it
  // depends on the range of the axis it crosses, which may have changed since.
  if (!constructing_ && reOrigin_ && drawer) {
    // A fresh tracker's own refresh does not come back here: it is still
    // constructing while it reads.
    if (CQkCmdItem* fresh = drawer->CreateTracker()) {
      UtlRef<CQkCmdItem> drop(fresh);
      float pair[2] = {0.0f, 0.0f};
      if (auto* position = dynamic_cast<CQkPositionTracker*>(fresh)) position->GetOrigin(&pair[0], &pair[1]);
      origin_ = {pair[0], pair[1]};
    }
  }
  CQkGraphObject* object = drawer ? drawer->GetGraphObject() : nullptr;
  if (object) {
    // Both records carry the same attribute; graphValue_ selects the one whose kind is read. If
    // the read fails, the former value and line stay.
    CQkAttrValue graphRecord(attribute_, QkFloatCode{0.0f, 0});
    CQkAttrValue floatRecord(attribute_, 0.0f);
    if (graphValue_ ? graphRecord.Fill(object) : floatRecord.Fill(object)) {
      value_ = graphValue_ ? graphRecord.FloatCode().value : floatRecord.Float();
      UpdateLine();
    }
  }
  constructing_ = 0;
}

void CQkPositionTracker::UpdateLine() {
  float ox = origin_.x, oy = origin_.y, v = value_, l = length_;
  // The value shifts the line across its direction and the length is subtracted along it. For
  // direction 1, origin (100, 0), value 50 and length -100 the line goes from (100, 50) to (200,
  // 50).
  QkPointValue start = direction_ == 1 ? QkPointValue{ox, oy + v} : QkPointValue{ox + v, oy};
  QkPointValue end = direction_ == 1 ? QkPointValue{ox - l, oy + v} : QkPointValue{ox + v, oy - l};
  QkPointValue deviceStart = start, deviceEnd = end;
  if (CQkDrawer* drawer = GetDrawer()) {
    drawer->TransformForward(&start, &deviceStart);
    drawer->TransformForward(&end, &deviceEnd);
  }
  start_ = {QkGcSaturate(deviceStart.x), QkGcSaturate(deviceStart.y)};
  end_ = {QkGcSaturate(deviceEnd.x), QkGcSaturate(deviceEnd.y)};
  handle_ = {QkHandleMidpoint(start_.x, end_.x), QkHandleMidpoint(start_.y, end_.y)};
}

int CQkPositionTracker::GetHandleOffset(const POINT* point, POINT* offset) {
  if (!point || !offset) return 0;
  // Only the distance across the line counts; the other component is 0, so the pointer's place
  // along the line has no effect.
  if (direction_ == 1)
    *offset = {0, static_cast<int16_t>(point->y - handle_.y)};
  else
    *offset = {static_cast<int16_t>(point->x - handle_.x), 0};
  return 1;
}

int CQkPositionTracker::MoveBy(POINT offset) {
  CQkCmdObject* listener = GetListener();
  if (!listener) return 0;
  // The moved handle supplies the coordinate across the line and the start point the one along it;
  // both are needed because the conversion takes a whole point.
  QkPointValue device = direction_ == 1
                            ? QkPointValue{static_cast<float>(start_.x), static_cast<float>(handle_.y + offset.y)}
                            : QkPointValue{static_cast<float>(handle_.x + offset.x), static_cast<float>(start_.y)};
  QkPointValue sheet = device;
  if (CQkDrawer* drawer = GetDrawer()) drawer->TransformBackward(&device, &sheet);
  // This undoes the addition in UpdateLine: with an origin of 2, a converted coordinate of 5 gives
  // the value 3.
  float value = direction_ == 1 ? sheet.y - origin_.y : sheet.x - origin_.x;
  if (graphValue_) {
    // The value goes out with code 0, the code of a given value rather than an automatic one. The
    // listener receives the change; value_ is not written here.
    CQkAttrValue record(attribute_, QkFloatCode{value, 0});
    record.Apply(listener, this);
  } else {
    CQkAttrValue record(attribute_, value);
    record.Apply(listener, this);
  }
  return 1;
}

int CQkPositionTracker::MoveHandleBy(int16_t, POINT offset) { return MoveBy(offset); }

void CQkPositionTracker::DrawOn(CQkDrawingSurface* surface) {
  CQkShapedPointTracker(this, 0, handleShape_).DrawOn(surface);
}

void CQkPositionTracker::DrawHandles(CQkDrawingSurface* surface) {
  if (!surface) return;
  surface->MoveTo(&start_);
  surface->LineTo(&end_);
}

POINT* CQkPositionTracker::GetHandlePoint(int16_t) { return &handle_; }

// The line is recomputed from the stored value without reading the object again, which is enough
// when only the conversion to the device has changed.
void CQkPositionTracker::UpdateGeometry() { UpdateLine(); }

// ---------------------------------------------------------------- the trackers of axes and labels

namespace {

// Across a crossing axis the line starts where the crossed axis has 0: the
// crossed axis's minimum over its range, times the plot's extent across.
float CrossingOrigin(CQkGcGraph2D* graph, CQkGcAxis2D* axis, int16_t code, QkPointValue plotSize) {
  int16_t crossing = 0, crossed = 0;
  axis->GetCrossing(&crossing);
  if (!crossing) return 0;
  axis->GetCrossedAxis(&crossed);
  bool vertical = code == 0 || code == 2;
  CQkGcAxis2D* other = graph->GetAxis(vertical ? 0 : 1, crossed);
  if (!other) return 0;
  float minimum = other->GetAxisMinimum(), maximum = other->GetAxisMaximum();
  // The 0 must lie strictly inside the crossed axis's range, which also keeps the divisor below
  // above zero. From -2 to 8 on a plot 5 wide the result is -2 / 10 * 5 = -1.
  if (!(minimum < 0.0f && maximum > 0.0f)) return 0;
  return minimum / (maximum - minimum) * (vertical ? plotSize.x : plotSize.y);
}

// The line along the plot's side of the axis: its direction, origin and
// length; false without the axis's graph or for an unknown side.
struct AxisLine {
  int16_t code;
  bool vertical;
  QkPointValue origin;
  float length;
};

bool LineOfAxis(CQkGcAxis2D* axis, AxisLine* line) {
  auto* graph = axis ? dynamic_cast<CQkGcGraph2D*>(axis->GetOwner()) : nullptr;
  if (!graph) return false;
  QkPointValue plot = graph->GetPoint(kGsysPlotSize);
  line->code = axis->GetPositionCode();
  // The check keeps the code valid as an index of kSideWords in QkNewLabelTracker.
  if (line->code < 0 || line->code > 3) return false;
  line->vertical = line->code == 0 || line->code == 2;
  float across = CrossingOrigin(graph, axis, line->code, plot);
  line->origin = line->vertical ? QkPointValue{across, 0} : QkPointValue{0, across};
  // The length is passed on without a change of sign, so UpdateLine runs from the origin toward
  // lower coordinates: a plot height of 4 puts the end at -4.
  line->length = line->vertical ? plot.y : plot.x;
  return true;
}

}  // namespace

CQkCmdItem* QkNewAxisTracker(CQkDrawer* drawer, CQkGcAxis2D* axis) {
  AxisLine line{};
  if (!drawer || !LineOfAxis(axis, &line)) return nullptr;
  try {
    // A vertical axis gets direction 0 and so moves in x. The attribute is read as a plain float,
    // and the final 1 asks for a fresh origin at each later UpdateFromObject.
    return new CQkPositionTracker(drawer, 1, line.vertical ? 0 : 1, line.origin, line.length, 1028, 0, 0, 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CQkCmdItem* QkNewLabelTracker(CQkDrawer* drawer, CQkGcAxis2DLabel* label) {
  try {
    AxisLine line{};
    if (!drawer || !label || !LineOfAxis(dynamic_cast<CQkGcAxis2D*>(label->GetOwner()), &line)) return nullptr;
    static const int16_t kSideWords[4] = {4, 2, 5, 3};
    // Unlike the axis tracker, this one tracks a graph value, chooses the attribute by the axis's
    // direction and keeps the origin it starts with.
    return new CQkPositionTracker(drawer, 1, line.vertical ? 0 : 1, line.origin, line.length,
                                  line.vertical ? 1209 : 1225, 1, kSideWords[line.code], 0);
  }
  QK_CATCH_FRAMEWORK
  return nullptr;
}
