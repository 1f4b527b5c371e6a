/*
 * Converts lengths between inches, coded units and the sheet's 16-bit integer units, and answers
 * small geometry questions about rectangles. The rectangle functions accept corners in either
 * order, because they sort each axis before comparing. Nothing here keeps state, so the calls need
 * no order.
 */
#include <algorithm>

#include "qkgsys.h"

namespace {
float PerInch(int16_t code) {
  switch (code) {
    case kQkUnitsCentimetres: return 2.54f;
    case kQkUnitsMillimetres: return 25.4f;
    case kQkUnitsPoints: return 72.0f;
    // An unknown code counts as inches.
    default: return 1.0f;
  }
}
}  // namespace

float QkUnitsToInches(const QkUnitsValue& units, float length) { return length / PerInch(units.code); }
float QkUnitsFromInches(const QkUnitsValue& units, float inches) { return inches * PerInch(units.code); }

int16_t GsysInchesToSheet(double inches) {
  // Adding 0.5 before the cast rounds positive lengths to the nearest unit: 0.01 inch gives 4.55,
  // then 5.05, then 5.
  double scaled = inches * 455.0 + 0.5;
  if (!(scaled == scaled)) return 0;  // NaN
  // The clamps must precede the cast, since converting a double outside the int16_t range is
  // undefined.
  if (scaled >= 32767.0) return 32767;
  if (scaled <= -32768.0) return -32768;
  return static_cast<int16_t>(scaled);  // truncates toward zero
}

float GsysSheetToInches(int16_t units) { return units * kGsysInchesPerSheetUnit; }

QkRect GsysUnionRect(const QkRect& a, const QkRect& b) {
  auto lo = [](int16_t p, int16_t q) { return p < q ? p : q; };
  auto hi = [](int16_t p, int16_t q) { return p > q ? p : q; };
  return {lo(lo(a.x0, a.x1), lo(b.x0, b.x1)), lo(lo(a.y0, a.y1), lo(b.y0, b.y1)),
          hi(hi(a.x0, a.x1), hi(b.x0, b.x1)), hi(hi(a.y0, a.y1), hi(b.y0, b.y1))};
}

int GsysPointInRect(const QkRect& r, POINT p) {
  auto lo = [](int16_t a, int16_t b) { return a < b ? a : b; };
  auto hi = [](int16_t a, int16_t b) { return a > b ? a : b; };
  return p.x >= lo(r.x0, r.x1) && p.x <= hi(r.x0, r.x1) && p.y >= lo(r.y0, r.y1) && p.y <= hi(r.y0, r.y1) ? 1 : 0;
}

int GsysIsPlot(CQkCmdObject* object) { return dynamic_cast<CQkPlotObject*>(object) ? 1 : 0; }

namespace {

struct Span {
  int16_t lo, hi;
};
Span XSpan(const QkRect& r) { return {std::min(r.x0, r.x1), std::max(r.x0, r.x1)}; }
Span YSpan(const QkRect& r) { return {std::min(r.y0, r.y1), std::max(r.y0, r.y1)}; }

}  // namespace

int GsysRectEncloses(const QkRect& band, const QkRect& bounds) {
  Span bx = XSpan(band), by = YSpan(band), ox = XSpan(bounds), oy = YSpan(bounds);
  return ox.lo >= bx.lo && ox.hi <= bx.hi && oy.lo >= by.lo && oy.hi <= by.hi ? 1 : 0;
}

// Shared edges count as meeting: x spans 0..10 and 10..20 give 10..10 and a return of 1. When the
// rectangles do not meet, the result stays untouched.
int GsysIntersectRect(QkRect* result, const QkRect& first, const QkRect& second) {
  Span ax = XSpan(first), ay = YSpan(first), bx = XSpan(second), by = YSpan(second);
  QkRect meet{std::max(ax.lo, bx.lo), std::max(ay.lo, by.lo), std::min(ax.hi, bx.hi), std::min(ay.hi, by.hi)};
  if (meet.x0 > meet.x1 || meet.y0 > meet.y1) return 0;
  if (result) *result = meet;
  return 1;
}
