// The polygon resolver against an independent clipper: even-odd sets of
// separate clusters (star-shaped rings, holes, islands in holes,
// figure-eights) and the outlines of glyphs, cut by random rectangles.
#include <gtest/gtest.h>

#include <clipper.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qkoutline.h"
#include "support/gui_app.h"

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// The rings of one even-odd set: nesting alone decides what is a hole or an island, not the
// direction of a ring.
struct Set {
  std::vector<std::vector<POINT>> polygons;
};

// Clipper gives holes the opposite direction to outer rings, so their signed areas subtract: an
// outer ring of 100 with a hole of 30 sums to 70. The absolute value must therefore come after the
// sum.
double NetArea(const Paths& paths) {
  double a = 0;
  for (const Path& p : paths) a += ClipperLib::Area(p);
  return std::fabs(a);
}

Paths ToPaths(const std::vector<std::vector<POINT>>& polygons) {
  Paths out;
  for (const auto& poly : polygons) {
    Path p;
    for (POINT q : poly) p.push_back(IntPoint(q.x, q.y));
    out.push_back(p);
  }
  return out;
}

Paths Run(ClipperLib::ClipType type, const Paths& a, ClipperLib::PolyFillType fa, const Paths& b,
          ClipperLib::PolyFillType fb) {
  ClipperLib::Clipper c;
  c.AddPaths(a, ClipperLib::ptSubject, true);
  // An empty second operand is left out, which lets the union below run on a single set of paths.
  if (!b.empty()) c.AddPaths(b, ClipperLib::ptClip, true);
  Paths out;
  c.Execute(type, out, fa, fb);
  return out;
}

int64_t Orient(POINT o, POINT p, POINT q) {
  // The first factor is widened so that the products are formed in 64 bits. The sign tells on
  // which side of the line from o to p the point q lies, and 0 means on it.
  return int64_t(p.x - o.x) * (q.y - o.y) - int64_t(p.y - o.y) * (q.x - o.x);
}

// Two edges whose insides cross at one point.
bool Cross(POINT a, POINT b, POINT c, POINT d) {
  // All four tests are strict, so edges that only touch, share an end or lie along each other do
  // not count as crossing.
  int64_t d1 = Orient(c, d, a), d2 = Orient(c, d, b), d3 = Orient(a, b, c), d4 = Orient(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool SelfCrosses(const std::vector<POINT>& p) {
  // Repeated neighbouring points are dropped first, so that skipping the next edge below really
  // skips the one sharing an end.
  std::vector<POINT> v;
  for (POINT q : p)
    if (v.empty() || q.x != v.back().x || q.y != v.back().y) v.push_back(q);
  size_t n = v.size();
  for (size_t i = 0; i + 1 < n; ++i)
    for (size_t j = i + 2; j + 1 < n; ++j)
      if (Cross(v[i], v[i + 1], v[j], v[j + 1])) return true;
  return false;
}

// Resolves the set against the rectangle and checks it against the clipper.
void Check(const Set& set, QkClipRect r, const std::string& what) {
  size_t total = 0;
  for (const auto& p : set.polygons) total += p.size();
  // The resolver takes the addresses of both pointers and of the count, so it can replace the
  // arrays. They come from the task allocator, and whatever the pointers hold afterwards is freed
  // there.
  auto* pts = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * total));
  auto* counts = static_cast<int16_t*>(UtlTaskAlloc(sizeof(int16_t) * set.polygons.size()));
  size_t at = 0;
  for (size_t i = 0; i < set.polygons.size(); ++i) {
    counts[i] = static_cast<int16_t>(set.polygons[i].size());
    for (POINT q : set.polygons[i]) pts[at++] = q;
  }
  int16_t n = static_cast<int16_t>(set.polygons.size());
  int result = QkResolvePolyPolygon(&pts, &counts, &n, static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                                    static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom));
  std::vector<std::vector<POINT>> ours;
  at = 0;
  // The rings lie packed one after another: counts of 5 and 4 mean points 0 to 4 and 5 to 8. A
  // result of 0 is read as no polygons, which passes only if the reference area is within the
  // tolerance too.
  for (int i = 0; result && i < n; at += counts[i++]) ours.push_back(std::vector<POINT>(pts + at, pts + at + counts[i]));
  UtlTaskFree(pts);
  UtlTaskFree(counts);

  Path rect = {IntPoint(r.left, r.top), IntPoint(r.right, r.top), IntPoint(r.right, r.bottom), IntPoint(r.left, r.bottom)};
  Paths reference =
      Run(ClipperLib::ctIntersection, ToPaths(set.polygons), ClipperLib::pftEvenOdd, {rect}, ClipperLib::pftNonZero);
  double expected = NetArea(reference);
  Paths mine = ToPaths(ours);
  size_t vertices = 0;
  bool outside = false;
  for (size_t k = 0; k < ours.size(); ++k) {
    vertices += ours[k].size();
    EXPECT_FALSE(SelfCrosses(ours[k])) << what << " polygon " << k;
    for (POINT q : ours[k]) outside = outside || q.x < r.left || q.x > r.right || q.y < r.top || q.y > r.bottom;
  }
  EXPECT_FALSE(outside) << what << ": a point outside the rectangle";
  // Their areas add up to their union's: no two share any area.
  double overlap = 0;
  for (size_t a = 0; a < mine.size(); ++a)
    for (size_t b = a + 1; b < mine.size(); ++b)
      overlap += NetArea(Run(ClipperLib::ctIntersection, {mine[a]}, ClipperLib::pftNonZero, {mine[b]},
                             ClipperLib::pftNonZero));
  EXPECT_EQ(overlap, 0) << what << ": our polygons overlap";
  Paths united = Run(ClipperLib::ctUnion, mine, ClipperLib::pftNonZero, {}, ClipperLib::pftNonZero);
  double xor_ = NetArea(Run(ClipperLib::ctXor, united, ClipperLib::pftNonZero, reference, ClipperLib::pftNonZero));
  // The area covered by just one of the two results may reach 0.5 percent of the expected area
  // plus 2 units per vertex, since corners are rounded to whole coordinates. With 1,000,000
  // expected and 50 vertices the limit is 5100.
  EXPECT_LE(xor_, 0.005 * expected + 2.0 * vertices) << what << ": " << expected << " expected";
}

// A star-shaped ring about (cx, cy) with radii in [r0, r1].
std::vector<POINT> Star(std::mt19937& g, int cx, int cy, double r0, double r1, bool reverse) {
  int n = std::uniform_int_distribution<int>(8, 40)(g);
  std::uniform_real_distribution<double> radius(r0, r1), jitter(-0.3, 0.3);
  double start = std::uniform_real_distribution<double>(0, 6.283185307)(g);
  std::vector<POINT> out;
  for (int i = 0; i < n; ++i) {
    // The jitter is at most 0.3 of a step, so neighbouring angles stay at least 0.4 of a step
    // apart and in order; the ring does not cross itself before rounding.
    double a = start + (i + jitter(g)) * 6.283185307 / n, rr = radius(g);
    out.push_back({static_cast<int16_t>(std::lround(cx + rr * std::cos(a))),
                   static_cast<int16_t>(std::lround(cy + rr * std::sin(a)))});
  }
  if (reverse) std::reverse(out.begin(), out.end());
  return out;
}

// A figure-eight: one ring that crosses itself once, at its centre.
std::vector<POINT> Eight(std::mt19937& g, int cx, int cy, double size) {
  // Always even, from 10 to 42: a draw of 9 gives 8 + 2 = 10. The curve passes its centre at a
  // quarter and three quarters of the turn, where i + shift would have to be a multiple of one
  // half. A shift between 0.1 and 0.4 rules that out, so the crossing falls inside two edges and
  // not on a vertex.
  int n = std::uniform_int_distribution<int>(8, 40)(g) / 2 * 2 + 2;
  double turn = std::uniform_real_distribution<double>(0, 3.141592654)(g);
  double shift = std::uniform_real_distribution<double>(0.1, 0.4)(g);
  std::vector<POINT> out;
  for (int i = 0; i < n; ++i) {
    double t = (i + shift) * 6.283185307 / n;
    double x = size * std::cos(t), y = size * 0.6 * std::sin(t) * std::cos(t) * 2;
    out.push_back({static_cast<int16_t>(std::lround(cx + x * std::cos(turn) - y * std::sin(turn))),
                   static_cast<int16_t>(std::lround(cy + x * std::sin(turn) + y * std::cos(turn)))});
  }
  return out;
}

QkClipRect RandomRect(std::mt19937& g, int x0, int y0, int x1, int y1) {
  std::uniform_int_distribution<int> x(x0, x1), y(y0, y1);
  int a = x(g), b = x(g), c = y(g), d = y(g);
  // Equal sides are moved apart by one, so the rectangle always has some area.
  if (a == b) ++b;
  if (c == d) ++d;
  if (std::max(c, d) == 0) c = c ? c : 1, d = d ? d : 1;  // a bottom of 0 asks for the whole plane
  return {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}

TEST(ResolveOracle, ClustersOfRingsCutByRectangles) {
  // The fixed seed repeats the same sequence, so a failure named by set and cut can be run again.
  std::mt19937 g(20240533);
  std::uniform_int_distribution<int> kind(0, 3), clusters(1, 4);
  for (int s = 0; s < 300; ++s) {
    Set set;
    int k = clusters(g);
    // Clusters in separate quarters of the plane +-2000, so they lie apart.
    for (int c = 0; c < k; ++c) {
      // The centres are 1000 from both axes and no radius exceeds 900, so a cluster keeps about
      // 100 units away from the axes and cannot meet another.
      int cx = (c % 2 ? 1000 : -1000), cy = (c / 2 ? 1000 : -1000);
      double size = std::uniform_real_distribution<double>(200, 900)(g);
      bool reverse = g() % 2;
      switch (kind(g)) {
        case 0: set.polygons.push_back(Star(g, cx, cy, 0.6 * size, size, reverse)); break;
        case 1:
          set.polygons.push_back(Star(g, cx, cy, 0.6 * size, size, reverse));
          // The hole stays inside: with 8 points the widest gap is 72 degrees, where an outer edge
          // can come in to 0.6 * cos 36 = 0.485 of the size, still beyond 0.45.
          set.polygons.push_back(Star(g, cx, cy, 0.2 * size, 0.45 * size, !reverse));
          break;
        case 2:
          set.polygons.push_back(Star(g, cx, cy, 0.6 * size, size, reverse));
          // The hole runs the same way as the outer ring. Counting windings would fill it, while
          // the even-odd rule leaves it empty, with the island filled again inside.
          set.polygons.push_back(Star(g, cx, cy, 0.3 * size, 0.5 * size, reverse));
          set.polygons.push_back(Star(g, cx, cy, 0.05 * size, 0.2 * size, !reverse));
          break;
        default: set.polygons.push_back(Eight(g, cx, cy, size)); break;
      }
    }
    for (int t = 0; t < 3; ++t)
      Check(set, RandomRect(g, -2200, -2200, 2200, 2200), "set " + std::to_string(s) + " cut " + std::to_string(t));
    // This rectangle holds every cluster, so nothing is cut and only the resolving of the rings is
    // compared.
    Check(set, {-2200, -2200, 2200, 2200}, "set " + std::to_string(s) + " whole");
  }
}

// A surface that keeps the glyph polygons it is handed, unresolved.
class Keeper : public CQkDCSurface {
 public:
  using CQkDCSurface::CQkDCSurface;
  // Each call becomes one set, with p moving on by each ring's count. The glyph test relies on one
  // call per character.
  void DrawPolyPolygon(const POINT* p, const int16_t* c, int n) override {
    Set s;
    for (int i = 0; i < n; p += c[i++]) s.polygons.push_back(std::vector<POINT>(p, p + c[i]));
    glyphs.push_back(s);
  }
  std::vector<Set> glyphs;
};

TEST(ResolveOracle, GlyphOutlinesCutByRectangles) {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(100, 100, 1, 24, nullptr);
  // The bitmap that was selected before is kept, because it has to go back into the device context
  // before ours can be deleted.
  HGDIOBJ old = SelectObject(dc, bm);
  CDC pair;
  pair.Attach(dc);
  auto* surface = new Keeper(&pair, nullptr, 0);
  surface->AddReference();
  CQkLogicalFont f;
  f.font.lfHeight = -500;
  f.font.lfWeight = 400;
  std::strcpy(f.font.lfFaceName, "Arial");
  CQkGdiFont* font = nullptr;
  ASSERT_EQ(CQkGdiFont::Create(&f, &font), 1);
  surface->SelectFont(font);
  const char* text = "ABDOPQRabdegopq08%&@";
  for (const char* c = text; *c; ++c) {
    POINT at{0, 0};
    char one[2] = {*c, 0};
    QkOutlineTextRequest request{surface, &pair, kQkOutputDirect, 0, one, &at};
    QkDrawOutlineText(&request);
  }
  // Must stop the test on a mismatch, as the loop below uses the index of a glyph to name its
  // character.
  ASSERT_EQ(surface->glyphs.size(), std::strlen(text));
  std::mt19937 g(500);
  for (size_t k = 0; k < surface->glyphs.size(); ++k) {
    for (int t = 0; t < 6; ++t)
      Check(surface->glyphs[k], RandomRect(g, -60, -160, 560, 560),
            std::string("glyph ") + text[k] + " cut " + std::to_string(t));
  }
  surface->ReleaseReference();
  QkHandOut<CQkGdiFont>(&font, nullptr);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
}

}  // namespace
