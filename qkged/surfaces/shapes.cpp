// Shapes and polygons: one GDI call where a GDI pen can draw the outline,
// else in layers (fill, pattern lines clipped to the shape, own outline).
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "qkrecords.h"
#include "surface_internal.h"

namespace {

// Both coordinates are cut to 16 bits before they go back into a POINT, so 40000 comes out as
// -25536. Shapes built through here must stay within -32768 to 32767.
POINT Pt(int x, int y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

// Accepts four corners, or five when the last repeats the first. Form a starts with a vertical
// edge and form b with a horizontal one, so either winding passes. Callers use a true result to
// skip clipping, since the bounding box is then the shape itself.
bool IsAxisRect(const POINT* p, int n) {
  if (n != 4 && n != 5) return false;
  if (n == 5 && (p[4].x != p[0].x || p[4].y != p[0].y)) return false;
  bool a = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  bool b = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  return a || b;
}

constexpr float kTwoPiF = 6.2831855f;
constexpr double kTwoPi = 6.283185307;

// Returns an angle from 0 up to a full turn, growing from the +x axis towards larger y. acos
// covers only half a turn, so a negative dy is mirrored: dx 0, dy -5 gives acos(0) = 1.57, then
// 6.28 - 1.57 = 4.71. A point on the centre has no direction and yields 0, which also avoids
// dividing by zero.
float AngleAbout(float cx, float cy, POINT p) {
  float dx = p.x - cx, dy = p.y - cy;
  float len = std::sqrt(dx * dx + dy * dy);
  if (len == 0) return 0;
  float a = std::acos(dx / len);
  return dy < 0 ? kTwoPiF - a : a;
}

// A band along an elliptic arc: inner radii a, b, width w.
std::vector<POINT> BandPolygon(double a, double b, double cx, double cy, double from, double to, int w) {
  // A `to` that isn't greater than `from` is taken to lie one turn further on, so equal angles
  // mean the full ellipse, not an empty band.
  double sweep = to > from ? to - from : to + kTwoPi - from;
  // The cap t is one point per degree of sweep; n asks for one per 10 units of arc on the longer
  // radius. A quarter turn at radius 100 has length 157, integer division gives 15, and 15 is
  // under the cap of 90. The floor of 2 keeps the division by n - 1 below valid.
  int t = std::max(2, static_cast<int>(sweep / kTwoPi * 360 + 0.5));
  int n = static_cast<int>(0.5 + static_cast<int>(sweep * std::max(a, b)) / 10);
  n = std::clamp(n, 2, std::max(2, t));
  std::vector<POINT> pts(2 * n + 1);
  for (int i = 0; i < n; ++i) {
    double th = from + i * sweep / (n - 1);
    pts[i] = Pt(static_cast<int>(a * std::cos(th) + cx + 0.5), static_cast<int>(b * std::sin(th) + cy + 0.5));
    // The outer edge is stored backwards so that the two edges form one ring without crossing.
    // With n = 15, i = 0 fills slots 0 and 29, i = 14 fills 14 and 15, and slot 30 closes the
    // ring.
    pts[2 * n - 1 - i] = Pt(static_cast<int>(cx + std::cos(th) * (a + w) + 0.5),
                            static_cast<int>(cy + std::sin(th) * (b + w) + 0.5));
  }
  pts[2 * n] = pts[0];
  return pts;
}

// Sets an attribute for the length of a scope and sets it back.
template <class T>
class Temporarily {
 public:
  // The caller passes the old value, usually the member itself; it is read as an argument, before
  // the setter changes that member. Give the object a name: an unnamed temporary would set the
  // value back at the end of its own statement.
  Temporarily(CQkDCSurface* s, int (CQkDCSurface::*set)(const T*), T now, T old) : s_(s), set_(set), old_(old) {
    (s_->*set_)(&now);
  }
  ~Temporarily() { (s_->*set_)(&old_); }

 private:
  CQkDCSurface* s_;
  int (CQkDCSurface::*set_)(const T*);
  T old_;
};

}  // namespace

// ---------------------------------------------------------------- the poly-polygon output

void CQkDCSurface::OutputPolyPolygon(const POINT* points, const int16_t* counts, int polygons, bool withClip) {
  if (!current_ || polygons <= 0) return;
  HDC out = dc_.m_hDC;
  // The clip rectangle counts as set only when its y1 is above 0.
  bool clip = withClip && clipRect_.y1 > 0;
  int total = 0;
  for (int i = 0; i < polygons; ++i) total += std::max<int>(counts[i], 0);
  // One call hands all rings to GDI together, so the fill mode decides how overlapping rings
  // combine. The counts are widened because PolyPolygon takes int, not int16_t.
  if (outputKind_ < 4 && !clip) {
    std::vector<int> c(counts, counts + polygons);
    ::PolyPolygon(out, points, c.data(), polygons);
    return;
  }
  // The arrays come from the task allocator and are passed by address, as is the count, so
  // QkResolvePolyPolygon can change all three. The loop and the frees below therefore read these
  // variables again after the call.
  POINT* pts = nullptr;
  int16_t* cnts = nullptr;
  try {
    pts = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * std::max(total, 1)));
    cnts = static_cast<int16_t*>(UtlTaskAlloc(sizeof(int16_t) * polygons));
  } catch (const std::bad_alloc&) {
    UtlTaskFree(pts);
    return;
  }
  std::copy(points, points + total, pts);
  std::copy(counts, counts + polygons, cnts);
  int16_t n = static_cast<int16_t>(polygons);
  bool draw = true;
  if (clip) draw = QkResolvePolyPolygon(&pts, &cnts, &n, clipRect_.x0, clipRect_.y0, clipRect_.x1, clipRect_.y1) != 0;
  if (draw) {
    int at = 0;
    // Each ring is its own Polygon call here, so an inner ring is painted over the outer one
    // instead of cutting a hole in it. The offset moves on by the same max(count, 0) rule as the
    // total, which keeps it in step when a ring is skipped.
    for (int i = 0; i < n; ++i) {
      if (cnts[i] > 0) ::Polygon(out, pts + at, cnts[i]);
      at += std::max<int>(cnts[i], 0);
    }
  }
  UtlTaskFree(pts);
  UtlTaskFree(cnts);
}

// ---------------------------------------------------------------- the arc outline

void CQkDCSurface::ArcOutline(const QkRect* rect, const POINT* start, const POINT* end) {
  // The outline is built from filled bands, not drawn with a pen: angles become pieces, pieces
  // become polygons, and all go out in one call. The pointers aren't checked here, so callers must
  // do it. Styles outside 1 to 9 and boxes without extent draw nothing.
  int style = lineStyle_;
  float rx = std::abs(rect->x1 - rect->x0) * 0.5f, ry = std::abs(rect->y1 - rect->y0) * 0.5f;
  float cx = rect->x0 + rx, cy = rect->y0 + ry, radius = std::max(rx, ry);
  if (!current_ || style <= 0 || style >= 10 || radius <= 0) return;
  float a0 = AngleAbout(cx, cy, *start), a1 = AngleAbout(cx, cy, *end);
  // Equal start and end angles give a full turn, which DrawEllipse relies on to draw a closed
  // outline.
  float sweep = a1 > a0 ? a1 - a0 : kTwoPiF - a0 + a1;
  // Length is measured on the larger radius, and dividing a position by that same radius turns it
  // back into an angle. On a flat ellipse the dashes are thus even in angle, not in true length.
  int32_t arcLength = static_cast<int32_t>(radius * sweep);
  int32_t w = lineWidth_, width = EffectiveWidth(w), g = w / 2;
  bool joined = continuation_ != 0;
  int32_t phase = joined ? dashPhase_ : 0;

  // The ink is swapped before the try block and put back after the catch, so a caught
  // std::exception still leaves the surface with its former ink.
  Ink saved = UseLineInk();
  try {
    std::vector<std::pair<float, float>> pieces;
    if (style == 1) {
      pieces.push_back({a0, a0 + sweep});
    } else {
      QkDashes dashes(style, width / 8 + 1);
      const int32_t* d = dashes.length;
      const int32_t* s = dashes.start;
      int k0 = dashes.First(&phase);
      // r is how far the phase already reaches into the first dash entry; it shortens that entry
      // only and is then cleared.
      int32_t pos = 0, r = phase - s[k0];
      int k = k0;
      // Even entries are drawn and odd ones are gaps; the table restarts after 8 entries or at a
      // zero length. With lengths 30, 10, 0, phase 0, radius 50 and arc length 100, the drawn
      // stretches are 0-30, 40-70 and 80-100, the last cut from 110. As angles from a0 these are
      // 0-0.6, 0.8-1.4 and 1.6-2.0.
      while (pos < arcLength) {
        if (k >= 8 || d[k] == 0) k = 0;
        int32_t step = d[k] - r;
        r = 0;
        if (pos + step > arcLength) step = arcLength - pos;
        if (k % 2 == 0) pieces.push_back({a0 + pos / radius, a0 + (pos + step) / radius});
        pos += step;
        ++k;
      }
    }
    std::vector<POINT> pts;
    std::vector<int16_t> counts;
    for (auto [from, to] : pieces) {
      // Starting half the line width inside the radius makes the band straddle the ellipse: radius
      // 50 with both widths at 10 runs from 45 to 55.
      std::vector<POINT> band = BandPolygon(rx - g, ry - g, cx, cy, from, to, width);
      pts.insert(pts.end(), band.begin(), band.end());
      counts.push_back(static_cast<int16_t>(band.size()));
    }
    if (!counts.empty()) OutputPolyPolygon(pts.data(), counts.data(), static_cast<int>(counts.size()), false);
  } catch (const std::exception& e) {
    UtlShowException(e, -1, -1);
  }
  RestoreInk(saved);
  // The phase is cleared after every arc that gets this far, so a following line or arc starts its
  // dash pattern afresh.
  dashPhase_ = 0;
}

// ---------------------------------------------------------------- shapes

namespace {
// The members are int, so growing a rectangle near the 16-bit limits doesn't wrap.
struct Outset {
  int x0, y0, x1, y1;
};
Outset By(const QkRect* r, int h) { return {r->x0 - h, r->y0 - h, r->x1 + h, r->y1 + h}; }
}  // namespace

void CQkDCSurface::DrawRectangle(const QkRect* r) {
  if (!current_ || !r) return;
  HDC out = dc_.m_hDC;
  // Width and style are read first because FillLayer leaves the line width at zero; the later
  // SetLineWidth(&w) undoes that.
  int16_t w = lineWidth_, s = lineStyle_;
  if (DirectPath()) {
    Outset o = By(r, w / 2);
    ::Rectangle(out, o.x0, o.y0, o.x1, o.y1);
    return;
  }
  FillLayer(false, [&] { ::Rectangle(out, r->x0, r->y0, r->x1, r->y1); });
  // Pattern lines go over the fill and under the outline, so the three steps can't be reordered.
  if (HasPatternLines()) DrawPatternLines(r);
  SetLineWidth(&w);
  if (s > 0) {
    POINT box[5] = {Pt(r->x0, r->y0), Pt(r->x1, r->y0), Pt(r->x1, r->y1), Pt(r->x0, r->y1), Pt(r->x0, r->y0)};
    int16_t savedJoin = joinStyle_;
    // Join style 0 is replaced by 4 for the box alone, and the caller's value returns afterwards.
    if (joinStyle_ == 0) joinStyle_ = 4;
    DrawPolyline(box, 5);
    joinStyle_ = savedJoin;
  }
}

void CQkDCSurface::DrawRoundRect(const QkRect* r, const POINT* corner) {
  if (!current_ || !r || !corner) return;
  HDC out = dc_.m_hDC;
  int16_t w = lineWidth_, s = lineStyle_;
  int cw = corner->x, ch = corner->y;
  if (DirectPath()) {
    Outset o = By(r, w / 2);
    ::RoundRect(out, o.x0, o.y0, o.x1, o.y1, cw, ch);
    return;
  }
  FillLayer(true, [&] { ::RoundRect(out, r->x0, r->y0, r->x1, r->y1, cw, ch); });
  if (HasPatternLines() && SelectsClip()) {
    // IntersectClipRoundRect narrows the clip in force, so the former one is held in kept,
    // selected again after the lines are drawn, and then let go.
    CQkGdiObject* kept = nullptr;
    QkHandOut(&kept, clip_);
    if (IntersectClipRoundRect(r, corner)) DrawPatternLines(r);
    SelectClipRegion(kept);
    QkHandOut<CQkGdiObject>(&kept, nullptr);
  }
  SetLineWidth(&w);
  if (s <= 0) return;
  Temporarily<QkColorIndex> noFill(this, &CQkDCSurface::SetFillColor, -1, fillColor_);
  int hw = cw / 2, hh = ch / 2;
  auto side = [&](int x0, int y0, int x1, int y1) {
    POINT a = Pt(x0, y0), b = Pt(x1, y1);
    MoveTo(&a);
    LineTo(&b);
  };
  auto arc = [&](int x0, int y0, int x1, int y1, POINT from, POINT to) {
    QkRect box{static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1), static_cast<int16_t>(y1)};
    ArcOutline(&box, &from, &to);
  };
  // Sides and corner arcs alternate around the shape, but each arc's points are given in order of
  // growing angle, against the direction of the tour. The corner at x0, y1 goes from 1.57 to 3.14,
  // a quarter turn; swapping its two points would draw the other three quarters.
  side(r->x0, r->y0 + hh, r->x0, r->y1 - hh);
  arc(r->x0, r->y1 - ch, r->x0 + cw, r->y1, Pt(r->x0 + hw, r->y1), Pt(r->x0, r->y1 - hh));
  side(r->x0 + hw, r->y1, r->x1 - hw, r->y1);
  arc(r->x1 - cw, r->y1 - ch, r->x1, r->y1, Pt(r->x1, r->y1 - hh), Pt(r->x1 - hw, r->y1));
  side(r->x1, r->y1 - hh, r->x1, r->y0 + hh);
  arc(r->x1 - cw, r->y0, r->x1, r->y0 + ch, Pt(r->x1 - hw, r->y0), Pt(r->x1, r->y0 + hh));
  side(r->x1 - hw, r->y0, r->x0 + hw, r->y0);
  arc(r->x0, r->y0, r->x0 + cw, r->y0 + ch, Pt(r->x0, r->y0 + hh), Pt(r->x0 + hw, r->y0));
}

void CQkDCSurface::DrawArc(const QkRect* r, const POINT* start, const POINT* end) {
  if (!current_ || !r || !start || !end) return;
  int16_t s = lineStyle_;
  // Direct output, styles from 100 up and style 1 need no dash bands, so GDI's own Arc draws them.
  if (outputKind_ == kQkOutputDirect || s >= 100 || s == 1) {
    Outset o = By(r, lineWidth_ / 2);
    ::Arc(dc_.m_hDC, o.x0, o.y0, o.x1, o.y1, start->x, start->y, end->x, end->y);
    return;
  }
  if (s == 0 || lineColor_ == -1) return;
  ArcOutline(r, start, end);
}

void CQkDCSurface::DrawCircle(const POINT* centre, float radius) {
  if (!centre) return;
  // The fraction of the radius is dropped, so 10.9 draws as 10.
  int r = static_cast<int>(radius);
  QkRect box{static_cast<int16_t>(centre->x - r), static_cast<int16_t>(centre->y - r),
             static_cast<int16_t>(centre->x + r), static_cast<int16_t>(centre->y + r)};
  DrawEllipse(&box);
}

void CQkDCSurface::DrawEllipse(const QkRect* r) {
  if (!current_ || !r) return;
  HDC out = dc_.m_hDC;
  int16_t w = lineWidth_, s = lineStyle_;
  if (DirectPath()) {
    Outset o = By(r, w / 2);
    // Mapping 100 pixels and taking the difference gives the logical size of a pixel without the
    // origin's offset. If 100 pixels are 1440 units, the minimum is ceil(14.4) + 7 = 22 units, and
    // a smaller ellipse grows to that by moving its x1 or y1 edge.
    POINT px[2] = {{0, 0}, {100, 100}};
    DeviceToLogical(px, 2);
    int mx = static_cast<int>(std::ceil(std::abs(px[1].x - px[0].x) * 0.01)) + 7;
    int my = static_cast<int>(std::ceil(std::abs(px[1].y - px[0].y) * 0.01)) + 7;
    if (o.x1 - o.x0 < mx) o.x1 = o.x0 + mx;
    if (o.y1 - o.y0 < my) o.y1 = o.y0 + my;
    ::Ellipse(out, o.x0, o.y0, o.x1, o.y1);
    return;
  }
  FillLayer(false, [&] { ::Ellipse(out, r->x0, r->y0, r->x1, r->y1); });
  if (HasPatternLines()) {
    CQkGdiObject* kept = nullptr;
    QkHandOut(&kept, clip_);
    if (IntersectClipEllipse(r)) {
      DrawPatternLines(r);
      SelectClipRegion(kept);
    } else {
      // No clip to draw the lines in: the pattern brush fills once more.
      Temporarily<QkColorIndex> noLine(this, &CQkDCSurface::SetLineColor, -1, lineColor_);
      ::Ellipse(out, r->x0, r->y0, r->x1, r->y1);
    }
    QkHandOut<CQkGdiObject>(&kept, nullptr);
  }
  SetLineWidth(&w);
  if (s <= 0) return;
  if (s == 1 || s >= 100) {
    // The fill is off for this call, otherwise the outline's Ellipse would paint over the layers
    // below it.
    Temporarily<QkColorIndex> noFill(this, &CQkDCSurface::SetFillColor, -1, fillColor_);
    Outset o = By(r, w / 2);
    ::Ellipse(out, o.x0, o.y0, o.x1, o.y1);
  } else {
    // Any point serves as long as start and end are the same: ArcOutline turns equal angles into a
    // full sweep.
    POINT corner = Pt(r->x0, r->y0);
    DrawArc(r, &corner, &corner);
  }
}

void CQkDCSurface::DrawSector(const QkRect* r, const POINT* start, const POINT* end, bool pie) {
  if (!current_ || !r || !start || !end) return;
  HDC out = dc_.m_hDC;
  int16_t w = lineWidth_, s = lineStyle_;
  auto gdi = [&](int x0, int y0, int x1, int y1) {
    (pie ? ::Pie : ::Chord)(out, x0, y0, x1, y1, start->x, start->y, end->x, end->y);
  };
  if (DirectPath()) {
    Outset o = By(r, w / 2);
    gdi(o.x0, o.y0, o.x1, o.y1);
    return;
  }
  // Passing true leaves fillPattern_ set during the call, whereas DrawRectangle and DrawEllipse
  // have it switched to 0.
  FillLayer(true, [&] { gdi(r->x0, r->y0, r->x1, r->y1); });
  if (HasPatternLines() && SelectsClip()) {
    CQkGdiObject* kept = nullptr;
    QkHandOut(&kept, clip_);
    if (pie ? IntersectClipPie(r, start, end) : IntersectClipChord(r, start, end)) DrawPatternLines(r);
    SelectClipRegion(kept);
    QkHandOut<CQkGdiObject>(&kept, nullptr);
  }
  SetLineWidth(&w);
  if (s <= 0) return;
  // The outline comes from a second call of the same GDI function, with the fill off so that only
  // the pen marks the surface.
  Temporarily<QkColorIndex> noFill(this, &CQkDCSurface::SetFillColor, -1, fillColor_);
  Outset o = By(r, w / 2);
  gdi(o.x0, o.y0, o.x1, o.y1);
}

void CQkDCSurface::DrawChord(const QkRect* r, const POINT* start, const POINT* end) { DrawSector(r, start, end, false); }
void CQkDCSurface::DrawPie(const QkRect* r, const POINT* start, const POINT* end) { DrawSector(r, start, end, true); }

// ---------------------------------------------------------------- polygons

void CQkDCSurface::DrawPolygon(const POINT* points, int count) {
  if (!current_ || !points || count <= 0) return;
  HDC out = dc_.m_hDC;
  int16_t w = lineWidth_, s = lineStyle_;
  if (s == 0 && fillPattern_ == 0 && fillColor_ == -1) return;
  if (DirectPath()) {
    // With only a solid line to draw, the points go out as a polyline. ::Polygon would join the
    // last point to the first by itself.
    if (s == 1 && fillPattern_ == 0 && fillColor_ == -1) {
      DrawPolyline(points, count);
      return;
    }
    // Style 0 without a pattern, or without a fill colour, must not leave an edge, so the line
    // colour is -1 for the call. Otherwise the present colour is simply set again.
    bool noOutline = s == 0 && (fillPattern_ == 0 || fillColor_ == -1);
    Temporarily<QkColorIndex> line(this, &CQkDCSurface::SetLineColor, noOutline ? -1 : lineColor_, lineColor_);
    ::Polygon(out, points, count);
    return;
  }
  FillLayer(false, [&] { ::Polygon(out, points, count); });
  if (HasPatternLines()) {
    QkRect box = QkBoundsOf(points, count);
    if (IsAxisRect(points, count)) {
      DrawPatternLines(&box);
    } else {
      CQkGdiObject* kept = nullptr;
      QkHandOut(&kept, clip_);
      if (SelectsClip() && IntersectClipPolygon(points, count)) {
        DrawPatternLines(&box);
        SelectClipRegion(kept);
      } else {
        // The pattern brush does it: set up as a direct drawing for one call.
        Temporarily<QkColorIndex> noLine(this, &CQkDCSurface::SetLineColor, -1, lineColor_);
        // The kind must change before the three setters run again with the present values; called
        // earlier, they would still see the old kind.
        int16_t kind = outputKind_;
        SetOutputKind(kQkOutputDirect);
        QkColorIndex pc = patternColor_, fc = fillColor_;
        int16_t fp = fillPattern_;
        SetPatternColor(&pc);
        SetFillPattern(&fp);
        SetFillColor(&fc);
        ::Polygon(out, points, count);
        SetOutputKind(kind);
      }
      QkHandOut<CQkGdiObject>(&kept, nullptr);
    }
  }
  SetLineWidth(&w);
  if (s > 0) DrawPolyline(points, count);
}

void CQkDCSurface::DrawPolyPolygon(const POINT* points, const int16_t* counts, int polygons) {
  if (!current_ || !points || !counts || polygons <= 0) return;
  int16_t w = lineWidth_, s = lineStyle_;
  if (s == 0 && fillPattern_ == 0 && fillColor_ == -1) return;
  if (DirectPath()) {
    bool noOutline = s == 0 && (fillPattern_ == 0 || fillColor_ == -1);
    // On a device with at most two colours, an outline in the fill colour is left out.
    if (NumColors() <= 2 && fillColor_ == lineColor_) noOutline = true;
    Temporarily<QkColorIndex> line(this, &CQkDCSurface::SetLineColor, noOutline ? -1 : lineColor_, lineColor_);
    OutputPolyPolygon(points, counts, polygons, true);
    return;
  }
  FillLayer(false, [&] { OutputPolyPolygon(points, counts, polygons, true); });
  int16_t zero = 0;
  // Clipping to a polygon is tried only if the device reports winding polygons; without it, parts
  // that aren't axis rectangles get no pattern lines.
  bool clipPath = (dc_.GetDeviceCaps(POLYGONALCAPS) & PC_WINDPOLYGON) && SelectsClip();
  bool clamp = clipRect_.y1 > 0;
  const POINT* at = points;
  for (int i = 0; i < polygons; ++i) {
    int n = std::max<int>(counts[i], 0);
    // Each part is worked on as a copy, because clamping and the inset below move its points while
    // the caller's array is const. Stepping `at` before the empty check keeps the next part
    // aligned.
    std::vector<POINT> copy(at, at + n);
    at += n;
    if (n == 0) continue;
    if (clamp)
      for (POINT& p : copy) {
        // The clip rectangle's corners may come in either order, and std::clamp requires the low
        // bound first, hence the min and max.
        p.x = std::clamp(p.x, std::min(clipRect_.x0, clipRect_.x1), std::max(clipRect_.x0, clipRect_.x1));
        p.y = std::clamp(p.y, std::min(clipRect_.y0, clipRect_.y1), std::max(clipRect_.y0, clipRect_.y1));
      }
    QkRect box = QkBoundsOf(copy.data(), n);
    bool rect = IsAxisRect(copy.data(), n);
    SetLineWidth(&zero);
    if (HasPatternLines()) {
      if (rect) {
        DrawPatternLines(&box);
      } else if (clipPath) {
        CQkGdiObject* kept = nullptr;
        QkHandOut(&kept, clip_);
        if (IntersectClipPolygon(copy.data(), n)) {
          DrawPatternLines(&box);
          SelectClipRegion(kept);
        }
        QkHandOut<CQkGdiObject>(&kept, nullptr);
      }
    }
    SetLineWidth(&w);
    if (s > 0 && lineColor_ != -1) {
      // A wide border is pulled inside its rectangle by half the width, rounded up. Width 5 gives
      // 3, so a box from 100 to 200 is traced from 103 to 197 and the line doesn't spill over the
      // edge.
      if (rect && w > 2) {
        int in = (w + 1) / 2;
        for (POINT& p : copy) {
          p.x = static_cast<int16_t>(p.x == box.x0 ? p.x + in : p.x - in);
          p.y = static_cast<int16_t>(p.y == box.y0 ? p.y + in : p.y - in);
        }
      }
      DrawPolyline(copy.data(), n);
    }
  }
}

// ---------------------------------------------------------------- poly-polygons part by part

void CQkDCSurface::BeginPolyPolygon() {}

// pending_ is the only sign that a series is open: the first part creates the record and later
// ones extend it. If memory runs out, the parts gathered so far are dropped, and the next part
// starts a new record.
void CQkDCSurface::AddPolyPolygonPart(const POINT* points, int count) {
  try {
    if (pending_) {
      pending_->Append(points, count);
    } else {
      int16_t c = static_cast<int16_t>(count);
      auto* record = new CQkPolyPolygonRecord(points, &c, 1);
      QkHandOut<CQkPolyPolygonRecord>(&pending_, record);
    }
  } catch (const std::bad_alloc&) {
    QkHandOut<CQkPolyPolygonRecord>(&pending_, nullptr);
  }
}

// The gathered parts are replayed under the winding fill mode, and the former mode is set again
// afterwards. pending_ is emptied on every way out, even when nothing could be drawn, so old parts
// can't leak into the next series.
void CQkDCSurface::EndPolyPolygon() {
  if (pending_ && current_) {
    try {
      int old = dc_.SetPolyFillMode(WINDING);
      pending_->Replay(this);
      dc_.SetPolyFillMode(old);
    } catch (...) {
      QkHandOut<CQkPolyPolygonRecord>(&pending_, nullptr);
      throw;
    }
  }
  QkHandOut<CQkPolyPolygonRecord>(&pending_, nullptr);
}

// True when one GDI call can do fill and outline together. Style 1 qualifies only without a
// pattern: with one, the shape goes through the layers.
bool CQkDCSurface::DirectPath() const {
  return outputKind_ == kQkOutputDirect || lineStyle_ >= 100 || (lineStyle_ == 1 && fillPattern_ == 0);
}

void CQkDCSurface::FillLayer(bool keepPattern, const std::function<void()>& gdi) {
  int16_t zero = 0;
  // The zero width is set before the early return and isn't undone here, so every caller must save
  // lineWidth_ beforehand and set it again.
  SetLineWidth(&zero);
  if (fillColor_ == -1 && !HasPatternLines()) return;
  Temporarily<QkColorIndex> noLine(this, &CQkDCSurface::SetLineColor, -1, lineColor_);
  if (keepPattern) {
    gdi();
    return;
  }
  // With the pattern off, this call lays down the plain fill colour alone. The two guards end in
  // reverse order, pattern first and then line colour.
  Temporarily<int16_t> noPattern(this, &CQkDCSurface::SetFillPattern, 0, fillPattern_);
  gdi();
}
