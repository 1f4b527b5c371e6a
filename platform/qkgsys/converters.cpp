// The unit object, the coordinate converter, outlines and hit shapes.
#include <algorithm>
#include <cmath>

#include "qkgsys.h"

namespace {

// Maps points between a graph's units, sheet units and inches, and tests points against boxes and
// segments. The unit object converts by its current units, which the command map reads and sets
// through one attribute. The coordinate converter hands that attribute to the unit object it
// holds. It maps a point per axis by log, scale and offset, then passes the result to an inner
// converter if there is one. Backward undoes these steps in the opposite order.
int GetUnits(CQkCmdTarget* target, void* value) {
  *static_cast<QkUnitsValue*>(value) = static_cast<CQkUnitObject*>(target)->GetUnits();
  return 1;
}

int SetUnits(CQkCmdTarget* target, void* value) {
  static_cast<CQkUnitObject*>(target)->SetUnits(*static_cast<const QkUnitsValue*>(value));
  return 1;
}

const QKCMDMAP_ENTRY kUnitEntries[] = {
    {kCmdGetAttribute + kGsysUnitsAttribute, 0, GetUnits},
    {kCmdSetAttribute + kGsysUnitsAttribute, 0, SetUnits},
    {0, 0, nullptr},
};

}  // namespace

const QKCMDMAP CQkUnitObject::commandMap = {&CQkCmdTarget::commandMap, kUnitEntries};

const QKCMDMAP* CQkUnitObject::GetCommandMap() const { return &commandMap; }

int CQkUnitObject::ToSystem(const QkPointValue* value, QkPointValue* system) {
  if (!value || !system) return 0;
  *system = {QkUnitsToInches(units_, value->x), QkUnitsToInches(units_, value->y)};
  return 1;
}

int CQkUnitObject::FromSystem(const QkPointValue* system, QkPointValue* value) {
  if (!system || !value) return 0;
  *value = {QkUnitsFromInches(units_, system->x), QkUnitsFromInches(units_, system->y)};
  return 1;
}

// Keeps a reference on the unit object until destruction. Null is allowed, and the units attribute
// is then answered with 0.
CQkCoordConverter::CQkCoordConverter(CQkUnitObject* units) : units_(units) {
  if (units_) units_->AddReference();
}

CQkCoordConverter::~CQkCoordConverter() {
  if (inner_) inner_->ReleaseReference();
  if (units_) units_->ReleaseReference();
}

int CQkCoordConverter::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  if (record && record->GetAttributeId() == kGsysUnitsAttribute)
    return units_ ? units_->ExchangeAttribute(record, context, get) : 0;
  return CQkConverter::ExchangeAttribute(record, context, get);
}

// Uses the fixed sheet unit factor and not units_, so a change of units does not alter this
// result.
int CQkCoordConverter::ToSystem(const QkPointValue* value, QkPointValue* system) {
  if (!value || !system) return 0;
  *system = {value->x * kGsysInchesPerSheetUnit, value->y * kGsysInchesPerSheetUnit};
  return 1;
}

int CQkCoordConverter::FromSystem(const QkPointValue* system, QkPointValue* value) {
  if (!system || !value) return 0;
  *value = {static_cast<float>(GsysInchesToSheet(system->x)), static_cast<float>(GsysInchesToSheet(system->y))};
  return 1;
}

// p -> M(T(p)): the new offset moves by the present scale.
void CQkCoordConverter::Translate(double dx, double dy) {
  // With scale 2 and offset 1, Translate by 3 makes the offset 7, and 1 then maps to 2 * 1 + 7 =
  // 9, the same as 2 * (1 + 3) + 1.
  offset_[0] += scale_[0] * dx;
  offset_[1] += scale_[1] * dy;
}

// The new scaling also acts before the present mapping, so the offset stays as it is.
void CQkCoordConverter::Scale(double sx, double sy) {
  scale_[0] *= sx;
  scale_[1] *= sy;
}

// The mask keeps the index at 0 or 1, so an axis of 2 addresses x again.
void CQkCoordConverter::SetLogType(int axis, int log) { log_[axis & 1] = log ? 1 : 0; }

void CQkCoordConverter::SetInner(CQkCoordConverter* inner) {
  // The new reference comes before the release, so setting the same inner converter again cannot
  // destroy it.
  if (inner) inner->AddReference();
  if (inner_) inner_->ReleaseReference();
  inner_ = inner;
}

// The copy shares the unit object and the inner converter by reference, while scale, offset and
// log flags become its own.
CQkCmdObject* CQkCoordConverter::Duplicate() {
  auto* copy = new CQkCoordConverter(units_);
  copy->SetInner(inner_);
  std::copy(scale_, scale_ + 2, copy->scale_);
  std::copy(offset_, offset_ + 2, copy->offset_);
  std::copy(log_, log_ + 2, copy->log_);
  return copy;
}

// With log on, scale 2 and offset 1, an input of 100 becomes 2 and then 5 before the inner
// converter sees it.
int CQkCoordConverter::Forward(const QkPointValue& in, QkPointValue* out) const {
  if (!out) return 0;
  double v[2] = {in.x, in.y};
  for (int i = 0; i < 2; ++i) {
    if (log_[i]) {
      // Written as a negation so that NaN fails along with zero and negative values, which have no
      // logarithm.
      if (!(v[i] > 0)) return 0;
      v[i] = std::log10(v[i]);
    }
    v[i] = scale_[i] * v[i] + offset_[i];
  }
  QkPointValue mine = {static_cast<float>(v[0]), static_cast<float>(v[1])};
  if (inner_) return inner_->Forward(mine, out);
  *out = mine;
  return 1;
}

int CQkCoordConverter::Backward(const QkPointValue& in, QkPointValue* out) const {
  if (!out) return 0;
  QkPointValue p = in;
  // The inner converter was applied last going forward, so it is undone first.
  if (inner_ && !inner_->Backward(in, &p)) return 0;
  double v[2] = {p.x, p.y};
  for (int i = 0; i < 2; ++i) {
    // A zero scale maps the whole axis to one value, which has no inverse.
    if (scale_[i] == 0) return 0;
    v[i] = (v[i] - offset_[i]) / scale_[i];
    if (log_[i]) v[i] = std::pow(10.0, v[i]);
  }
  *out = {static_cast<float>(v[0]), static_cast<float>(v[1])};
  return 1;
}

// ---------------------------------------------------------------- outlines

CQkOutline::CQkOutline(QkPointValue a, QkPointValue b)
    : x0_(std::min(a.x, b.x)), y0_(std::min(a.y, b.y)), x1_(std::max(a.x, b.x)), y1_(std::max(a.y, b.y)) {}

// Points on the edge count as inside, and the tolerance widens the box on all four sides.
int CQkOutline::Contains(QkPointValue p, float tolerance) const {
  return p.x >= x0_ - tolerance && p.x <= x1_ + tolerance && p.y >= y0_ - tolerance && p.y <= y1_ + tolerance ? 1 : 0;
}

// The corners run round the box, so neighbours in the array share an edge.
void CQkOutline::GetCorners(QkPointValue corners[4]) const {
  corners[0] = {x0_, y0_};
  corners[1] = {x1_, y0_};
  corners[2] = {x1_, y1_};
  corners[3] = {x0_, y1_};
}

// Finds the nearest point of the segment and compares squared distances. For (0,0) to (10,0) and
// the point (13,4), t is 1.3, clamped to 1, and the squared distance is 9 + 16 = 25.
int CQkSegmentHitShape::Touches(QkPointValue p) const {
  double dx = b_.x - a_.x, dy = b_.y - a_.y;
  double length2 = dx * dx + dy * dy;
  // A segment of zero length would divide by zero, so it is measured from its first end.
  double t = length2 > 0 ? ((p.x - a_.x) * dx + (p.y - a_.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  double ex = a_.x + t * dx - p.x, ey = a_.y + t * dy - p.y;
  return ex * ex + ey * ey <= kReach * kReach ? 1 : 0;
}

void CQkSegmentHitShape::GetBox(QkPointValue* low, QkPointValue* high) const {
  *low = {std::min(a_.x, b_.x) - kBoxMargin, std::min(a_.y, b_.y) - kBoxMargin};
  *high = {std::max(a_.x, b_.x) + kBoxMargin, std::max(a_.y, b_.y) + kBoxMargin};
}
