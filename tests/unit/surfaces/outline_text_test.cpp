/*
 * Checks how curves are flattened and how text is drawn as polygons. The first test calls
 * QkFlattenQuadratic directly with 16.16 fixed-point coordinates. The others send text through
 * QkDrawOutlineText on a Glyphs fixture, whose GlyphSurface keeps the polygons instead of drawing
 * them, so that the tests can compare points and bounding boxes. Many fonts are 2048 pixels high,
 * which makes one pixel equal one unit of Arial's design grid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qkoutline.h"
#include "support/gui_app.h"

// Kept outside the unnamed namespace: comparing two vectors of POINT finds this operator through
// the namespace of POINT, the global one.
bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// Takes x and y of the start, control and end points in whole pixels; times 65536 they become
// 16.16 values, so 1 is 65536. The start point is not among the points returned.
Points Flatten(std::vector<int> px) {
  Points out;
  const int32_t p0[2] = {px[0] * 65536, px[1] * 65536}, p1[2] = {px[2] * 65536, px[3] * 65536},
                p2[2] = {px[4] * 65536, px[5] * 65536};
  QkFlattenQuadratic(p0, p1, p2, -1,
                     [](int32_t x, int32_t y, void* data) { static_cast<Points*>(data)->push_back({x, y}); }, &out);
  return out;
}

TEST(FlattenQuadratic, SubdividesByFlatnessAndEndsOnTheLastPoint) {
  // Four pieces: at a quarter of the way x is 0.5 and y is 0.375, which are 32768 and 24576. The
  // straight line below is still halved once.
  EXPECT_EQ(Flatten({0, 0, 1, 1, 2, 0}), (Points{{32768, 24576}, {65536, 32768}, {98304, 24576}, {131072, 0}}));
  EXPECT_EQ(Flatten({0, 0, 1, 0, 2, 0}), (Points{{65536, 0}, {131072, 0}}));
  Points mid = Flatten({0, 0, 64, 64, 128, 0});
  ASSERT_EQ(mid.size(), 32u);
  // The 16th of 32 points is the middle of the curve, at 64 and 32 pixels.
  EXPECT_EQ(mid[15], (std::pair<int32_t, int32_t>{4194304, 2097152}));
  Points split = Flatten({0, 0, 4096, 4096, 8192, 0});
  // This curve is 64 times larger than the one before. A halving cuts the deviation to a quarter,
  // so it takes three more levels, and 32 pieces become 256.
  ASSERT_EQ(split.size(), 256u);
  EXPECT_EQ(split.back(), (std::pair<int32_t, int32_t>{8192 * 65536, 0}));
}

// A DC surface in pixels on a white bitmap that keeps the poly-polygons it
// is given.
class GlyphSurface : public CQkDCSurface {
 public:
  using CQkDCSurface::CQkDCSurface;
  void DrawPolyPolygon(const POINT* p, const int16_t* c, int n) override {
    // The points of all polygons lie in one array and c gives the length of each part, so p moves
    // on by the count just copied.
    for (int i = 0; i < n; p += c[i++]) polygons.push_back(std::vector<POINT>(p, p + c[i]));
    ++calls;
  }
  std::vector<std::vector<POINT>> polygons;
  // Counted apart from the polygons, since one call can bring several.
  int calls = 0;
};

class Glyphs {
 public:
  explicit Glyphs(int height, int escapement = 0) {
    dc = CreateCompatibleDC(0);
    bm = CreateBitmap(200, 200, 1, 24, nullptr);
    old = SelectObject(dc, bm);
    pair.Attach(dc);
    surface = new GlyphSurface(&pair, nullptr, 0);
    surface->AddReference();
    CQkLogicalFont f;
    f.font.lfHeight = static_cast<int16_t>(height);
    f.font.lfEscapement = f.font.lfOrientation = static_cast<int16_t>(escapement);
    f.font.lfWeight = 400;
    std::strcpy(f.font.lfFaceName, "Arial");
    CQkGdiFont::Create(&f, &font);
    surface->SelectFont(font);
  }
  ~Glyphs() {
    surface->ReleaseReference();
    QkHandOut<CQkGdiFont>(&font, nullptr);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  void Draw(const char* text, POINT at, int kind = 1) {
    QkOutlineTextRequest request{surface, &pair, static_cast<int16_t>(kind), 0, text, &at};
    QkDrawOutlineText(&request);
  }
  QkRect Box() const {
    // The box starts inside out, so the first point sets all four sides; without polygons it stays
    // that way.
    QkRect r{INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
    for (const auto& p : surface->polygons)
      for (POINT q : p) {
        r.x0 = std::min(r.x0, q.x), r.y0 = std::min(r.y0, q.y);
        r.x1 = std::max(r.x1, q.x), r.y1 = std::max(r.y1, q.y);
      }
    return r;
  }
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  CDC pair;
  GlyphSurface* surface;
  CQkGdiFont* font = nullptr;
};

// The stem of "I" spans 189-380 of 2048 units across and 1409 up.
TEST(OutlineText, SmallTextIsOutlinedFromAFont32UnitsHighAndScaledBack) {
  for (int height : {31, 32}) {
    Glyphs g(-height);
    g.Draw("I", {0, 0});
    ASSERT_EQ(g.surface->polygons.size(), 1u) << height;
    QkRect box = g.Box();
    EXPECT_EQ(box.y0, 0);
    // Rounded down: 1409 * 31 / 2048 is 21 and 1409 * 32 / 2048 is 22. Height 31 is just below the
    // limit and goes through the larger font.
    EXPECT_EQ(box.y1, 1409 * height / 2048) << height;
    EXPECT_NEAR(box.x1 - box.x0, 191.0 * height / 2048, 1) << height;
    CQkGdiFont* now = nullptr;
    g.surface->GetFont(&now);
    EXPECT_EQ(now, g.font);  // the small-text font went with the run
    QkHandOut<CQkGdiFont>(&now, nullptr);
  }
}

// A pure offset, so the transform shows as the same difference at each point.
class Shift : public CQkOutlineFont {
 public:
  void TransformPoint(float& x, float& y) override { x += 1000, y += 5000; }
};

TEST(OutlineText, TheHeldOutlineFontTransformsEveryPoint) {
  Glyphs plain(-2048), moved(-2048), other(-2048);
  // Placed so that no coordinate changes sign: points are truncated.
  plain.Draw("O", {100, 100});
  UtlRef<CQkObject> shift(new Shift), object(new CQkObject);
  moved.surface->SetOutlineFont(shift.get());
  moved.Draw("O", {100, 100});
  other.surface->SetOutlineFont(object.get());  // not an outline font: no transform
  other.Draw("O", {100, 100});
  ASSERT_EQ(plain.surface->polygons.size(), 2u);
  ASSERT_EQ(moved.surface->polygons.size(), 2u);
  // An O has an outer and an inner contour, hence two polygons to compare.
  for (size_t k = 0; k < 2; ++k) {
    ASSERT_EQ(moved.surface->polygons[k].size(), plain.surface->polygons[k].size());
    for (size_t i = 0; i < plain.surface->polygons[k].size(); ++i) {
      EXPECT_EQ(moved.surface->polygons[k][i].x, plain.surface->polygons[k][i].x + 1000);
      EXPECT_EQ(moved.surface->polygons[k][i].y, plain.surface->polygons[k][i].y + 5000);
    }
  }
  EXPECT_EQ(other.surface->polygons, plain.surface->polygons);
}

TEST(OutlineText, TurnedTextKeepsItsAdvances) {
  // A quarter turn up and a quarter turn down, in tenths of a degree. The same point of both
  // letters is compared below, so the shape cancels out and the advance is left.
  Glyphs up(-2048, 900), down(-2048, 2700);
  up.Draw("II", {0, 0});
  down.Draw("II", {0, 0});
  ASSERT_EQ(up.surface->polygons.size(), 2u);
  ASSERT_EQ(down.surface->polygons.size(), 2u);
  // The advance of "I", 569 units, along -y and +y; quarter turns are exact.
  EXPECT_EQ(up.surface->polygons[1][0].y - up.surface->polygons[0][0].y, -569);
  EXPECT_EQ(down.surface->polygons[1][0].y - down.surface->polygons[0][0].y, 569);
  EXPECT_EQ(up.surface->polygons[0][0].x, -down.surface->polygons[0][0].x);
}

TEST(OutlineText, CharactersWithoutOutlinesDrawNothing) {
  Glyphs g(-100);
  g.Draw("   ", {0, 0});
  EXPECT_EQ(g.surface->calls, 0);
  // One object is loaded twice: the blank leaves it empty, and the O then fills it.
  CQkGlyphOutline glyph;
  glyph.LoadGlyph(&g.pair, ' ');
  EXPECT_EQ(glyph.code, 0u);
  EXPECT_EQ(glyph.outline, nullptr);
  glyph.LoadGlyph(&g.pair, 'O');
  EXPECT_EQ(glyph.code, uint32_t('O'));
  ASSERT_NE(glyph.outline, nullptr);
  EXPECT_EQ(glyph.GetBounds(nullptr), 0);
  glyph.ReleaseOutline();
  EXPECT_EQ(glyph.outline, nullptr);
  EXPECT_EQ(glyph.outlineSize, 0u);
}

TEST(OutlineText, ExportKindsGetHoleFreePolygons) {
  Glyphs g(-2048);
  g.Draw("O", {0, 0}, kQkOutputExport);
  ASSERT_EQ(g.surface->calls, 1);
  EXPECT_EQ(g.surface->polygons.size(), 2u);
  // The strips meet at the hole's middle.
  QkRect left{INT16_MAX, 0, INT16_MIN, 0}, right = left;
  // Only x matters here; the y fields of both boxes stay unused.
  for (POINT q : g.surface->polygons[0]) left.x0 = std::min(left.x0, q.x), left.x1 = std::max(left.x1, q.x);
  for (POINT q : g.surface->polygons[1]) right.x0 = std::min(right.x0, q.x), right.x1 = std::max(right.x1, q.x);
  EXPECT_EQ(left.x1, 795);
  EXPECT_EQ(right.x0, 795);
}

}  // namespace
