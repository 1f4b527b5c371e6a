// The rectangle tracker: handles from the position and size attributes,
// and handle moves turned into the attribute values its listener gets.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "qktrackers.h"
#include "sheet_fixture.h"

namespace {

using sheet_test::Drawer;
using sheet_test::Host;

constexpr uint16_t kPosition = 1341, kSize = 1014, kInnerOffset = 1166, kInnerSize = 1167;

// Point attributes by id; an id it was not given is missing.
class Placed : public sheet_test::Object {
 public:
  Placed() : Object("A") {}
  // A non-zero get copies the stored point into the record, and zero stores the record's point. An
  // unknown id or a record of another kind answers 0 and changes nothing, which is how a test
  // leaves the size out.
  int ExchangeAttribute(CQkAttrValue* record, CQkObject*, int get) override {
    auto it = points.find(record->GetAttributeId());
    if (it == points.end() || record->GetKind() != CQkAttrValue::kPoint) return 0;
    if (get)
      record->Point() = it->second;
    else
      it->second = record->Point();
    return 1;
  }
  std::map<uint16_t, QkPointValue> points;
};

// Keeps what is applied to it and echoes it to the tracker, as an edit
// command does.
class Listener : public CQkCmdObject {
 public:
  // Only sets are taken. The value is copied before the echo goes out, and the echo points at that
  // local copy, so it is good only until ExecuteCommand returns. An originator that is no command
  // target gets no echo.
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* originator, int get) override {
    if (get || record->GetKind() != CQkAttrValue::kPoint) return 0;
    QkPointValue value = record->Point();
    applied[record->GetAttributeId()] = value;
    if (auto* target = dynamic_cast<CQkCmdTarget*>(originator)) {
      QkCommandRecord echo{static_cast<uint16_t>(kCmdSetAttribute + record->GetAttributeId()), &value};
      target->ExecuteCommand(&echo);
    }
    return 1;
  }
  std::map<uint16_t, QkPointValue> applied;
};

// Members are built from top to bottom and destroyed in reverse. The drawer is made from the
// object and the host, so it has to stay below them.
struct RectTrackerTest : public ::testing::Test {
  UtlRef<CQkRectTracker> Make(int16_t innerOffset = 0, int16_t innerSize = 0, int16_t mode = 0) {
    UtlRef<CQkRectTracker> tracker(
        new CQkRectTracker(drawer.get(), 1, kPosition, kSize, innerOffset, innerSize, mode));
    tracker->SetListener(listener.get());
    return tracker;
  }
  Host host;
  UtlRef<Placed> object{new Placed};
  UtlRef<Drawer> drawer{new Drawer(object.get(), &host)};
  UtlRef<Listener> listener{new Listener};
};

TEST_F(RectTrackerTest, HandlesGoRoundTheBoxFromTheTopMiddle) {
  object->points = {{kPosition, {10, 20}}, {kSize, {100, 60}}};
  UtlRef<CQkRectTracker> tracker = Make();
  // With y growing upward, the box runs from (10, 20) to (110, 80). Handles 0 to 3 are the middles
  // of the top, right, bottom and left sides; 4 to 7 are the lower left, upper left, upper right
  // and lower right corners.
  const POINT want[8] = {{60, 80}, {110, 50}, {60, 20}, {10, 50}, {10, 20}, {10, 80}, {110, 80}, {110, 20}};
  for (int16_t i = 0; i < 8; ++i) {
    EXPECT_EQ(tracker->GetHandlePoint(i)->x, want[i].x) << i;
    EXPECT_EQ(tracker->GetHandlePoint(i)->y, want[i].y) << i;
  }
  POINT p{15, 30}, offset{0, 0};
  ASSERT_EQ(tracker->GetHandleOffset(&p, &offset), 1);
  EXPECT_EQ(offset.x, 5);
  EXPECT_EQ(offset.y, 10);
}

TEST_F(RectTrackerTest, AMovedHandleReplacesItsSideAndSidesAreNeverSwapped) {
  // A side handle uses one axis only: handle 0 moved by (5, 10) adds 10 to the height and ignores
  // the 5. Left and bottom handles shift the position and take the same amount off the size, so
  // handle 4 moved by (5, 5) gives (15, 25) and 95 by 55. Pulled past the far side, the width goes
  // negative, 100 - 130 = -30, and the position stays.
  struct Case {
    int16_t handle;
    POINT by;
    QkPointValue position, size;
  } cases[] = {
      {1, {30, 0}, {10, 20}, {130, 60}},   {1, {-130, 0}, {10, 20}, {-30, 60}},  // past handle 3
      {0, {5, 10}, {10, 20}, {100, 70}},   {2, {0, -10}, {10, 10}, {100, 70}},
      {3, {-10, 3}, {0, 20}, {110, 60}},   {4, {5, 5}, {15, 25}, {95, 55}},
      {5, {-5, 5}, {5, 20}, {105, 65}},    {6, {1, 2}, {10, 20}, {101, 62}},
      {7, {2, -2}, {10, 18}, {102, 62}},
  };
  for (const Case& c : cases) {
    object->points = {{kPosition, {10, 20}}, {kSize, {100, 60}}};
    UtlRef<CQkRectTracker> tracker = Make();
    listener->applied.clear();
    ASSERT_EQ(tracker->MoveHandleBy(c.handle, c.by), 1);
    EXPECT_EQ(listener->applied[kPosition].x, c.position.x) << c.handle;
    EXPECT_EQ(listener->applied[kPosition].y, c.position.y) << c.handle;
    EXPECT_EQ(listener->applied[kSize].x, c.size.x) << c.handle;
    EXPECT_EQ(listener->applied[kSize].y, c.size.y) << c.handle;
  }
}

TEST_F(RectTrackerTest, WithoutTheSizeTheBoxStaysAtTheOrigin) {
  object->points = {{kPosition, {10, 20}}};
  UtlRef<CQkRectTracker> tracker = Make();
  for (int16_t i = 0; i < 8; ++i) {
    EXPECT_EQ(tracker->GetHandlePoint(i)->x, 0) << i;
    EXPECT_EQ(tracker->GetHandlePoint(i)->y, 0) << i;
  }
}

// An inner box that scales with the outer one: an axis without extent
// keeps its values instead of storing inf or NaN.
TEST_F(RectTrackerTest, AScaledInnerBoxOfAZeroSizeBoxStaysFinite) {
  object->points = {{kPosition, {10, 20}}, {kInnerOffset, {4, 6}}, {kInnerSize, {8, 9}}};
  UtlRef<CQkRectTracker> tracker = Make(kInnerOffset, kInnerSize, 1);
  // The size attribute is missing, so the box has no extent and the move makes it 30 by 40. A
  // scale of 30 / 0 cannot be applied, hence the inner size keeps its 8 and 9.
  ASSERT_EQ(tracker->MoveHandleBy(6, {30, 40}), 1);
  for (uint16_t id : {kInnerOffset, kInnerSize, kPosition, kSize}) {
    EXPECT_TRUE(std::isfinite(listener->applied[id].x)) << id;
    EXPECT_TRUE(std::isfinite(listener->applied[id].y)) << id;
  }
  EXPECT_EQ(listener->applied[kInnerSize].x, 8);
  EXPECT_EQ(listener->applied[kInnerSize].y, 9);
  EXPECT_EQ(listener->applied[kSize].x, 30);
  EXPECT_EQ(listener->applied[kSize].y, 40);
}

TEST_F(RectTrackerTest, AScaledInnerBoxFollowsTheOuterBox) {
  object->points = {{kPosition, {0, 0}}, {kSize, {100, 100}}, {kInnerOffset, {10, 20}}, {kInnerSize, {30, 40}}};
  UtlRef<CQkRectTracker> tracker = Make(kInnerOffset, kInnerSize, 1);
  ASSERT_EQ(tracker->MoveHandleBy(6, {100, -50}), 1);  // twice as wide, half as high
  // The factors are 200 / 100 = 2 and 50 / 100 = 0.5, applied to offset and size alike: (10, 20)
  // becomes (20, 10) and (30, 40) becomes (60, 20).
  EXPECT_EQ(listener->applied[kInnerOffset].x, 20);
  EXPECT_EQ(listener->applied[kInnerOffset].y, 10);
  EXPECT_EQ(listener->applied[kInnerSize].x, 60);
  EXPECT_EQ(listener->applied[kInnerSize].y, 20);
}

TEST_F(RectTrackerTest, WithInnerModeZeroTheBoxIsTheInnerBoxAtItsOffset) {
  object->points = {{kPosition, {100, 100}}, {kSize, {50, 40}}, {kInnerOffset, {10, 20}}, {kInnerSize, {5, 5}}};
  UtlRef<CQkRectTracker> tracker = Make(kInnerOffset, kInnerSize, 0);
  EXPECT_EQ(tracker->GetHandlePoint(4)->x, 110);
  EXPECT_EQ(tracker->GetHandlePoint(4)->y, 120);
  // QueryInfo takes an address as an integer and writes two floats through it, so the buffer must
  // have room for both. It answers the inner offset, not the place of the box.
  float place[2] = {0, 0};
  ASSERT_EQ(tracker->QueryInfo(reinterpret_cast<intptr_t>(place)), 1);
  EXPECT_EQ(place[0], 10);
  EXPECT_EQ(place[1], 20);
  // A move keeps the offset out of the position it applies.
  ASSERT_EQ(tracker->MoveBy({5, -5}), 1);
  // The box corner moves from (110, 120) to (115, 115); taking off the offset (10, 20) leaves
  // (105, 95) to be applied.
  EXPECT_EQ(listener->applied[kPosition].x, 105);
  EXPECT_EQ(listener->applied[kPosition].y, 95);
}

TEST_F(RectTrackerTest, WithoutAListenerNothingMoves) {
  object->points = {{kPosition, {10, 20}}, {kSize, {100, 60}}};
  // Built by hand because Make would set the listener. Both kinds of move then answer 0.
  UtlRef<CQkRectTracker> tracker(new CQkRectTracker(drawer.get(), 1, kPosition, kSize, 0, 0, 0));
  EXPECT_EQ(tracker->MoveHandleBy(1, {5, 5}), 0);
  EXPECT_EQ(tracker->MoveBy({5, 5}), 0);
}

}  // namespace
