#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qkoutline.h"
#include "support/message_capture.h"

namespace {

const QkClipRect kRect{0, 0, 100, 100};

std::string Text(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

TEST(ClipSegment, CodesAndClippedEnds) {
  struct Case {
    POINT from, to;
    int code;
    const char* p;
    const char* r;
  } cases[] = {
      {{10, 10}, {90, 90}, 0, "10 10", "90 90"},
      {{-50, 50}, {50, 50}, 1, "0 50", "50 50"},
      {{50, 50}, {50, 150}, 2, "50 50", "50 100"},
      {{-50, 50}, {150, 50}, 3, "0 50", "100 50"},
      {{150, 50}, {-50, 50}, 3, "100 50", "0 50"},
      {{-50, -50}, {-10, 150}, 4, "", ""},
      {{-50, 150}, {50, 250}, 4, "", ""},
      {{-10, 50}, {0, 50}, 5, "0 50", "0 50"},
      {{100, 50}, {150, 50}, 6, "100 50", "100 50"},
      {{-20, 80}, {80, -20}, 3, "0 60", "60 0"},  // across the left-top corner
      // Crossings go to the nearest unit whatever the sign: 80 - 16.07 is 64.
      {{56, 80}, {349, -27}, 2, "56 80", "100 64"},
  };
  // Past a corner, every side is tried: the two crossings that round to the
  // left-top corner are one, and the way out is the bottom.
  POINT p{}, r{};
  EXPECT_EQ(QkClipSegment({185, 86, 493, 294}, {128, 0}, {354, 343}, &p, &r), 3);
  EXPECT_EQ(Text(p), "185 86");
  EXPECT_EQ(Text(r), "322 294");
  for (const Case& c : cases) {
    POINT p{-1, -1}, r{-1, -1};
    int code = QkClipSegment(kRect, c.from, c.to, &p, &r);
    EXPECT_EQ(code, c.code) << Text(c.from) << " -> " << Text(c.to);
    if (c.code == 4) continue;
    EXPECT_EQ(Text(p), c.p) << Text(c.from);
    EXPECT_EQ(Text(r), c.r) << Text(c.from);
  }
}

TEST(BoundaryPosition, RunsCounterClockwiseFromTheRightBottomCorner) {
  struct Case {
    int x, y;
    int32_t position;
    int side;
  } cases[] = {{100, 100, 0, 1}, {100, 0, 100, 1}, {50, 0, 150, 2},  {0, 0, 200, 2},
               {0, 50, 250, 3},  {0, 100, 300, 3}, {50, 100, 350, 4}, {99, 100, 399, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(QkBoundaryPosition(kRect, c.x, c.y), c.position) << c.x << " " << c.y;
    EXPECT_EQ(QkBoundarySide(kRect, c.position), c.side) << c.position;
  }
  EXPECT_EQ(QkBoundarySide(kRect, 400), 1);  // taken round the perimeter
  // The whole 16-bit plane: positions past 16 bits.
  QkClipRect all{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};
  EXPECT_EQ(QkBoundaryPosition(all, 0, INT16_MAX), 2 * 65535 + 65535 + 32768);
}

TEST(RectInsideRing, AsksTheCentre) {
  std::vector<QkRingEntry> around = {{-10, -10}, {110, -10}, {110, 110}, {-10, 110}, {-10, -10}};
  std::vector<QkRingEntry> beside = {{150, -10}, {200, -10}, {200, 110}, {150, 110}, {150, -10}};
  // Around the rectangle but for a corner clipped by less than a unit:
  // at the corner itself the ring's side is lost to rounding.
  std::vector<QkRingEntry> corner = {{-20, -60}, {72, -52}, {130, 56}, {130, 130}, {-20, 130}, {-20, -60}};
  EXPECT_TRUE(QkRectInsideRing(kRect, around.data(), 5));
  EXPECT_FALSE(QkRectInsideRing(kRect, beside.data(), 5));
  EXPECT_TRUE(QkRectInsideRing(kRect, corner.data(), 6));
}

// Resolves polygons given as point lists; the polygons or "none".
// With failAt, that allocation of the resolution fails.
std::vector<std::vector<POINT>> Resolve(const std::vector<std::vector<POINT>>& in, QkClipRect r, int* result,
                                        int failAt = 0) {
  size_t total = 0;
  for (const auto& p : in) total += p.size();
  auto* pts = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * std::max<size_t>(total, 1)));
  auto* counts = static_cast<int16_t*>(UtlTaskAlloc(sizeof(int16_t) * std::max<size_t>(in.size(), 1)));
  size_t at = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    counts[i] = static_cast<int16_t>(in[i].size());
    for (POINT p : in[i]) pts[at++] = p;
  }
  int16_t n = static_cast<int16_t>(in.size());
  UtlFailAllocationAt(failAt);
  *result = QkResolvePolyPolygon(&pts, &counts, &n, static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                                 static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom));
  UtlFailAllocationAt(0);
  std::vector<std::vector<POINT>> out;
  at = 0;
  for (int i = 0; *result && i < n; at += counts[i++]) out.push_back(std::vector<POINT>(pts + at, pts + at + counts[i]));
  UtlTaskFree(pts);
  UtlTaskFree(counts);
  return out;
}

std::string Text(const std::vector<std::vector<POINT>>& polygons) {
  std::string s;
  for (const auto& p : polygons) {
    s += s.empty() ? "" : " | ";
    for (size_t i = 0; i < p.size(); ++i) s += (i ? " " : "") + Text(p[i]);
  }
  return s;
}

TEST(ResolvePolyPolygon, ARingInsideComesBackTurnedClockwise) {
  int result = 0;
  auto out = Resolve({{{10, 10}, {10, 50}, {50, 50}, {50, 10}}}, kRect, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Text(out), "10 10 50 10 50 50 10 50 10 10");
}

TEST(ResolvePolyPolygon, ARingThatStartsOnTheBoundaryGoingOutIsWalkedFromItsSecondVertex) {
  int a = 0, b = 0;
  // The same square across the left side, from two starting points.
  auto fromBoundary = Resolve({{{0, 40}, {-20, 40}, {-20, 20}, {30, 20}, {30, 40}}}, kRect, &a);
  auto inside = Resolve({{{30, 40}, {0, 40}, {-20, 40}, {-20, 20}, {30, 20}}}, kRect, &b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  ASSERT_EQ(fromBoundary.size(), 1u);
  ASSERT_EQ(inside.size(), 1u);
  auto area = [](const std::vector<POINT>& p) {
    long twice = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) twice += long(p[i].x) * p[i + 1].y - long(p[i + 1].x) * p[i].y;
    return twice / 2;
  };
  EXPECT_EQ(area(fromBoundary[0]), 600);
  EXPECT_EQ(area(inside[0]), 600);
}

TEST(ResolvePolyPolygon, ABottomOfZeroKeepsTheWholePlane) {
  int result = 0;
  auto out = Resolve({{{-20000, -20000}, {32000, -20000}, {32000, 30000}, {-20000, 30000}}}, {0, 0, 0, 0}, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Text(out), "-20000 -20000 32000 -20000 32000 30000 -20000 30000 -20000 -20000");
}

// A ring around the rectangle but for an edge that clips its right-top
// corner by less than a unit: the crossings round onto the corner.
TEST(ResolvePolyPolygon, ACornerClippedByLessThanAUnitLeavesTheRectangle) {
  int result = 0;
  auto out = Resolve({{{-20, -60}, {72, -52}, {130, 56}, {130, 130}, {-20, 130}}}, kRect, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Text(out), "0 0 100 0 100 100 0 100 0 0");
}

TEST(ResolvePolyPolygon, AnEmptyRectangleDrawsNothing) {
  int result = 1;
  Resolve({{{0, 0}, {10, 0}, {10, 10}}}, {5, 5, 5, 20}, &result);
  EXPECT_EQ(result, 0);
}

// Every allocation of a resolution that clips, joins and cuts strips made
// to fail in turn: nothing is drawn, nothing leaks, and only the list's
// growth reports a message.
TEST(ResolvePolyPolygon, EveryFailedAllocationDrawsNothing) {
  std::vector<std::vector<POINT>> set = {{{-50, -50}, {150, -50}, {150, 150}, {-50, 150}},
                                         {{40, -20}, {40, 50}, {60, 50}, {60, -20}},
                                         {{20, 60}, {30, 60}, {30, 70}, {20, 70}}};
  int failures = 0;
  for (int k = 1; k < 1000; ++k) {
    MessageCapture capture;
    int result = 0;
    Resolve(set, kRect, &result, k);
    if (result == 1) break;  // the resolution needs fewer allocations
    ++failures;
    for (const UtlMessage& m : capture.Messages()) EXPECT_EQ(m.number, 45502) << k;
  }
  EXPECT_GT(failures, 10);
  EXPECT_LT(failures, 999);
  int result = 0;
  // The notched rectangle with the square as its hole, cut into two strips.
  EXPECT_EQ(Resolve(set, kRect, &result).size(), 2u);
  EXPECT_EQ(result, 1);
}

}  // namespace
