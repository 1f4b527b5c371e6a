#include "qkgsys.h"

namespace {
float PerInch(int16_t code) {
  switch (code) {
    case kQkUnitsCentimetres: return 2.54f;
    case kQkUnitsMillimetres: return 25.4f;
    case kQkUnitsPoints: return 72.0f;
    default: return 1.0f;
  }
}
}  // namespace

float QkUnitsToInches(const QkUnitsValue& units, float length) { return length / PerInch(units.code); }
float QkUnitsFromInches(const QkUnitsValue& units, float inches) { return inches * PerInch(units.code); }

int16_t GsysInchesToSheet(double inches) {
  double scaled = inches * 455.0 + 0.5;
  if (!(scaled == scaled)) return 0;  // NaN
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

QkRect GsysIntersectRect(const QkRect& a, const QkRect& b) {
  auto lo = [](int16_t p, int16_t q) { return p < q ? p : q; };
  auto hi = [](int16_t p, int16_t q) { return p > q ? p : q; };
  QkRect r = {hi(lo(a.x0, a.x1), lo(b.x0, b.x1)), hi(lo(a.y0, a.y1), lo(b.y0, b.y1)),
              lo(hi(a.x0, a.x1), hi(b.x0, b.x1)), lo(hi(a.y0, a.y1), hi(b.y0, b.y1))};
  if (r.x0 > r.x1 || r.y0 > r.y1) return {0, 0, 0, 0};
  return r;
}
