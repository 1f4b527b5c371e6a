// Ring lists: built from poly-polygon arrays, self-crossing rings split into
// simple ones, rings nested into outer rings and holes with fixed
// orientations, and the list turned back into arrays.
//
// A list is one array of {a, b} entries:
//
//   header {n, flag}  point {x, y} ... n points, the last equal to the first
//   header {n, flag}  point ...
//
// The search for a ring's first crossing tries the pairs of edges in (l, j)
// order; long rings use a tree of their edges' boxes, which finds the same
// pair.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "polygon_internal.h"

// ---------------------------------------------------------------- the list

QkRingList::~QkRingList() { UtlFree(entries); }

QkRingList::QkRingList(QkRingList&& other) noexcept
    : entries(std::exchange(other.entries, nullptr)),
      count(std::exchange(other.count, 0)),
      rings(std::exchange(other.rings, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

QkRingList& QkRingList::operator=(QkRingList&& other) noexcept {
  if (this != &other) {
    UtlFree(entries);
    entries = std::exchange(other.entries, nullptr);
    count = std::exchange(other.count, 0);
    rings = std::exchange(other.rings, 0);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

int QkRingList::Reserve(int32_t n) {
  if (n <= capacity) return 1;
  constexpr int32_t kMost = static_cast<int32_t>(std::numeric_limits<uint32_t>::max() / 2 / sizeof(QkRingEntry));
  if (n < 0 || n > kMost) return 0;
  int32_t grown = std::max<int32_t>(n, capacity < 64 ? 64 : (capacity > kMost / 2 ? kMost : capacity * 2));
  void* block = UtlRealloc(entries, static_cast<uint32_t>(grown * sizeof(QkRingEntry)));
  if (!block) return 0;
  entries = static_cast<QkRingEntry*>(block);
  capacity = grown;
  return 1;
}

int QkRingList::Append(const QkRingEntry* points, int32_t n, int32_t flag) {
  if (n < 0 || count > std::numeric_limits<int32_t>::max() - 1 - n || !Reserve(count + n + 1)) return 0;
  entries[count] = {n, flag};
  if (n) std::memcpy(entries + count + 1, points, n * sizeof(QkRingEntry));
  count += n + 1;
  ++rings;
  return 1;
}

int QkRingList::CopyTo(QkRingList* out) const {
  out->Clear();
  if (!out->Reserve(count)) return 0;
  if (count) std::memcpy(out->entries, entries, count * sizeof(QkRingEntry));
  out->count = count;
  out->rings = rings;
  return 1;
}

void QkRingList::Clear() {
  count = 0;
  rings = 0;
}

namespace {

void OutOfMemory() { UtlReportMessage(45502, "drawing polygon", kUtlNoPosition, kUtlNoPosition); }

constexpr double kPi = 3.141592654;

int Sign(int64_t v) { return (v > 0) - (v < 0); }

int64_t Cross(const QkRingEntry& o, const QkRingEntry& p, const QkRingEntry& q) {
  return int64_t(p.a - o.a) * (q.b - o.b) - int64_t(p.b - o.b) * (q.a - o.a);
}

}  // namespace

// ---------------------------------------------------------------- building

int QkBuildRingList(const POINT* points, const int16_t* counts, int polygons, QkRingList* list) {
  list->Clear();
  const POINT* at = points;
  for (int i = 0; i < polygons; ++i) {
    int c = counts[i];
    if (c <= 0) continue;
    const POINT* p = at;
    at += c;
    bool closed = p[c - 1].x == p[0].x && p[c - 1].y == p[0].y;
    int32_t n = closed ? c : c + 1;
    if (!list->Reserve(list->count + n + 1)) {
      OutOfMemory();
      return 0;
    }
    QkRingEntry* e = list->entries + list->count;
    e[0] = {n, 0};
    for (int k = 0; k < c; ++k) e[1 + k] = {p[k].x, p[k].y};
    if (!closed) e[n] = e[1];
    list->count += n + 1;
    ++list->rings;
  }
  return 1;
}

// ---------------------------------------------------------------- splitting

namespace {

// The turning sum of a closed ring, in half turns, rounded.
int TurningNumber(const QkRingEntry* p, int32_t n) {
  int32_t m = n - 1;
  double sum = 0;
  for (int32_t i = 0; i < m; ++i) {
    const QkRingEntry& prev = p[(i + m - 1) % m];
    const QkRingEntry& v = p[i];
    const QkRingEntry& next = p[i + 1];
    double dx1 = v.a - prev.a, dy1 = v.b - prev.b, dx2 = next.a - v.a, dy2 = next.b - v.b;
    double a2 = dx1 * dx1 + dy1 * dy1, b2 = dx2 * dx2 + dy2 * dy2;
    if (a2 == 0 || b2 == 0) continue;
    double cx = next.a - prev.a, cy = next.b - prev.b;
    double cosine = (a2 + b2 - (cx * cx + cy * cy)) / (2 * std::sqrt(a2) * std::sqrt(b2));
    double angle;
    if (std::fabs(1 - std::fabs(cosine)) <= 1e-6)
      angle = cosine > 0 ? kPi : 0;
    else if (std::fabs(cosine) > 1)
      angle = 12345.0;
    else
      angle = kPi - std::acos(cosine);
    sum += dx1 * dy2 - dy1 * dx2 < 0 ? -angle : angle;
  }
  return static_cast<int>(std::fabs(sum) * 0.31830988614222805 + 0.5);
}

// Is the pair (l, j) a cut of the ring: edge l from p[l-1] to p[l] against
// edge j from p[j-1] to p[j]? The edges must cross inside the first one,
// or meet at the vertex that ends it; the crossing is rounded to the
// nearest point.
bool Candidate(const QkRingEntry* p, int32_t n, int32_t l, int32_t j, QkRingCrossing* out) {
  const QkRingEntry &a = p[l - 1], &b = p[l], &c = p[j - 1], &d = p[j];
  if (std::max(a.a, b.a) < std::min(c.a, d.a) || std::max(c.a, d.a) < std::min(a.a, b.a)) return false;
  if (std::max(a.b, b.b) < std::min(c.b, d.b) || std::max(c.b, d.b) < std::min(a.b, b.b)) return false;
  if (n + l - j <= 2) return false;
  if (QkSamePoint(b, c)) {
    *out = {l, j, b.a, b.b, true};
    return true;
  }
  // The first edge's ends on either side of the second edge's line, and the
  // second edge's ends not both on one side of the first's.
  int64_t da = Cross(c, d, a), db = Cross(c, d, b), dc = Cross(a, b, c), dd = Cross(a, b, d);
  if (Sign(da) * Sign(db) >= 0 || Sign(dc) * Sign(dd) > 0) return false;
  double t = double(da) / double(da - db);
  *out = {l, j, static_cast<int32_t>(std::round(a.a + t * (b.a - a.a))),
          static_cast<int32_t>(std::round(a.b + t * (b.b - a.b))), false};
  return true;
}

int FindByTrying(const QkRingEntry* p, int32_t n, QkRingCrossing* out) {
  for (int32_t l = 1; l < n - 1; ++l)
    for (int32_t j = l + 2; j <= n - 1; ++j)
      if (Candidate(p, n, l, j, out)) return 1;
  return 0;
}

// A tree of the edges' boxes: each node holds the box of its edges, split
// at the median along the longer side. An edge is asked only about the
// edges whose boxes meet its own.
struct EdgeBox {
  int32_t x0, y0, x1, y1;
  bool Meets(const EdgeBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

struct BoxNode {
  EdgeBox box;
  int32_t first, count;  // a leaf's edges in the order; 0 for an inner node
  int32_t left, right;
};

EdgeBox BoxOf(const QkRingEntry* p, int32_t e) {
  const QkRingEntry &a = p[e - 1], &b = p[e];
  return {std::min(a.a, b.a), std::min(a.b, b.b), std::max(a.a, b.a), std::max(a.b, b.b)};
}

int FindByTree(const QkRingEntry* p, int32_t n, QkRingCrossing* out) {
  constexpr int32_t kLeaf = 8;
  int32_t edges = n - 1;
  QkBlock<int32_t> order;
  QkBlock<BoxNode> nodes;
  QkBlock<EdgeBox> boxes;  // by edge number
  if (!order.Resize(edges) || !nodes.Reserve(2 * size_t(edges) / kLeaf + 2) || !boxes.Resize(n)) return -1;
  for (int32_t e = 0; e < edges; ++e) order[e] = e + 1, boxes[e + 1] = BoxOf(p, e + 1);
  // Built without recursion: each pending node is split in turn.
  struct Pending {
    int32_t node, first, count;
  };
  QkBlock<Pending> pending;
  auto make = [&](int32_t first, int32_t count) {
    EdgeBox box = boxes[order[first]];
    for (int32_t k = first + 1; k < first + count; ++k) {
      const EdgeBox& b = boxes[order[k]];
      box = {std::min(box.x0, b.x0), std::min(box.y0, b.y0), std::max(box.x1, b.x1), std::max(box.y1, b.y1)};
    }
    if (!nodes.Push({box, first, count, -1, -1})) return int32_t(-1);
    int32_t at = static_cast<int32_t>(nodes.size() - 1);
    if (count > kLeaf && !pending.Push({at, first, count})) return int32_t(-1);
    return at;
  };
  if (make(0, edges) < 0) return -1;
  while (!pending.empty()) {
    Pending job = pending.back();
    pending.Resize(pending.size() - 1);
    // Split along the longer side of the edges' centres: long edges make
    // the boxes themselves say little.
    int32_t* from = order.data() + job.first;
    int64_t cx0 = INT64_MAX, cx1 = INT64_MIN, cy0 = INT64_MAX, cy1 = INT64_MIN;
    for (int32_t k = 0; k < job.count; ++k) {
      const EdgeBox& b = boxes[from[k]];
      cx0 = std::min(cx0, int64_t(b.x0) + b.x1), cx1 = std::max(cx1, int64_t(b.x0) + b.x1);
      cy0 = std::min(cy0, int64_t(b.y0) + b.y1), cy1 = std::max(cy1, int64_t(b.y0) + b.y1);
    }
    bool wide = cx1 - cx0 >= cy1 - cy0;
    int32_t half = job.count / 2;
    std::nth_element(from, from + half, from + job.count, [&](int32_t a, int32_t b) {
      const EdgeBox &ba = boxes[a], &bb = boxes[b];
      return wide ? int64_t(ba.x0) + ba.x1 < int64_t(bb.x0) + bb.x1 : int64_t(ba.y0) + ba.y1 < int64_t(bb.y0) + bb.y1;
    });
    int32_t left = make(job.first, half), right = make(job.first + half, job.count - half);
    if (left < 0 || right < 0) return -1;
    nodes[job.node].count = 0;
    nodes[job.node].left = left;
    nodes[job.node].right = right;
  }
  QkBlock<int32_t> stack;
  for (int32_t l = 1; l < n - 1; ++l) {
    const EdgeBox& query = boxes[l];
    int32_t best = n;
    QkRingCrossing found{};
    stack.Clear();
    if (!stack.Push(0)) return -1;
    while (!stack.empty()) {
      const BoxNode& node = nodes[stack.back()];
      stack.Resize(stack.size() - 1);
      if (!node.box.Meets(query)) continue;
      if (node.count == 0) {
        if (!stack.Push(node.left) || !stack.Push(node.right)) return -1;
        continue;
      }
      for (int32_t k = node.first; k < node.first + node.count; ++k) {
        int32_t j = order[k];
        QkRingCrossing c;
        if (j >= l + 2 && j < best && Candidate(p, n, l, j, &c)) best = j, found = c;
      }
    }
    if (best < n) {
      *out = found;
      return 1;
    }
  }
  return 0;
}

// Appends the points without runs of repeated ones.
bool AppendDistinct(QkBlock<QkRingEntry>& part, const QkRingEntry& v) {
  return (!part.empty() && QkSamePoint(part.back(), v)) || part.Push(v);
}

}  // namespace

int QkFindRingCrossing(const QkRingEntry* points, int32_t n, bool indexed, QkRingCrossing* out) {
  if (n < 4) return 0;
  return indexed ? FindByTree(points, n, out) : FindByTrying(points, n, out);
}

int QkSplitRingAtCrossing(QkRingList* list, int32_t at) {
  int32_t n = list->entries[at].a;
  const QkRingEntry* p = list->entries + at + 1;
  QkRingCrossing c;
  int found = QkFindRingCrossing(p, n, n > 64, &c);
  if (found <= 0) return found < 0 ? -1 : 1;
  QkRingEntry x{c.x, c.y};
  QkBlock<QkRingEntry> outer, loop;
  bool ok = true;
  for (int32_t i = 0; i < c.l && ok; ++i) ok = AppendDistinct(outer, p[i]);
  ok = ok && AppendDistinct(outer, x);
  for (int32_t i = c.j; i < n && ok; ++i) ok = AppendDistinct(outer, p[i]);
  if (!c.touching) ok = ok && AppendDistinct(loop, x);
  for (int32_t i = c.l; i < c.j && ok; ++i) ok = AppendDistinct(loop, p[i]);
  if (!c.touching) ok = ok && AppendDistinct(loop, x);
  if (!ok) return -1;
  // Parts left with fewer than 4 points draw nothing.
  const QkBlock<QkRingEntry>* parts[2] = {&outer, &loop};
  int32_t grow = 0;
  for (const auto* part : parts)
    if (part->size() >= 4) grow += static_cast<int32_t>(part->size()) + 1;
  if (!list->Reserve(list->count - (n + 1) + grow)) return -1;
  QkRingEntry* e = list->entries;
  std::memmove(e + at, e + at + n + 1, (list->count - at - n - 1) * sizeof(QkRingEntry));
  list->count -= n + 1;
  --list->rings;
  for (const auto* part : parts)
    if (part->size() >= 4) list->Append(part->data(), static_cast<int32_t>(part->size()), 0);
  return 0;
}

int QkSplitSelfCrossings(QkRingList* list) {
  int32_t at = 0;
  while (at < list->count) {
    int32_t n = list->entries[at].a;
    if (n >= 5) {
      int w = TurningNumber(list->entries + at + 1, n);
      if (w == 0 || w % 2 == 1) {
        int split = QkSplitRingAtCrossing(list, at);
        if (split < 0) {
          OutOfMemory();
          return 0;
        }
        // Split: this place now holds the next ring or the first new part.
        if (split == 0) continue;
      }
    }
    at = QkNextRing(*list, at);
  }
  return 1;
}

// ---------------------------------------------------------------- orientation

int QkRingOrientation(const QkRingEntry* p, int32_t n) {
  int32_t m = n - 1;
  if (m < 2) return 0;
  int32_t v = 0;
  for (int32_t i = 1; i < m; ++i)
    if (p[i].b > p[v].b) v = i;
  // The neighbours are the nearest vertices apart from V: a repeated point
  // would leave the orientation undecided, and an outer ring would turn over
  // each time it is nested.
  int32_t before = (v + m - 1) % m, after = (v + 1) % m;
  for (int32_t k = 0; k < m && QkSamePoint(p[before], p[v]); ++k) before = (before + m - 1) % m;
  for (int32_t k = 0; k < m && QkSamePoint(p[after], p[v]); ++k) after = (after + 1) % m;
  const QkRingEntry &V = p[v], &P = p[before], &N = p[after];
  double vnx = N.a - V.a, vny = N.b - V.b, vpx = P.a - V.a, vpy = P.b - V.b;
  double toN = vnx * vnx + vny * vny, toP = vpx * vpx + vpy * vpy;
  auto compare = [](double a, double b) { return a > b ? 1 : a < b ? -1 : 0; };
  // x of a point at the given squared length from V along V->T.
  auto moved = [&](double tx, double ty, double length2) {
    double slope = ty / tx;
    return V.a + (tx > 0 ? 1 : -1) * std::sqrt(length2 / (1 + slope * slope));
  };
  if (toN > toP && vnx != 0) return compare(P.a, moved(vnx, vny, toP));
  if (vpx == 0) return compare(P.a, N.a);
  return compare(moved(vpx, vpy, toN), N.a);
}

void QkReverseRing(QkRingEntry* points, int32_t n) {
  if (n > 3) std::reverse(points + 1, points + n - 1);
}

// ---------------------------------------------------------------- nesting

namespace {

struct NestRecord {
  int32_t at;     // the header's entry index
  int32_t inner;  // rings inside this one
  int32_t x0, y0, x1, y1;
  QkRingEntry test;  // the vertex of largest y, smallest x among equal y
};

NestRecord MakeRecord(const QkRingList& list, int32_t at) {
  const QkRingEntry* p = list.entries + at + 1;
  int32_t n = list.entries[at].a;
  NestRecord r{at, 0, p[0].a, p[0].b, p[0].a, p[0].b, p[0]};
  for (int32_t i = 1; i < n; ++i) {
    r.x0 = std::min(r.x0, p[i].a), r.x1 = std::max(r.x1, p[i].a);
    r.y0 = std::min(r.y0, p[i].b), r.y1 = std::max(r.y1, p[i].b);
    if (p[i].b > r.test.b || (p[i].b == r.test.b && p[i].a < r.test.a)) r.test = p[i];
  }
  return r;
}

// 1 left-top, 2 right-top, 3 right-bottom, 4 left-bottom, 0 none.
int CornerOf(const QkClipRect& r, const QkRingEntry& p) {
  if (p.b == r.top) return p.a == r.left ? 1 : p.a == r.right ? 2 : 0;
  if (p.b == r.bottom) return p.a == r.right ? 3 : p.a == r.left ? 4 : 0;
  return 0;
}

bool TracesRect(const QkRingList& list, int32_t at, const QkClipRect& rect) {
  if (list.entries[at].a != 5) return false;
  const QkRingEntry* p = list.entries + at + 1;
  int c[5];
  for (int k = 0; k < 5; ++k)
    if (!(c[k] = CornerOf(rect, p[k]))) return false;
  int step = c[1] - c[0];
  if (step != 1 && step != -1) return false;
  for (int k = 1; k < 4; ++k) {
    int next = c[k] + step;
    next = next == 5 ? 1 : next == 0 ? 4 : next;
    if (next != c[k + 1]) return false;
  }
  return true;
}

// Does the horizontal ray from t toward smaller x cross the ring an odd
// number of times? Counted in half crossings, an end on the ray signed by
// the edge's direction.
bool InsideRing(const QkRingEntry& t, const QkRingEntry* p, int32_t n) {
  int64_t halves = 0;
  int up = 0, down = 0;  // edges through t, by direction
  for (int32_t k = 0; k + 1 < n; ++k) {
    const QkRingEntry &a = p[k], &b = p[k + 1];
    if (a.b == b.b || t.b < std::min(a.b, b.b) || t.b > std::max(a.b, b.b)) continue;
    int dir = b.b > a.b ? 1 : -1;
    if (Cross(a, b, t) == 0) {
      (dir > 0 ? up : down)++;
      continue;
    }
    double mx = a.a + double(t.b - a.b) * (b.a - a.a) / double(b.b - a.b);
    if (!(mx < t.a)) continue;
    halves += a.b == t.b || b.b == t.b ? dir : 2;
  }
  if (up >= 2 || down >= 2) halves += 2;
  return (std::llabs(halves) / 2) % 2 == 1;
}

bool OnRing(const QkRingEntry& t, const QkRingEntry* p, int32_t n) {
  for (int32_t k = 0; k + 1 < n; ++k) {
    const QkRingEntry &a = p[k], &b = p[k + 1];
    if (Cross(a, b, t) == 0 && t.a >= std::min(a.a, b.a) && t.a <= std::max(a.a, b.a) &&
        t.b >= std::min(a.b, b.b) && t.b <= std::max(a.b, b.b))
      return true;
  }
  return false;
}

// Does ring j lie inside ring i? Its test vertex says, unless that vertex
// lies on ring i (clipped rings often touch along the rectangle's sides):
// then the first vertex of ring j off ring i says, if there is one.
bool Contains(const QkRingList& list, const NestRecord& i, const NestRecord& j) {
  const QkRingEntry* pi = list.entries + i.at + 1;
  int32_t ni = list.entries[i.at].a;
  QkRingEntry t = j.test;
  if (OnRing(t, pi, ni)) {
    const QkRingEntry* pj = list.entries + j.at + 1;
    int32_t nj = list.entries[j.at].a;
    for (int32_t k = 0; k + 1 < nj; ++k)
      if (!OnRing(pj[k], pi, ni)) {
        t = pj[k];
        break;
      }
  }
  return InsideRing(t, pi, ni);
}

}  // namespace

int QkNestRings(QkRingList* list, const QkClipRect& rect) {
  QkBlock<NestRecord> records;
  for (int32_t at = 0; at < list->count; at = QkNextRing(*list, at))
    if (list->entries[at].a > 0 && !records.Push(MakeRecord(*list, at))) return -1;
  if (records.empty()) {
    list->Clear();
    return 0;
  }
  std::sort(records.begin(), records.end(), [](const NestRecord& a, const NestRecord& b) {
    if (a.y1 != b.y1) return a.y1 > b.y1;
    if (a.x0 != b.x0) return a.x0 < b.x0;
    if (a.x1 != b.x1) return a.x1 > b.x1;
    return a.y0 < b.y0;
  });
  // Two rings tracing the rectangle cancel under the even-odd rule.
  size_t first = 0;
  while (records.size() - first >= 2 && TracesRect(*list, records[first].at, rect) &&
         TracesRect(*list, records[first + 1].at, rect))
    first += 2;
  size_t count = records.size() - first;
  NestRecord* rec = records.data() + first;

  // Containers of each ring: rings earlier in the order that hold its test
  // vertex. Kept as lists in one array; removed entries become -1.
  QkBlock<int32_t> start, containers, depth;
  if (!start.Zeroed(count + 1) || !depth.Zeroed(count)) return -1;
  for (size_t j = 0; j < count; ++j) {
    start[j] = static_cast<int32_t>(containers.size());
    const QkRingEntry& t = rec[j].test;
    for (size_t i = 0; i < j; ++i) {
      const NestRecord& r = rec[i];
      if (t.a < r.x0 || t.a > r.x1 || t.b < r.y0 || t.b > r.y1) continue;
      if (!Contains(*list, r, rec[j])) continue;
      if (!containers.Push(static_cast<int32_t>(i))) return -1;
      ++rec[i].inner;
      ++depth[j];
    }
  }
  start[count] = static_cast<int32_t>(containers.size());
  auto containedBy = [&](size_t k, int32_t i) {
    for (int32_t c = start[k]; c < start[k + 1]; ++c)
      if (containers[c] == i) return true;
    return false;
  };
  auto soleContainer = [&](size_t k) {
    for (int32_t c = start[k]; c < start[k + 1]; ++c)
      if (containers[c] >= 0) return containers[c];
    return int32_t(-1);
  };

  QkRingList out;
  if (!out.Reserve(list->count)) return -1;
  QkBlock<bool> written, candidates;
  if (!written.Zeroed(count) || !candidates.Zeroed(count)) return -1;
  QkBlock<QkRingEntry> ring;
  int outers = 0;
  auto write = [&](size_t k, bool outer) {
    int32_t n = list->entries[rec[k].at].a;
    if (!ring.Resize(n)) return false;
    std::memcpy(ring.data(), list->entries + rec[k].at + 1, n * sizeof(QkRingEntry));
    int o = QkRingOrientation(ring.data(), n);
    if (outer ? o != 1 : o == 1) QkReverseRing(ring.data(), n);
    written[k] = true;
    outers += outer;
    return out.Append(ring.data(), n, outer ? 1 : 0) != 0;
  };
  size_t left = count;
  while (left > 0) {
    size_t before = left;
    for (size_t k = 0; k < count; ++k) candidates[k] = !written[k] && rec[k].inner > 0 && depth[k] == 0;
    for (size_t k = 0; k < count; ++k) {
      if (written[k] || rec[k].inner != 0 || depth[k] != 0) continue;
      if (!write(k, true)) return -1;
      --left;
    }
    for (size_t r = 0; r < count; ++r) {
      if (!candidates[r]) continue;
      if (!write(r, true)) return -1;
      --left;
      for (size_t h = 0; h < count; ++h) {
        if (written[h] || depth[h] != 1 || soleContainer(h) != static_cast<int32_t>(r)) continue;
        if (!write(h, false)) return -1;
        --left;
        // Rings inside the hole come out from under it and its outer ring.
        for (size_t k = 0; k < count; ++k) {
          if (written[k] || !containedBy(k, static_cast<int32_t>(h))) continue;
          for (int32_t c = start[k]; c < start[k + 1]; ++c)
            if (containers[c] == static_cast<int32_t>(h) || containers[c] == static_cast<int32_t>(r)) {
              containers[c] = -1;
              --depth[k];
            }
        }
      }
    }
    if (left == before) {
      // Nothing could be written: drop the innermost rings so that the
      // rounds end; if there are none, drop the rest.
      bool dropped = false;
      for (size_t k = 0; k < count; ++k)
        if (!written[k] && rec[k].inner == 0) written[k] = true, --left, dropped = true;
      if (!dropped) break;
    }
  }
  *list = std::move(out);
  return outers;
}

// ---------------------------------------------------------------- back to arrays

int QkRingListToPolyPolygon(const QkRingList& list, POINT** points, int16_t** counts, int16_t* polygons) {
  *points = nullptr;
  *counts = nullptr;
  *polygons = 0;
  int64_t total = 0;
  int32_t rings = 0;
  for (int32_t at = 0; at < list.count; at = QkNextRing(list, at)) {
    int32_t n = list.entries[at].a;
    if (n <= 0) continue;
    if (n > INT16_MAX) return 0;
    total += n;
    ++rings;
  }
  if (total == 0 || rings > INT16_MAX) return 0;
  try {
    *points = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * total));
    *counts = static_cast<int16_t*>(UtlTaskAlloc(sizeof(int16_t) * rings));
  } catch (const std::bad_alloc&) {
    UtlTaskFree(std::exchange(*points, nullptr));
    return 0;
  }
  POINT* p = *points;
  int16_t* c = *counts;
  for (int32_t at = 0; at < list.count; at = QkNextRing(list, at)) {
    int32_t n = list.entries[at].a;
    if (n <= 0) continue;
    *c++ = static_cast<int16_t>(n);
    for (int32_t i = 1; i <= n; ++i)
      *p++ = {static_cast<int16_t>(list.entries[at + i].a), static_cast<int16_t>(list.entries[at + i].b)};
  }
  *polygons = static_cast<int16_t>(rings);
  return 1;
}
