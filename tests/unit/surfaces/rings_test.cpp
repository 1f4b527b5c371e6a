#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qkoutline.h"
#include "support/message_capture.h"

namespace {

using Ring = std::vector<std::pair<int, int>>;

QkRingList Build(const std::vector<Ring>& polygons) {
  std::vector<POINT> pts;
  std::vector<int16_t> counts;
  for (const Ring& r : polygons) {
    counts.push_back(static_cast<int16_t>(r.size()));
    for (auto [x, y] : r) pts.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
  }
  QkRingList list;
  EXPECT_EQ(QkBuildRingList(pts.data(), counts.data(), static_cast<int>(counts.size()), &list), 1);
  return list;
}

// Each kept ring as "flag: x y x y ...".
std::vector<std::string> Rings(const QkRingList& list) {
  std::vector<std::string> out;
  for (int32_t at = 0; at < list.count; at = QkNextRing(list, at)) {
    int32_t n = list.entries[at].a;
    if (n <= 0) continue;
    std::string s = std::to_string(list.entries[at].b) + ":";
    for (int32_t i = 1; i <= n; ++i)
      s += " " + std::to_string(list.entries[at + i].a) + " " + std::to_string(list.entries[at + i].b);
    out.push_back(s);
  }
  return out;
}

std::vector<QkRingEntry> Entries(const Ring& r) {
  std::vector<QkRingEntry> e;
  for (auto [x, y] : r) e.push_back({x, y});
  return e;
}

const QkClipRect kRect{0, 0, 100, 100};

TEST(RingList, ClosesEachPolygonOnceAndSkipsEmptyOnes) {
  std::vector<POINT> pts = {{0, 0}, {10, 0}, {0, 10}, {5, 5}, {6, 5}, {5, 6}, {5, 5}};
  int16_t counts[] = {3, 0, 4};
  QkRingList list;
  ASSERT_EQ(QkBuildRingList(pts.data(), counts, 3, &list), 1);
  EXPECT_EQ(list.rings, 2);
  EXPECT_EQ(Rings(list), (std::vector<std::string>{"0: 0 0 10 0 0 10 0 0", "0: 5 5 6 5 5 6 5 5"}));
  POINT* p = nullptr;
  int16_t* c = nullptr;
  int16_t n = 0;
  ASSERT_EQ(QkRingListToPolyPolygon(list, &p, &c, &n), 1);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(c[0], 4);
  EXPECT_EQ(c[1], 4);
  UtlTaskFree(p);
  UtlTaskFree(c);
}

TEST(RingList, AListThatCannotGrowSaysSo) {
  MessageCapture capture;
  std::vector<POINT> pts = {{0, 0}, {10, 0}, {0, 10}};
  int16_t counts[] = {3};
  QkRingList list;
  UtlFailAllocationAt(1);
  EXPECT_EQ(QkBuildRingList(pts.data(), counts, 1, &list), 0);
  UtlFailAllocationAt(0);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Last().number, 45502);
  EXPECT_EQ(capture.Last().text, "Out of memory: drawing polygon");
}

TEST(RingList, DroppedRingsAndRingsTooLongForCountsStayOut) {
  QkRingList list = Build({{{0, 0}, {10, 0}, {0, 10}}, {{1, 1}, {2, 1}, {1, 2}}});
  list.entries[0].a = -list.entries[0].a;
  POINT* p = nullptr;
  int16_t* c = nullptr;
  int16_t n = 0;
  ASSERT_EQ(QkRingListToPolyPolygon(list, &p, &c, &n), 1);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(p[0].x, 1);
  UtlTaskFree(p);
  UtlTaskFree(c);
  std::vector<QkRingEntry> huge(40000, QkRingEntry{3, 3});
  QkRingList big;
  ASSERT_EQ(big.Append(huge.data(), static_cast<int32_t>(huge.size()), 1), 1);
  EXPECT_EQ(QkRingListToPolyPolygon(big, &p, &c, &n), 0);
  EXPECT_EQ(p, nullptr);
}

TEST(RingOrientation, ComparesTheNeighboursOfTheLowestVertex) {
  struct Case {
    Ring ring;
    int orientation;
  } cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1},      // clockwise with y downward
      {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, -1},
      // V->P vertical and as long as V->N: P itself against N.
      {{{10, 0}, {10, 10}, {0, 10}, {10, 0}}, 1},
      // V->N longer and slanted: a point at |VP| along it against P.
      {{{0, 0}, {2, 10}, {20, 3}, {0, 0}}, -1},
      // V->P longer and slanted: a point at |VN| along it against N.
      {{{0, 10}, {1, 0}, {20, 20}, {0, 10}}, 1},
      {{{0, 0}, {5, 0}, {10, 0}, {0, 0}}, 0},
      // A repeated lowest vertex: its neighbours are the points apart from it.
      {{{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}}, 1},
  };
  for (const Case& c : cases) {
    std::vector<QkRingEntry> e = Entries(c.ring);
    EXPECT_EQ(QkRingOrientation(e.data(), static_cast<int32_t>(e.size())), c.orientation);
  }
  std::vector<QkRingEntry> e = Entries({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  QkReverseRing(e.data(), 5);
  EXPECT_EQ(e[0].a, 0);
  EXPECT_EQ(e[1].b, 10);
  EXPECT_EQ(e[1].a, 0);
  EXPECT_EQ(e[4].a, 0);
  EXPECT_EQ(QkRingOrientation(e.data(), 5), -1);
}

TEST(SplitSelfCrossings, LeavesTrianglesAndCutsFigureEights) {
  QkRingList list = Build({{{0, 0}, {10, 0}, {0, 10}, {0, 0}}, {{20, 0}, {30, 0}, {20, 10}}});
  ASSERT_EQ(QkSplitSelfCrossings(&list), 1);
  EXPECT_EQ(list.rings, 2);
  // A bow-tie whose crossing lies on a vertical second edge.
  list = Build({{{0, 2}, {10, 8}, {10, 0}, {5, 0}, {5, 10}, {0, 10}}});
  ASSERT_EQ(QkSplitSelfCrossings(&list), 1);
  EXPECT_EQ(Rings(list),
            (std::vector<std::string>{"0: 0 2 5 5 5 10 0 10 0 2", "0: 5 5 10 8 10 0 5 0 5 5"}));
}

// Three thin fingers leave one vertex and come back to it, on a ring whose
// way back curls once the other way: every cut leaves a ring turning
// through 0, which is cut again.
TEST(SplitSelfCrossings, CutsEveryTimeARingMeetsItself) {
  Ring ring = {{-1500, -1500}, {-1400, -1540}, {-1300, -1500}, {0, 0}};
  for (auto [x, y] : {std::pair{-1700, 300}, {-1650, 400}, {0, 0}, {-200, 1700}, {-100, 1700}, {0, 0},
                      {1700, 300}, {1650, 400}, {0, 0}})
    ring.push_back({x, y});
  for (auto [x, y] : {std::pair{-2000, 0}, {-2000, -500}, {-2200, -700}, {-2200, -550}, {-2000, -750},
                      {-2000, -1600}, {-1500, -1600}})
    ring.push_back({x, y});
  QkRingList list = Build({ring});
  ASSERT_EQ(QkSplitSelfCrossings(&list), 1);
  EXPECT_EQ(list.rings, 5);  // three fingers and the two lobes of the rest
  for (int32_t at = 0; at < list.count; at = QkNextRing(list, at)) {
    QkRingCrossing c;
    EXPECT_EQ(QkFindRingCrossing(list.entries + at + 1, list.entries[at].a, false, &c), 0);
  }
}

TEST(SplitSelfCrossings, ACrossingOfTheLinesBeyondTheSecondEdgeIsNoCut) {
  // Edges 2 and 4 have meeting boxes and their lines cross inside edge 2,
  // beyond the end of edge 4; edges 2 and 6 do cross, at (4, 6).
  std::vector<QkRingEntry> e = Entries({{12, 10}, {1, 9}, {8, 3}, {3, 5}, {0, 5}, {3, 6}, {12, 10}});
  QkRingCrossing c{};
  ASSERT_EQ(QkFindRingCrossing(e.data(), 7, false, &c), 1);
  EXPECT_EQ(c.l, 2);
  EXPECT_EQ(c.j, 6);
  EXPECT_EQ(c.x, 4);
  EXPECT_EQ(c.y, 6);
}

TEST(SplitSelfCrossings, TheIndexFindsTheSameFirstCrossing) {
  std::mt19937 random(33);
  std::uniform_int_distribution<int> step(-30, 30), length(70, 300);
  for (int round = 0; round < 200; ++round) {
    int n = length(random);
    std::vector<QkRingEntry> e;
    int x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
      e.push_back({x, y});
      x += step(random), y += step(random);
    }
    e.push_back(e[0]);
    QkRingCrossing tried{}, indexed{};
    int a = QkFindRingCrossing(e.data(), n + 1, false, &tried);
    int b = QkFindRingCrossing(e.data(), n + 1, true, &indexed);
    ASSERT_EQ(a, b) << round;
    if (a == 1) {
      EXPECT_EQ(tried.l, indexed.l) << round;
      EXPECT_EQ(tried.j, indexed.j) << round;
      EXPECT_EQ(tried.x, indexed.x) << round;
      EXPECT_EQ(tried.y, indexed.y) << round;
    }
  }
}

TEST(NestRings, TwoRectanglesTracingTheClipCancel) {
  Ring rect = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  QkRingList two = Build({rect, rect});
  EXPECT_EQ(QkNestRings(&two, kRect), 0);
  QkRingList one = Build({rect});
  EXPECT_EQ(QkNestRings(&one, kRect), 1);
  // Either way round; a ring inside the rectangle stays.
  QkRingList three = Build({{{100, 0}, {0, 0}, {0, 100}, {100, 100}}, rect, {{10, 10}, {20, 10}, {20, 20}}});
  EXPECT_EQ(QkNestRings(&three, kRect), 1);
  EXPECT_EQ(three.rings, 1);
}

// Clipped rings often touch along the rectangle's sides: a hole whose
// lowest vertex lies on its outer ring is still inside it.
TEST(NestRings, ATestVertexOnTheContainerIsPassedOver) {
  QkRingList list = Build({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{30, 30}, {70, 30}, {50, 100}}});
  ASSERT_EQ(QkNestRings(&list, kRect), 1);
  std::vector<std::string> rings = Rings(list);
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[1].substr(0, 2), "0:");
}

TEST(NestRings, OuterRingsTurnClockwiseAndHolesTheOtherWay) {
  QkRingList list = Build({{{10, 10}, {10, 90}, {90, 90}, {90, 10}}, {{30, 30}, {70, 30}, {70, 70}, {30, 70}}});
  ASSERT_EQ(QkNestRings(&list, kRect), 1);
  EXPECT_EQ(Rings(list), (std::vector<std::string>{"1: 10 10 90 10 90 90 10 90 10 10",
                                                   "0: 30 30 30 70 70 70 70 30 30 30"}));
}

}  // namespace
