// Polygon resolution: an even-odd polygon set becomes simple polygons
// without holes inside a rectangle. The rings are split and nested, each
// outer ring with its holes is clipped by walking the rectangle's boundary,
// and shapes that keep holes are cut into vertical strips at the holes'
// middles.
//
// Boundary positions run counter-clockwise (y downward) from the
// right-bottom corner:
//
//          h+w        h
//     LT +------<------+ RT      side 1 right   0 .. h
//        |    side 2   |         side 2 top     h .. h+w
//  side 3v             ^ side 1  side 3 left    h+w .. 2h+w
//        |    side 4   |         side 4 bottom  2h+w .. 2h+2w
//     LB +------>------+ RB
//       2h+w           0
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "polygon_internal.h"

namespace {

struct Piece {
  int32_t first, count;  // its points in the group's point block
  int kind;              // 0 open, 4 whole outer ring, 3 whole hole, -1 the rectangle
  int32_t entry, exit;   // boundary positions of its first and last points
};

// The pieces of one group: every ring's parts inside the rectangle.
struct Pieces {
  QkBlock<POINT> points;
  QkBlock<Piece> list;
};

POINT Pt(int32_t x, int32_t y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }
bool Same(POINT p, POINT q) { return p.x == q.x && p.y == q.y; }

// num / den to the nearest whole number, halves away from zero, on either
// sign: adding half the divisor before a truncating division would move
// negative quotients the wrong way by up to a unit.
int64_t RoundedQuotient(int64_t num, int64_t den) {
  if (den < 0) num = -num, den = -den;
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

int32_t Perimeter(const QkClipRect& r) { return 2 * ((r.right - r.left) + (r.bottom - r.top)); }

POINT Corner(const QkClipRect& r, int k) {
  switch (k) {
    case 0: return Pt(r.right, r.top);
    case 1: return Pt(r.left, r.top);
    case 2: return Pt(r.left, r.bottom);
    default: return Pt(r.right, r.bottom);
  }
}

}  // namespace

int32_t QkBoundaryPosition(const QkClipRect& r, int32_t x, int32_t y) {
  int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (x == r.right) return r.bottom - y;
  if (y == r.top) return h + (r.right - x);
  if (x == r.left) return h + w + (y - r.top);
  return 2 * h + w + (x - r.left);
}

int QkBoundarySide(const QkClipRect& r, int32_t p) {
  int32_t w = r.right - r.left, h = r.bottom - r.top, around = Perimeter(r);
  if (around > 0) p = ((p % around) + around) % around;
  if (p <= h) return 1;
  if (p <= h + w) return 2;
  if (p <= 2 * h + w) return 3;
  return 4;
}

int QkClipSegment(const QkClipRect& r, POINT from, POINT to, POINT* p, POINT* q) {
  auto outcode = [&](POINT v) {
    return (v.x < r.left ? 1 : 0) | (v.x > r.right ? 2 : 0) | (v.y < r.top ? 4 : 0) | (v.y > r.bottom ? 8 : 0);
  };
  int c0 = outcode(from), c1 = outcode(to);
  if (!c0 && !c1) {
    *p = from, *q = to;
    return 0;
  }
  if (c0 & c1) return 4;
  bool oneInside = !c0 || !c1;
  POINT found[4];
  int n = 0;
  for (int side : {1, 2, 4, 8}) {
    if (!((c0 ^ c1) & side)) continue;
    bool vertical = side <= 2;  // the left or right side
    int32_t k = side == 1 ? r.left : side == 2 ? r.right : side == 4 ? r.top : r.bottom;
    int32_t a0 = vertical ? from.y : from.x, a1 = vertical ? to.y : to.x;
    int32_t e0 = vertical ? from.x : from.y, e1 = vertical ? to.x : to.y;
    if (e1 == e0) continue;
    // The crossing rounded as a coordinate, so that an edge gives the same
    // point walked either way.
    int64_t a = a0;
    if (a1 != a0 && k != e0) a = RoundedQuotient(int64_t(a0) * (e1 - e0) + int64_t(k - e0) * (a1 - a0), e1 - e0);
    if (a < (vertical ? r.top : r.left) || a > (vertical ? r.bottom : r.right)) continue;
    found[n++] = vertical ? Pt(k, static_cast<int32_t>(a)) : Pt(static_cast<int32_t>(a), k);
    if (oneInside) break;
  }
  if (n == 0 || (!oneInside && n < 2)) return 4;
  int code;
  if (c0 && !c1) {
    *p = found[0], *q = to, code = 1;
  } else if (!c0) {
    *p = from, *q = found[0], code = 2;
  } else {
    // Every side is tried: near a corner two rounded crossings can stand for
    // one, and the way out lies beyond them.
    auto d2 = [&](POINT v) { return int64_t(v.x - from.x) * (v.x - from.x) + int64_t(v.y - from.y) * (v.y - from.y); };
    int nearest = 0, farthest = 0;
    for (int i = 1; i < n; ++i) {
      if (d2(found[i]) < d2(found[nearest])) nearest = i;
      if (d2(found[i]) > d2(found[farthest])) farthest = i;
    }
    *p = found[nearest], *q = found[farthest], code = 3;
  }
  if (code < 3 && Same(*p, *q)) code += 4;
  return code;
}

// The centre rather than a corner: a ring that does not cross the
// rectangle may still pass a corner within a unit, where the side it lies on
// is lost to rounding.
bool QkRectInsideRing(const QkClipRect& r, const QkRingEntry* p, int32_t n) {
  double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
  bool inside = false;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const QkRingEntry &a = p[i], &b = p[i + 1];
    if ((a.b > cy) != (b.b > cy) && a.a + (cy - a.b) * (b.a - a.a) / double(b.b - a.b) > cx) inside = !inside;
  }
  return inside;
}

// ---------------------------------------------------------------- one ring against the rectangle

namespace {

bool StartPiece(Pieces& out, POINT at, int32_t entry) {
  return out.list.Push({static_cast<int32_t>(out.points.size()), 0, 0, entry, 0}) && out.points.Push(at) &&
         (++out.list.back().count, true);
}

bool AddPoint(Pieces& out, POINT v) {
  if (!out.points.Push(v)) return false;
  ++out.list.back().count;
  return true;
}

bool WholePiece(Pieces& out, const POINT* pts, int32_t n, int kind) {
  int32_t k = static_cast<int32_t>(out.list.size());
  if (!out.list.Push({static_cast<int32_t>(out.points.size()), n, kind, -k - 1, -k - 2})) return false;
  for (int32_t i = 0; i < n; ++i)
    if (!out.points.Push(pts[i])) return false;
  return true;
}

// The ring's parts inside the rectangle, added to the group's pieces.
bool ClipRing(const QkClipRect& r, const QkRingEntry* ring, int32_t n, int flag, Pieces& out) {
  int32_t m = n - 1;  // the closing point is put back by the walk
  if (m < 1) return true;
  QkBlock<POINT> v;
  if (!v.Resize(m)) return false;
  for (int32_t i = 0; i < m; ++i) v[i] = Pt(ring[i].a, ring[i].b);
  POINT p, q;
  // A ring that starts on the boundary and goes straight out is walked
  // from its second vertex.
  if (m > 1 && QkClipSegment(r, v[0], v[1], &p, &q) == 6) std::rotate(v.begin(), v.begin() + 1, v.end());

  size_t firstPiece = out.list.size(), firstPoint = out.points.size();
  int firstCode = QkClipSegment(r, v[0], v[m > 1 ? 1 : 0], &p, &q);
  bool startsInside = firstCode == 0 || firstCode == 2;
  bool open = false, allInside = true, exited = false;
  int initial = -1;  // the piece open from the first vertex
  if (startsInside) {
    if (!StartPiece(out, v[0], 0)) return false;
    open = true;
    initial = static_cast<int>(out.list.size() - 1);
  }
  int prev = -1;
  for (int32_t i = 0; i < m; ++i) {
    int code = QkClipSegment(r, v[i], v[(i + 1) % m], &p, &q);
    if (code == 2 && prev == 5) code = 3;
    if (code != 0) allInside = false;
    if (code == 1 || code == 3 || (code == 0 && prev >= 2)) {
      if (!StartPiece(out, p, QkBoundaryPosition(r, p.x, p.y))) return false;
      open = true;
    }
    if (code <= 3 && open && !AddPoint(out, q)) return false;
    if ((code == 2 || code == 3) && open) {
      out.list.back().exit = QkBoundaryPosition(r, q.x, q.y);
      open = false, exited = true;
    } else if (code == 6 && prev >= 0 && prev < 2 && open) {
      out.list.back().exit = QkBoundaryPosition(r, p.x, p.y);
      open = false, exited = true;
    }
    // An edge that clips a corner by less than a unit gives a piece of one
    // point: it crossed, but it encloses nothing to join.
    if (code == 3 && Same(p, q) && out.list.back().count == 2 &&
        Same(out.points[out.list.back().first], out.points[out.list.back().first + 1])) {
      out.points.Resize(out.list.back().first);
      out.list.Resize(out.list.size() - 1);
    }
    prev = code;
  }
  if (!exited || out.list.size() == firstPiece) {
    // The ring never crosses the boundary, or only clips corners by less
    // than a unit.
    out.list.Resize(firstPiece);
    out.points.Resize(firstPoint);
    if (allInside) {
      QkBlock<POINT> closed;
      if (!closed.Resize(n)) return false;
      for (int32_t i = 0; i < n; ++i) closed[i] = Pt(ring[i].a, ring[i].b);
      return WholePiece(out, closed.data(), n, flag ? 4 : 3);
    }
    if (!QkRectInsideRing(r, ring, n)) return true;
    POINT box[5] = {Pt(r.left, r.top), Pt(r.right, r.top), Pt(r.right, r.bottom), Pt(r.left, r.bottom),
                    Pt(r.left, r.top)};
    return WholePiece(out, box, 5, -1);
  }
  if (startsInside) {
    if (open && prev < 2 && out.list.size() - 1 != static_cast<size_t>(initial)) {
      // The piece still open goes in front of the first one.
      Piece last = out.list.back();
      out.list.Resize(out.list.size() - 1);
      int32_t at = static_cast<int32_t>(out.points.size());
      for (int32_t i = 0; i < last.count; ++i)
        if (!out.points.Push(out.points[last.first + i])) return false;
      Piece& head = out.list[initial];
      for (int32_t i = 0; i < head.count; ++i) {
        POINT pt = out.points[head.first + i];
        if ((i > 0 || !Same(pt, out.points.back())) && !out.points.Push(pt)) return false;
      }
      head.count = static_cast<int32_t>(out.points.size()) - at;
      head.first = at;
      head.entry = last.entry;
    } else {
      out.list[initial].entry = QkBoundaryPosition(r, v[0].x, v[0].y);
    }
  } else if (open) {
    // A piece that entered and never left: nothing of it closes.
    out.list.Resize(out.list.size() - 1);
  }
  return true;
}

// ---------------------------------------------------------------- joining the pieces of a group

// The corners passed from an exit to the next entry, walking clockwise.
bool AddCorners(const QkClipRect& r, int32_t exit, int32_t entry, QkBlock<POINT>& ring) {
  int s = QkBoundarySide(r, exit), e = QkBoundarySide(r, entry);
  int steps = 0;
  if (s == e) {
    // On one side with the entry further on: the walk goes all the way round.
    if (entry > exit) steps = 4;
  } else {
    steps = (s - e + 4) % 4;
  }
  for (int k = 0; k < steps; ++k) {
    POINT c = Corner(r, ((s - 2) % 4 + 4) % 4);
    if ((ring.empty() || !Same(ring.back(), c)) && !ring.Push(c)) return false;
    s = s == 1 ? 4 : s - 1;
  }
  return true;
}

bool AddPiece(const Pieces& in, const Piece& piece, QkBlock<POINT>& ring) {
  for (int32_t i = 0; i < piece.count; ++i) {
    POINT pt = in.points[piece.first + i];
    if ((ring.empty() || !Same(ring.back(), pt)) && !ring.Push(pt)) return false;
  }
  return true;
}

bool AppendRing(QkRingList* out, const QkBlock<POINT>& ring) {
  QkBlock<QkRingEntry> entries;
  if (!entries.Resize(ring.size())) return false;
  for (size_t i = 0; i < ring.size(); ++i) entries[i] = {ring[i].x, ring[i].y};
  return out->Append(entries.data(), static_cast<int32_t>(entries.size()), 0) != 0;
}

// The group's pieces joined into rings, appended to out: the number of
// rings, -1 when memory runs out.
int JoinClipPieces(const QkClipRect& r, const Pieces& in, QkRingList* out) {
  QkBlock<int32_t> open;
  for (size_t k = 0; k < in.list.size(); ++k)
    if (in.list[k].kind == 0 && !open.Push(static_cast<int32_t>(k))) return -1;
  int rings = 0;
  QkBlock<POINT> ring;
  for (const Piece& piece : in.list) {
    if (piece.kind == 0 || (piece.kind == -1 && !open.empty())) continue;
    ring.Clear();
    if (!AddPiece(in, piece, ring) || !AppendRing(out, ring)) return -1;
    ++rings;
  }
  size_t count = open.size();
  if (count == 0) return rings;
  QkBlock<int32_t> entries, exits, next;
  QkBlock<bool> used;
  if (!entries.Resize(count) || !exits.Resize(count) || !next.Resize(in.list.size()) ||
      !used.Zeroed(in.list.size()))
    return -1;
  std::copy(open.begin(), open.end(), entries.begin());
  std::copy(open.begin(), open.end(), exits.begin());
  auto byEntry = [&](int32_t a, int32_t b) { return in.list[a].entry < in.list[b].entry; };
  auto byExit = [&](int32_t a, int32_t b) { return in.list[a].exit < in.list[b].exit; };
  std::sort(entries.begin(), entries.end(), byEntry);
  std::sort(exits.begin(), exits.end(), byExit);
  // Each exit takes the first entry met walking clockwise from it.
  if (in.list[exits[0]].exit < in.list[entries[0]].entry) std::rotate(entries.begin(), entries.end() - 1, entries.end());
  for (size_t j = 0; j < count; ++j) next[exits[j]] = entries[j];
  for (size_t s = 0; s < count; ++s) {
    int32_t start = open[s];
    if (used[start]) continue;
    ring.Clear();
    int32_t p = start;
    size_t steps = 0;
    for (;;) {
      used[p] = true;
      const Piece& piece = in.list[p];
      if (!AddPiece(in, piece, ring)) return -1;
      int32_t q = next[p];
      if (q == start || used[q] || ++steps > count * count) break;
      if (!AddCorners(r, piece.exit, in.list[q].entry, ring)) return -1;
      p = q;
    }
    if (!AddCorners(r, in.list[p].exit, in.list[start].entry, ring)) return -1;
    POINT first = ring[0];
    if (!Same(ring.back(), first) && !ring.Push(first)) return -1;
    if (!AppendRing(out, ring)) return -1;
    ++rings;
  }
  return rings;
}

}  // namespace

// ---------------------------------------------------------------- clipping a list

int QkClipRingsToRect(QkRingList* list, const QkClipRect& rect) {
  QkRingList work, out;
  int result = -1;
  if (list->CopyTo(&work) && QkNestRings(&work, rect) >= 0) {
    Pieces pieces;
    bool ok = true;
    for (int32_t at = 0; at < work.count && ok;) {
      // A group: an outer ring and the holes after it.
      pieces.points.Clear();
      pieces.list.Clear();
      do {
        ok = ClipRing(rect, work.entries + at + 1, work.entries[at].a, work.entries[at].b, pieces);
        at = QkNextRing(work, at);
      } while (ok && at < work.count && work.entries[at].b == 0);
      // A group that joins into no ring lies outside; the others still count.
      ok = ok && JoinClipPieces(rect, pieces, &out) >= 0;
    }
    if (ok) {
      *list = std::move(out);
      result = QkNestRings(list, rect);
    }
  }
  if (result < 0) list->Clear();
  return result;
}

int QkCutHolesIntoStrips(QkRingList* list, const QkClipRect& rect) {
  QkBlock<int32_t> cuts;
  for (int32_t at = 0; at < list->count; at = QkNextRing(*list, at)) {
    int32_t n = list->entries[at].a;
    if (n <= 0 || list->entries[at].b != 0) continue;
    const QkRingEntry* p = list->entries + at + 1;
    int32_t x0 = p[0].a, x1 = p[0].a;
    for (int32_t i = 1; i < n; ++i) x0 = std::min(x0, p[i].a), x1 = std::max(x1, p[i].a);
    if (!cuts.Push((x0 + x1) >> 1)) return -1;
  }
  if (cuts.empty()) return list->rings;
  if (!cuts.Push(rect.right)) return -1;
  std::sort(cuts.begin(), cuts.end());
  QkRingList out, strip;
  int rings = 0;
  int32_t previous = rect.left;
  for (int32_t v : cuts) {
    if (previous < v) {
      if (!list->CopyTo(&strip)) return -1;
      int r = QkClipRingsToRect(&strip, {previous, rect.top, v, rect.bottom});
      if (r < 0) return -1;
      for (int32_t at = 0; at < strip.count; at = QkNextRing(strip, at))
        if (!out.Append(strip.entries + at + 1, strip.entries[at].a, strip.entries[at].b)) return -1;
      rings += r;
    }
    previous = v;
  }
  *list = std::move(out);
  return rings;
}

// ---------------------------------------------------------------- the resolver

int QkResolvePolyPolygon(POINT** points, int16_t** counts, int16_t* polygons, int16_t left, int16_t top,
                         int16_t right, int16_t bottom) {
  if (!points || !counts || !polygons || *polygons <= 0) return 1;
  if (!*points || !*counts) return 0;
  // A bottom of 0 leaves the polygons as they are: the whole 16-bit plane.
  QkClipRect rect{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};
  if (bottom != 0)
    rect = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (rect.right <= rect.left || rect.bottom <= rect.top) return 0;
  QkRingList rings;
  if (!QkBuildRingList(*points, *counts, *polygons, &rings) || !QkSplitSelfCrossings(&rings)) return 0;
  if (QkNestRings(&rings, rect) <= 0) return 0;
  if (QkClipRingsToRect(&rings, rect) <= 0) return 0;
  if (QkCutHolesIntoStrips(&rings, rect) <= 0) return 0;
  UtlTaskFree(std::exchange(*points, nullptr));
  UtlTaskFree(std::exchange(*counts, nullptr));
  *polygons = 0;
  return QkRingListToPolyPolygon(rings, points, counts, polygons);
}
