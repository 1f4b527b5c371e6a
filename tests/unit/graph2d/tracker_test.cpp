// The position tracker over a drawer that records the points it converts:
// the line and handle it builds, its offsets, what it applies, what it
// hears back and what a refresh renews.
#include <gtest/gtest.h>

#include <vector>

#include "tracker.h"

namespace {

constexpr uint16_t kFloatId = 1028;  // a float attribute
constexpr uint16_t kGraphId = 1876;  // a graph-value attribute

// One float and one graph value.
class Line : public CQkGraphObject {
 public:
  // A nonzero get copies the member into the record, zero stores the record into the member. Ids
  // other than the two return 0 and leave the record alone, which the last test uses to play an
  // object without the attribute.
  int ExchangeAttribute(CQkAttrValue* record, CQkObject*, int get) override {
    if (record->GetAttributeId() == kFloatId) {
      if (get) record->Float() = offset;
      else offset = record->Float();
      return 1;
    }
    if (record->GetAttributeId() == kGraphId) {
      if (get) record->FloatCode() = position;
      else position = record->FloatCode();
      return 1;
    }
    return 0;
  }
  // Both attributes start at 0.5, so the expected geometry is the same whichever of them a tracker
  // follows.
  float offset = 0.5f;
  QkFloatCode position{0.5f, 0};
};

// Sheet points to device points by a factor, and back; it keeps what it
// was asked to convert forward. It can make a tracker of its own.
class RecordingDrawer : public CQkDrawer {
 public:
  explicit RecordingDrawer(CQkGraphObject* object, float factor = 1) : CQkDrawer(object, nullptr), factor_(factor) {}
  void TransformForward(const QkPointValue* source, QkPointValue* destination) override {
    // Kept before the factor is applied, so the tests compare sheet points whatever the scale.
    forward.push_back(*source);
    *destination = {source->x * factor_, source->y * factor_};
  }
  void TransformBackward(const QkPointValue* source, QkPointValue* destination) override {
    *destination = {source->x / factor_, source->y / factor_};
  }
  CQkCmdItem* CreateTracker() override {
    // Counted before the refusal, so a refused request shows in the count too.
    ++asked;
    if (!freshOrigin) return nullptr;
    // The new tracker gets the renewing flag as well. If its constructor asked the drawer for a
    // fresh origin in turn, this would never end; the counts in the tests guard against that.
    return new CQkPositionTracker(this, 1, 0, *freshOrigin, 1, kFloatId, 0, 0, 1);
  }
  std::vector<QkPointValue> forward;
  // Not owned: the point must live as long as a refresh may still ask for a tracker. While it is
  // null, CreateTracker refuses.
  const QkPointValue* freshOrigin = nullptr;
  int asked = 0;

 private:
  float factor_;
};

// Keeps the records applied to it.
class Listener : public CQkCmdObject {
 public:
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* originator, int get) override {
    // Takes changes only; a request to read is answered with 0 and is not recorded.
    if (get) return 0;
    ids.push_back(record->GetAttributeId());
    values.push_back(record->GetKind() == CQkAttrValue::kFloatCode ? record->FloatCode().value : record->Float());
    // The -1 marks a plain float record, which has no code, apart from a graph value whose code is
    // 0.
    codes.push_back(record->GetKind() == CQkAttrValue::kFloatCode ? record->FloatCode().code : -1);
    from = originator;
    return 1;
  }
  std::vector<uint16_t> ids;
  std::vector<float> values;
  std::vector<int16_t> codes;
  CQkObject* from = nullptr;
};

class PositionTracker : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    line_ = new Line;
    // The fixture's own reference keeps the line alive while the drawers and trackers of a test
    // come and go; TearDown gives it back before UtlExit.
    line_->AddReference();
  }
  void TearDown() override {
    line_->ReleaseReference();
    UtlExit();
  }
  Line* line_ = nullptr;
};

TEST_F(PositionTracker, TheLineRunsFromTheValueAlongTheNegatedLength) {
  const struct {
    int16_t direction;
    uint16_t id;
    int16_t graphValue;
    // From origin (2, 1) with value 0.5 and length 6, direction 1 adds the value to y and runs
    // along x: (2, 1.5) to 2 - 6 = -4. Direction 0 adds it to x and runs along y: (2.5, 1) to 1 -
    // 6 = -5.
    QkPointValue start, end;
  } cases[] = {
      {1, kFloatId, 0, {2.0f, 1.5f}, {-4.0f, 1.5f}},
      {0, kFloatId, 0, {2.5f, 1.0f}, {2.5f, -5.0f}},
      {1, kGraphId, 1, {2.0f, 1.5f}, {-4.0f, 1.5f}},
  };
  for (const auto& c : cases) {
    UtlRef<RecordingDrawer> drawer(new RecordingDrawer(line_));
    UtlRef<CQkPositionTracker> tracker(
        new CQkPositionTracker(drawer.get(), 1, c.direction, {2.0f, 1.0f}, 6.0f, c.id, c.graphValue, 0, 0));
    EXPECT_FLOAT_EQ(tracker->GetValue(), 0.5f);
    ASSERT_EQ(drawer->forward.size(), 2u) << c.direction;
    EXPECT_FLOAT_EQ(drawer->forward[0].x, c.start.x);
    EXPECT_FLOAT_EQ(drawer->forward[0].y, c.start.y);
    EXPECT_FLOAT_EQ(drawer->forward[1].x, c.end.x);
    EXPECT_FLOAT_EQ(drawer->forward[1].y, c.end.y);
    EXPECT_EQ(drawer->asked, 0);  // a constructing tracker takes the origin it was given
  }
}

TEST_F(PositionTracker, TheHandleHalvesTheSumOfTheEndsTowardZero) {
  const struct {
    // Halves are cut toward zero on both sides: 23 / 2 gives 11 and -3 / 2 gives -1. The large
    // pairs add up to 40000 and more, beyond 16 bits, so the sum has to be formed in a wider type.
    int16_t first, second, handle;
  } cases[] = {{10, 13, 11}, {-3, 0, -1}, {20000, 20000, 20000}, {-20000, -20001, -20000}, {32767, 32767, 32767}};
  for (const auto& c : cases) EXPECT_EQ(QkHandleMidpoint(c.first, c.second), c.handle) << c.first << " " << c.second;

  // Ends far out at high zoom keep the handle between them.
  line_->offset = 0;
  UtlRef<RecordingDrawer> drawer(new RecordingDrawer(line_, 2000));
  // The negative length turns the run around: from x -10 to -10 + 20 = 10, which the factor of
  // 2000 makes -20000 and 20000.
  UtlRef<CQkPositionTracker> tracker(new CQkPositionTracker(drawer.get(), 1, 1, {-10, 10}, -20, kFloatId, 0, 0, 0));
  EXPECT_EQ(tracker->GetStart().x, -20000);
  EXPECT_EQ(tracker->GetEnd().x, 20000);
  EXPECT_EQ(tracker->GetHandlePoint(3)->x, 0);
  // With length 0 both ends fall on the same point, and the handle must land there although the
  // ends add up to 40000.
  UtlRef<CQkPositionTracker> far(new CQkPositionTracker(drawer.get(), 1, 1, {10, 10}, 0, kFloatId, 0, 0, 0));
  EXPECT_EQ(far->GetHandlePoint(0)->x, 20000);
  EXPECT_EQ(far->GetHandlePoint(0)->y, 20000);
}

TEST_F(PositionTracker, OffsetsGoAlongTheDirectionOnly) {
  UtlRef<RecordingDrawer> drawer(new RecordingDrawer(line_, 100));
  for (int16_t direction : {0, 1}) {
    UtlRef<CQkPositionTracker> tracker(
        new CQkPositionTracker(drawer.get(), 1, direction, {2, 1}, 6, kFloatId, 0, 0, 0));
    POINT handle = *tracker->GetHandlePoint(0);
    // The offset is primed with 99 so that a component left unwritten would show: the one across
    // the direction must be set to 0, not skipped.
    POINT below{static_cast<int16_t>(handle.x + 3), static_cast<int16_t>(handle.y - 7)}, offset{99, 99};
    ASSERT_EQ(tracker->GetHandleOffset(&below, &offset), 1);
    if (direction == 1) {
      EXPECT_EQ(offset.x, 0);
      EXPECT_EQ(offset.y, -7);
    } else {
      EXPECT_EQ(offset.x, 3);
      EXPECT_EQ(offset.y, 0);
    }
  }
}

TEST_F(PositionTracker, WithoutAListenerAnOffsetChangesNothing) {
  UtlRef<RecordingDrawer> drawer(new RecordingDrawer(line_, 100));
  UtlRef<CQkPositionTracker> tracker(new CQkPositionTracker(drawer.get(), 1, 0, {2, 1}, 6, kFloatId, 0, 0, 0));
  // The tracker does not write to the object by itself; with nobody to apply the change both calls
  // return 0, and object and tracker keep 0.5.
  EXPECT_EQ(tracker->MoveBy({50, 0}), 0);
  EXPECT_EQ(tracker->MoveHandleBy(0, {50, 0}), 0);
  EXPECT_FLOAT_EQ(line_->offset, 0.5f);
  EXPECT_FLOAT_EQ(tracker->GetValue(), 0.5f);
}

TEST_F(PositionTracker, AnOffsetIsAppliedAndOnlyItsEchoChangesTheValue) {
  const struct {
    int16_t direction;
    uint16_t id;
    int16_t graphValue;
    // The 9 lies across the direction and must not enter the result.
    POINT offset;
    float applied;
    int16_t code;
  } cases[] = {
      {0, kFloatId, 0, {50, 9}, 1.0f, -1},  // handle x 250 + 50 back is 3.0, less the origin's 2
      {1, kGraphId, 1, {9, -100}, -0.5f, 0},  // handle y 150 - 100 back is 0.5, less 1
  };
  for (const auto& c : cases) {
    UtlRef<RecordingDrawer> drawer(new RecordingDrawer(line_, 100));
    UtlRef<CQkPositionTracker> tracker(
        new CQkPositionTracker(drawer.get(), 1, c.direction, {2, 1}, 6, c.id, c.graphValue, 0, 0));
    UtlRef<Listener> listener(new Listener);
    tracker->SetListener(listener.get());
    ASSERT_EQ(tracker->MoveBy(c.offset), 1);
    ASSERT_EQ(listener->ids, std::vector<uint16_t>{c.id});
    EXPECT_FLOAT_EQ(listener->values[0], c.applied);
    EXPECT_EQ(listener->codes[0], c.code);
    EXPECT_EQ(listener->from, tracker.get());
    // MoveBy only sends the new value out. The tracker keeps 0.5 until a set command for its
    // attribute comes back.
    EXPECT_FLOAT_EQ(tracker->GetValue(), 0.5f);

    // Another attribute's set command goes by; the dragged one's is taken.
    float other = 7;
    // A set command's number is kCmdSetAttribute plus the attribute id, so the tracker can tell
    // 1209 from its own attribute by the number alone.
    QkCommandRecord foreign{static_cast<uint16_t>(kCmdSetAttribute + 1209), &other};
    EXPECT_EQ(tracker->ExecuteCommand(&foreign), 0);
    EXPECT_FLOAT_EQ(tracker->GetValue(), 0.5f);
    // QkFloatCode begins with its value, so the one record serves the float attribute as well as
    // the graph value.
    QkFloatCode echo{c.applied, 0};
    QkCommandRecord own{static_cast<uint16_t>(kCmdSetAttribute + c.id), &echo};
    EXPECT_EQ(tracker->ExecuteCommand(&own), 1);
    EXPECT_FLOAT_EQ(tracker->GetValue(), c.applied);
    // The listener's reference here is dropped before the tracker's, in reverse order of
    // declaration, so it is detached first.
    tracker->SetListener(nullptr);
  }
}

TEST_F(PositionTracker, ARefreshRenewsTheOriginOnlyFromAFreshTracker) {
  UtlRef<RecordingDrawer> drawer(new RecordingDrawer(line_));
  // The last argument, 1, is the flag that lets a refresh ask the drawer for a new origin.
  UtlRef<CQkPositionTracker> tracker(new CQkPositionTracker(drawer.get(), 1, 0, {2, 1}, 6, kFloatId, 0, 0, 1));
  float x = 0, y = 0;

  // The drawer refuses: the origin stays.
  tracker->UpdateFromObject();
  EXPECT_EQ(drawer->asked, 1);
  tracker->GetOrigin(&x, &y);
  EXPECT_FLOAT_EQ(x, 2);
  EXPECT_FLOAT_EQ(y, 1);

  const QkPointValue fresh{4, 3};
  drawer->freshOrigin = &fresh;
  line_->offset = 1.5f;
  // Emptied so that only the points converted by the refresh are counted below.
  drawer->forward.clear();
  tracker->UpdateFromObject();
  EXPECT_EQ(drawer->asked, 2);  // the fresh tracker did not ask again
  tracker->GetOrigin(&x, &y);
  EXPECT_FLOAT_EQ(x, 4);
  EXPECT_FLOAT_EQ(y, 3);
  EXPECT_FLOAT_EQ(tracker->GetValue(), 1.5f);
  ASSERT_EQ(drawer->forward.size(), 4u);  // the fresh tracker's line, then this one's
  // The new origin and the new value are both in the line: 4 + 1.5 = 5.5 in x, and y 3 from the
  // origin.
  EXPECT_FLOAT_EQ(drawer->forward[2].x, 5.5f);
  EXPECT_FLOAT_EQ(drawer->forward[2].y, 3);

  // Without the flag the origin is never renewed.
  UtlRef<CQkPositionTracker> fixed(new CQkPositionTracker(drawer.get(), 1, 0, {2, 1}, 6, kFloatId, 0, 0, 0));
  fixed->UpdateFromObject();
  fixed->GetOrigin(&x, &y);
  EXPECT_FLOAT_EQ(x, 2);
  EXPECT_EQ(drawer->asked, 2);
}

TEST_F(PositionTracker, AnObjectWithoutTheAttributeLeavesValueAndLine) {
  UtlRef<RecordingDrawer> drawer(new RecordingDrawer(line_, 100));
  // Line answers 1209 with 0, so there is no value to place a line by: nothing is converted and
  // the ends stay at zero.
  UtlRef<CQkPositionTracker> tracker(new CQkPositionTracker(drawer.get(), 1, 0, {2, 1}, 6, 1209, 0, 0, 0));
  EXPECT_FLOAT_EQ(tracker->GetValue(), 0);
  EXPECT_TRUE(drawer->forward.empty());
  EXPECT_EQ(tracker->GetStart().x, 0);
}

}  // namespace
