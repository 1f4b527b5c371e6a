// Lines: GDI lines for thin solid and GDI-dashed styles, filled polygons for
// wide lines and the surface's own dashes, with joins at the corners.
#include <cmath>
#include <new>

#include "qksurface.h"
#include "surface_internal.h"

// Draws lines and polylines, through GDI's own line calls where style and width allow, otherwise
// by filling one four-cornered polygon per solid segment or per dash. MoveTo and LineTo keep the
// last two path points and a flag that the path goes on; PolygonLine uses them with the dash phase
// to fill the corner and carry the pattern from leg to leg. DrawPolyline either hands all points
// to GDI or feeds them through the same path. While polygons are painted, the surface's ink is
// swapped for a thin outline and fill in the line's colour, then put back.
const int16_t kQkDashes[8][8] = {
    {5, 26, 0, 0, 0, 0, 0, 0},  {4, 19, 35, 19, 0, 0, 0, 0},   {20, 20, 0, 0, 0, 0, 0, 0},
    {80, 20, 0, 0, 0, 0, 0, 0}, {5, 16, 40, 20, 4, 16, 4, 16}, {31, 20, 60, 20, 0, 0, 0, 0},
    {40, 20, 0, 0, 0, 0, 0, 0}, {5, 15, 0, 0, 0, 0, 0, 0},
};

namespace {

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

POINT Pt(int x, int y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

// The rectangle of a segment A-B: each offset below 2 in size counts as 2.
void SegmentRect(POINT a, POINT b, int ox, int oy, POINT* out) {
  if (std::abs(ox) < 2) ox = 2;
  if (std::abs(oy) < 2) oy = 2;
  // The far side is the half offset less the whole one, so an odd width keeps its size: 5 reaches
  // from +2 to -3.
  int hx = ox / 2, hy = oy / 2;
  out[0] = Pt(a.x + hx, a.y + hy);
  out[1] = Pt(a.x + hx - ox, a.y + hy - oy);
  out[2] = Pt(b.x + hx - ox, b.y + hy - oy);
  out[3] = Pt(b.x + hx, b.y + hy);
  out[4] = out[0];
}

// Truncated to whole units, so (0,0) to (1,1) gives 1; 0 comes out just for equal points.
int32_t Length(POINT a, POINT b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
}

// Where the lines a1-a2 and b1-b2 cross, rounded; false when parallel.
bool Cross(POINT a1, POINT a2, POINT b1, POINT b2, POINT* out) {
  double d1x = a2.x - a1.x, d1y = a2.y - a1.y, d2x = b2.x - b1.x, d2y = b2.y - b1.y;
  double den = d1x * d2y - d1y * d2x;
  if (den == 0) return false;
  // t is the crossing's place along a1-a2 and may lie outside 0 to 1, as a miter's corner does.
  // For (0,0)-(10,0) and (4,-5)-(4,5) den is 100 and t is 0.4, giving (4,0).
  double t = ((b1.x - a1.x) * d2y - (b1.y - a1.y) * d2x) / den;
  *out = Pt(static_cast<int>(std::lround(a1.x + t * d1x)), static_cast<int>(std::lround(a1.y + t * d1y)));
  return true;
}

}  // namespace

void CQkDCSurface::MoveTo(const POINT* point) {
  if (!current_ || !point) return;
  ::MoveTo(dc_.m_hDC, point->x, point->y);
  // A move onto the current point keeps continuation_, so the next segment carries the dash
  // pattern on.
  if (continuation_ && !Same(*point, current_point_)) continuation_ = 0;
  previous_point_ = current_point_;
  current_point_ = *point;
}

void CQkDCSurface::LineTo(const POINT* point) {
  if (!current_ || !point || lineColor_ == -1) return;
  if (lineStyle_ >= 100 || (lineStyle_ == 1 && lineWidth_ == 0)) {
    ::LineTo(dc_.m_hDC, point->x, point->y);
    continuation_ = 0;
  } else if (lineStyle_ >= 1) {
    // Must run before the points shift below: the join needs previous_point_ still at the start of
    // the preceding segment.
    PolygonLine(current_point_, *point);
    continuation_ = 1;
  }
  previous_point_ = current_point_;
  current_point_ = *point;
}

void CQkDCSurface::DrawPolyline(const POINT* points, int count) {
  if (!current_ || !points || count < 1) return;
  if ((lineStyle_ <= 1 && count > 2) || lineStyle_ >= 100) {
    ::Polyline(dc_.m_hDC, points, count);
    return;
  }
  continuation_ = 0;
  if (count > 2 && Same(points[count - 1], points[0])) {
    // Start on the closing leg so the closing corner gets its join.
    MoveTo(&points[count - 2]);
    MoveTo(&points[count - 1]);
    // Set after both moves, since MoveTo can clear continuation_. The phase is set too, as a
    // joined segment starts from dashPhase_ instead of 0.
    continuation_ = 1;
    dashPhase_ = 1;
  } else {
    MoveTo(&points[0]);
  }
  int16_t savedJoin = joinStyle_;
  if (joinStyle_ == 0) joinStyle_ = 3;
  for (int i = 1; i < count; ++i) LineTo(&points[i]);
  joinStyle_ = savedJoin;
}

void CQkDCSurface::DrawJoin(POINT l, POINT m, POINT n, int width) {
  // A leg of length 0 has no direction: no bevel or miter is made for it.
  int32_t len1 = Length(l, m), len2 = Length(m, n);
  if (joinStyle_ == 2) {
    int h = width / 2;
    ::Ellipse(dc_.m_hDC, m.x - h, m.y - h + width, m.x - h + width, m.y - h);
    return;
  }
  if ((joinStyle_ != 0 && joinStyle_ != 3 && joinStyle_ != 4) || len1 == 0 || len2 == 0) return;
  // Each leg's offset is its direction turned by a right angle and stretched to width. For l
  // (0,0), m (10,0), n (10,10) and width 6 the offsets are (0,6) and (-6,0); the miter becomes the
  // square from (7,-3) to (13,3), the bevel a diamond around m.
  int o1x = (l.y - m.y) * width / len1, o1y = (m.x - l.x) * width / len1;
  int o2x = (m.y - n.y) * width / len2, o2y = (n.x - m.x) * width / len2;
  int h1x = o1x / 2, h1y = o1y / 2, h2x = o2x / 2, h2y = o2y / 2;
  POINT poly[5];
  if (joinStyle_ == 4) {
    POINT e1p[2] = {Pt(l.x + h1x, l.y + h1y), Pt(m.x + h1x, m.y + h1y)};
    POINT e1m[2] = {Pt(l.x - o1x + h1x, l.y - o1y + h1y), Pt(m.x - o1x + h1x, m.y - o1y + h1y)};
    POINT e2p[2] = {Pt(m.x + h2x, m.y + h2y), Pt(n.x + h2x, n.y + h2y)};
    POINT e2m[2] = {Pt(m.x - o2x + h2x, m.y - o2y + h2y), Pt(n.x - o2x + h2x, n.y - o2y + h2y)};
    // Neighbouring corners share an edge line, so the outline does not cross itself. Parallel legs
    // have no crossing and get no miter.
    if (!Cross(e1p[0], e1p[1], e2p[0], e2p[1], &poly[0]) || !Cross(e1m[0], e1m[1], e2p[0], e2p[1], &poly[1]) ||
        !Cross(e1m[0], e1m[1], e2m[0], e2m[1], &poly[2]) || !Cross(e1p[0], e1p[1], e2m[0], e2m[1], &poly[3]))
      return;
  } else {
    poly[0] = Pt(m.x + h1x, m.y + h1y);
    poly[1] = Pt(m.x + h2x, m.y + h2y);
    poly[2] = Pt(m.x - o1x + h1x, m.y - o1y + h1y);
    poly[3] = Pt(m.x - o2x + h2x, m.y - o2y + h2y);
  }
  poly[4] = poly[0];
  ::Polygon(dc_.m_hDC, poly, 5);
}

void CQkDCSurface::PolygonLine(POINT p, POINT q) {
  int style = lineStyle_;
  int32_t length = Length(p, q);
  if (!current_ || style <= 0 || style >= 10 || length == 0) return;
  bool joined = continuation_ != 0;
  int32_t phase = joined ? dashPhase_ : 0;
  int32_t w = lineWidth_;
  int32_t width = EffectiveWidth(w);
  int32_t dx = q.x - p.x, dy = q.y - p.y;
  int32_t ox = (p.y - q.y) * width / length, oy = (q.x - p.x) * width / length;

  // Style, width and dash phase have to be read before this: UseLineInk sets the surface to a
  // solid line of width zero.
  Ink saved = UseLineInk();

  POINT* rects = nullptr;
  int16_t* counts = nullptr;
  int32_t newPhase = 0;
  try {
    if (style == 1) {
      POINT rect[5];
      SegmentRect(p, q, ox, oy, rect);
      ::Polygon(dc_.m_hDC, rect, 5);
      if (joined) DrawJoin(previous_point_, p, q, w);
    } else {
      QkDashes dashes(style, width / 16 + 1);
      const int32_t* d = dashes.length;
      const int32_t* s = dashes.start;
      int k0 = dashes.First(&phase);
      // Walks the segment through the pattern: even entries are dashes, odd ones gaps, and a 0 or
      // the end of the row wraps to the first. Entries 20, 10 over length 45 from phase 0 give
      // dashes 0-20 and 30-45; the last is cut short, so r stays 15 and the returned phase lets
      // the next leg finish it.
      auto walk = [&](auto&& dash) {
        int32_t pos = 0, r = phase - s[k0];
        int k = k0;
        while (pos < length) {
          if (k >= 8 || d[k] == 0) k = 0;
          int32_t step = d[k] - r;
          if (pos + step > length) {
            step = length - pos;
            r += step;
          } else {
            r = 0;
          }
          if (k % 2 == 0) dash(pos, pos + step);
          pos += step;
          if (r == 0) ++k;
        }
        if (k >= 8 || d[k] == 0) k = 0;
        return s[k] + r;
      };
      int n = 0;
      // The first pass just counts the dashes to size the arrays. The second repeats it exactly,
      // as walk leaves phase and k0 alone.
      newPhase = walk([&](int32_t, int32_t) { ++n; });
      if (n > 0) {
        rects = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * 5 * n));
        counts = static_cast<int16_t*>(UtlTaskAlloc(sizeof(int16_t) * n));
        float ux = static_cast<float>(dx) / static_cast<float>(length);
        float uy = static_cast<float>(dy) / static_cast<float>(length);
        int i = 0;
        walk([&](int32_t from, int32_t to) {
          POINT a = Pt(static_cast<int>(p.x + ux * from + 0.5f), static_cast<int>(p.y + uy * from + 0.5f));
          POINT b = Pt(static_cast<int>(p.x + ux * to + 0.5f), static_cast<int>(p.y + uy * to + 0.5f));
          SegmentRect(a, b, ox, oy, rects + 5 * i);
          counts[i++] = 5;
        });
        OutputPolyPolygon(rects, counts, n, false);
      }
      // When the segment starts inside a gap, there is no dash at the corner to join.
      if (joined && k0 % 2 == 0) DrawJoin(previous_point_, p, q, width);
    }
  } catch (const std::exception& e) {
    // Standard exceptions end here, so that the arrays are still freed and the ink restored.
    UtlShowException(e, -1, -1);
  }
  UtlTaskFree(rects);
  UtlTaskFree(counts);

  RestoreInk(saved);
  // Restoring the style clears the dash state; the path goes on from here.
  dashPhase_ = static_cast<int16_t>(newPhase);
}

CQkDCSurface::Ink CQkDCSurface::UseLineInk() {
  Ink saved{lineWidth_, lineStyle_, fillPattern_, fillColor_};
  QkColorIndex ink = NumColors() <= 2 ? 0 : lineColor_;
  int16_t zero = 0, solid = 1;
  SetFillColor(&ink);
  SetLineWidth(&zero);
  SetLineStyle(&solid);
  SetFillPattern(&zero);
  // The thin outline is of the fill's colour, black on two-colour devices
  // too; the next line-width setting makes the line colour's pen again.
  if (ink != lineColor_) MakePen(ColorIndexToRGB(ink), 0, true);
  return saved;
}

void CQkDCSurface::RestoreInk(const Ink& ink) {
  SetLineWidth(&ink.width);
  SetLineStyle(&ink.style);
  SetFillColor(&ink.fill);
  SetFillPattern(&ink.pattern);
}
