// The reference line: its nine attributes, where it runs, how it is painted,
// hit and dragged.
#include "refline.h"

#include <cmath>
#include <memory>

#include "axis_drawing.h"
#include "qkgc.h"
#include "tracker.h"

namespace {

#define QK_LINE_ATTRIBUTE(id, Value, Name) QK_ATTRIBUTE(id, CQkRefLine, Value, Name)
const QKCMDMAP_ENTRY kLineEntries[] = {
    QK_LINE_ATTRIBUTE(1236, int16_t, LineStyle),   QK_LINE_ATTRIBUTE(1233, int16_t, LineWidth),
    QK_LINE_ATTRIBUTE(1237, int16_t, LineColor),   QK_LINE_ATTRIBUTE(1299, int16_t, Orientation),
    QK_LINE_ATTRIBUTE(1876, CQkGraphValue, Position), QK_LINE_ATTRIBUTE(1227, CQkGraphValue, Extent),
    QK_LINE_ATTRIBUTE(1362, int16_t, XAxisNumber), QK_LINE_ATTRIBUTE(1363, int16_t, YAxisNumber),
    QK_LINE_ATTRIBUTE(1183, int16_t, Hidden),      QK_END_OF_MAP};
#undef QK_LINE_ATTRIBUTE
// The order must match the member list in AttributeMember, which uses an id's index here to pick
// the address. The closing 0 ends the search.
const uint16_t kOwnIds[] = {1236, 1233, 1237, 1299, 1876, 1227, 1362, 1363, 1183, 0};
const uint16_t kParamIds[] = {1610, 1630, 1631, 1183, 1849, 1850, 0};
// The count of 7 includes the closing 0, so it has to change along with the list.
const QKPARAMLIST kParams = {7, kParamIds};
const char* const kParents[] = {"Graph2D", nullptr};

constexpr uint16_t kPositionId = 1876;

// The fresh record is freed on return. A missing record, or one of another kind than short, gives
// 0.
int16_t CatalogueDefault(uint16_t id) {
  std::unique_ptr<CQkAttrValue> record(CmdNewAttrValue(id));
  return record && record->GetKind() == CQkAttrValue::kShort ? record->Short() : 0;
}

std::string Text(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

// Like the helpers below, it makes the graphics call and then writes the same call to the log, so
// the log follows the drawing in order.
void PenWidth(int16_t width) {
  QkGcSetPenWidth(width);
  QkGcLogLine("gc penwidth " + std::to_string(width));
}

void LineStyle(int16_t style) {
  QkGcSetLineStyle(style);
  QkGcLogLine("gc linestyle " + std::to_string(style));
}

void LineColor(int16_t color) {
  QkGcSetColor(1, color);
  QkGcLogLine("gc color 1 " + std::to_string(color));
}

void Segment(QkPointValue a, QkPointValue b, int16_t mode) {
  QkGcSegment(a.x, a.y, b.x, b.y, mode);
  QkGcLogLine("gc segment " + Text(a.x) + " " + Text(a.y) + " " + Text(b.x) + " " + Text(b.y) + " " + std::to_string(mode));
}

}  // namespace

QK_CLASS_RECORDS(CQkRefLine, "ReferenceLine", "SetRefLineSpecs", "Reference Line", kLineEntries, kParams, kOwnIds)
QK_CLASS_MODULE(RefLine, &CQkRefLine::classRecord)

CQkRefLine::CQkRefLine()
    : style_(CatalogueDefault(1236)),
      width_(CatalogueDefault(1233)),
      color_(CatalogueDefault(1237)),
      orientation_(CatalogueDefault(1299)),
      xAxis_(CatalogueDefault(1362)),
      yAxis_(CatalogueDefault(1363)),
      hidden_(CatalogueDefault(1183)) {}

const char* const* CQkRefLine::GetAllowedParents() { return kParents; }

void* CQkRefLine::AttributeMember(uint16_t id) {
  // The caller gets an untyped address and must know from the id whether it leads to a
  // CQkGraphValue, as for position and extent, or to an int16_t.
  void* members[] = {&style_, &width_, &color_, &orientation_, &position_, &extent_, &xAxis_, &yAxis_, &hidden_};
  for (int i = 0; kOwnIds[i]; ++i)
    if (kOwnIds[i] == id) return members[i];
  return nullptr;
}

void CQkRefLine::CopyFrom(const CQkRefLine& other) {
  // A new attribute has to be added here as well as to the tables above, or copies lose it.
  QkGraphClass::CopyFrom(other);
  style_ = other.style_, width_ = other.width_, color_ = other.color_, orientation_ = other.orientation_;
  position_ = other.position_, extent_ = other.extent_;
  xAxis_ = other.xAxis_, yAxis_ = other.yAxis_, hidden_ = other.hidden_;
}

CQkCmdItem* CQkRefLine::CreateDrawer(CQkSheetController* host) {
  if (host && host->SuppressDrawers()) return nullptr;
  try {
    return new CQkRefLineDrawer(host, this);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CQkGcAxis2D* CQkRefLine::FindAxis(int kind, int16_t number) {
  auto* graph = dynamic_cast<CQkGcGraph2D*>(GetOwner());
  return graph ? graph->GetAxis(kind, number) : nullptr;
}

CQkConverter* CQkRefLine::GetUnitObject() {
  auto* graph = dynamic_cast<CQkGcGraph2D*>(GetOwner());
  return graph ? graph->GetCachedAxisConverter(xAxis_, yAxis_, 1) : nullptr;
}

int CQkRefLine::GetLineSpan(float* start, float* length, int16_t orientation, CQkGraphValue extent, int16_t xAxis,
                            int16_t yAxis) {
  // The line runs along the Y axis for orientation 0 and along the X axis for 1. On an axis from
  // 100 to 200, an extent of 30 with code 0 spans 100 to 130, and any other code spans the full
  // range.
  CQkGcAxis2D* axis = orientation == 0 ? FindAxis(1, yAxis) : orientation == 1 ? FindAxis(0, xAxis) : nullptr;
  if (!axis) {
    *start = 0.0f;
    *length = 1.0f;
    return 0;
  }
  *start = axis->GetAxisMinimum();
  *length = extent.code == 0 ? extent.value : axis->GetAxisMaximum() - axis->GetAxisMinimum();
  return 1;
}

// Half the range, not the midpoint of the ends: an axis from 100 to 200
// puts the line at 50.
int CQkRefLine::GetAutoPosition(float* position, int16_t orientation, int16_t xAxis, int16_t yAxis) {
  // This is the axis across the line, the opposite choice from GetLineSpan.
  CQkGcAxis2D* axis = orientation == 0 ? FindAxis(0, xAxis) : orientation == 1 ? FindAxis(1, yAxis) : nullptr;
  if (!axis) {
    *position = 1.0f;
    return 0;
  }
  *position = std::fabs(axis->GetAxisMaximum() - axis->GetAxisMinimum()) * 0.5f;
  // The value is kept for later readers, while a nonzero code still makes GetSegment compute it
  // again next time.
  position_.value = *position;
  return 1;
}

void CQkRefLine::GetSegment(QkPointValue* start, QkPointValue* end) {
  float position = position_.value;
  // An automatic position without axes becomes 1 and the span 0 to 1, so a vertical line then runs
  // from (1, 0) to (1, 1).
  if (position_.code != 0) GetAutoPosition(&position, orientation_, xAxis_, yAxis_);
  float from = 0, length = 1;
  GetLineSpan(&from, &length, orientation_, extent_, xAxis_, yAxis_);
  if (orientation_ == 1) {
    *start = {from, position};
    *end = {from + length, position};
  } else {
    *start = {position, from};
    *end = {position, from + length};
  }
}

int CQkRefLine::GetAnchorPoint(float* x, float* y) {
  float start = 0, length = 1;
  GetLineSpan(&start, &length, orientation_, extent_, xAxis_, yAxis_);
  *x = orientation_ == 1 ? length : 0.0f;
  *y = orientation_ == 1 ? 0.0f : length;
  return 1;
}

int CQkRefLine::TrackPoint(const QkPointValue* point, int32_t first, int32_t second) {
  return TrackPointWith(point, nullptr, first, second);
}

// The anchor never moves the line, so only the position follows the point.
int CQkRefLine::TrackPointWith(const QkPointValue* point, CQkChangeRecord* change, int32_t, int32_t) {
  // A null point is accepted and changes nothing.
  if (!point) return 1;
  // Code 0 fixes the position, so a line that was placed automatically stays where it was dragged.
  CQkGraphValue value{orientation_ == 1 ? point->y : point->x, 0};
  QkPointValue anchor{0, 0};
  if (change && GetAnchorPoint(&anchor.x, &anchor.y)) MoveAnchor(&anchor);
  if (change) {
    CQkAttrValue record(kPositionId, value);
    change->Apply(&record);
  } else {
    SetPosition(&value);
  }
  return 1;
}

// ---------------------------------------------------------------- the hit shape

void CQkSegmentShape::GetEnds(QkPointValue* start, QkPointValue* end) const {
  *start = start_;
  *end = end_;
}

CQkSegmentHitShape CQkSegmentShape::Device() const {
  // QkForwardThrough leaves its destination alone when a conversion fails, so a failed end stays
  // NaN and cannot pass for a real device point. The conversion is repeated at each call, since
  // the shape keeps only data coordinates.
  QkPointValue a{NAN, NAN}, b{NAN, NAN};
  QkForwardThrough(units_, context_, &start_, &a);
  QkForwardThrough(units_, context_, &end_, &b);
  return CQkSegmentHitShape(a, b);
}

int CQkSegmentShape::Touches(POINT point) const {
  return Device().Touches({static_cast<float>(point.x), static_cast<float>(point.y)});
}

void CQkSegmentShape::GetBox(QkRect* box) const {
  QkPointValue low{0, 0}, high{0, 0};
  Device().GetBox(&low, &high);
  *box = {QkGcSaturate(low.x), QkGcSaturate(low.y), QkGcSaturate(high.x), QkGcSaturate(high.y)};
}

// ---------------------------------------------------------------- the drawer

CQkRefLineDrawer::CQkRefLineDrawer(CQkSheetController* host, CQkRefLine* line) : CQkDrawer(line, host) {}

CQkRefLineDrawer::~CQkRefLineDrawer() { QkHandOut<CQkSegmentShape>(&shape_, nullptr); }

CQkRefLine* CQkRefLineDrawer::Line() { return dynamic_cast<CQkRefLine*>(GetGraphObject()); }

void CQkRefLineDrawer::TransformForward(const QkPointValue* source, QkPointValue* destination) {
  QkGraphTransformForward(this, source, destination);
}

void CQkRefLineDrawer::TransformBackward(const QkPointValue* source, QkPointValue* destination) {
  QkGraphTransformBackward(this, source, destination);
}

int CQkRefLineDrawer::Paint(CQkDrawingSurface* surface) {
  CQkRefLine* line = Line();
  if (!line) return 0;
  // The drawing calls below take no surface argument, so this object must live until the method
  // ends.
  QkCurrentSurface current(surface);
  line->PrepareUnits();
  int16_t hidden = 0, width = 0, style = 0, color = 0;
  line->GetHidden(&hidden);
  // A hidden line counts as painted; 0 is returned only without a line.
  if (hidden) return 1;
  line->GetLineWidth(&width);
  line->GetLineStyle(&style);
  line->GetLineColor(&color);
  PenWidth(width);
  LineStyle(style);
  LineColor(color);
  QkPointValue start{0, 0}, end{0, 0};
  line->GetSegment(&start, &end);
  Segment(start, end, 3);
  // Style and colour go to 1 and 0 so that this line's settings do not carry over into later
  // drawing.
  LineStyle(1);
  LineColor(0);
  return 1;
}

void CQkRefLineDrawer::DrawContents() {
  CQkRefLine* line = Line();
  if (!line) return;
  CQkConverter* units = line->GetUnitObject();
  // A return up to here keeps the previous shape. Once the old one is given up below, a failed
  // allocation leaves none, and HitTest and GetBounds then report nothing.
  if (!units) return;
  UtlRef<CQkConverter> hold(units);
  QkPointValue start{0, 0}, end{0, 0};
  line->GetSegment(&start, &end);
  QkHandOut<CQkSegmentShape>(&shape_, nullptr);
  try {
    auto* shape = new CQkSegmentShape(start, end);
    QkHandOut(&shape_, shape);
  } catch (const std::bad_alloc&) {
    return;
  }
  // The shape holds data coordinates and needs its converters before it can be tested against
  // device points.
  SetupConverter(shape_);
}

CQkCmdItem* CQkRefLineDrawer::HitTest(const POINT* point) {
  return point && shape_ && shape_->Touches(*point) ? this : nullptr;
}

int CQkRefLineDrawer::GetBounds(QkRect* bounds) {
  if (!shape_ || !bounds) return 0;
  shape_->GetBox(bounds);
  // Only the x sides are widened further: 100 to 400 becomes 95 to 405.
  bounds->x0 = static_cast<int16_t>(bounds->x0 - 5);
  bounds->x1 = static_cast<int16_t>(bounds->x1 + 5);
  return 1;
}

CQkCmdItem* CQkRefLineDrawer::CreateTracker() {
  CQkRefLine* line = Line();
  if (!line) return nullptr;
  CQkGraphValue extent{0, 0};
  line->GetExtent(&extent);
  int16_t orientation = line->GetOrientation();
  CQkGcAxis2D* x = line->FindAxis(0, line->GetXAxis());
  CQkGcAxis2D* y = line->FindAxis(1, line->GetYAxis());
  // A missing axis counts as running from 0 to 0; the tracker is still created.
  float xMin = x ? x->GetAxisMinimum() : 0.0f, xMax = x ? x->GetAxisMaximum() : 0.0f;
  float yMin = y ? y->GetAxisMinimum() : 0.0f, yMax = y ? y->GetAxisMaximum() : 0.0f;
  float length = extent.value;
  QkPointValue origin{0, 0};
  int16_t direction = 0;
  if (orientation == 1) {
    if (extent.code != 0) length = xMax - xMin;
    // Across the line the origin is 0, so the value the tracker adds to it is the position's data
    // value itself.
    origin = {xMin, 0.0f};
    direction = 1;
  } else {
    if (extent.code != 0) length = yMax - yMin;
    origin = {0.0f, yMin};
  }
  try {
    // The tracker subtracts its length from the origin, so the negated length makes it run toward
    // higher values: origin 100 and length -100 end at 200. The final 0 keeps the origin from
    // being fetched again later.
    return new CQkPositionTracker(this, 1, direction, origin, -length, kPositionId, 1, 0, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
