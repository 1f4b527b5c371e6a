/*
 * Checks type ids given by name, the defaults of the tracker base and the point kind of an
 * attribute record, all without a document. The tracker test derives Item and Tracker: the base
 * asks Tracker for its item and then that item for its graph object, and answers null when there
 * is no item.
 */
#include <gtest/gtest.h>

#include "qkcmd.h"

namespace {

TEST(TypeIds, AreGivenByNameWithoutRegardToCase) {
  EXPECT_EQ(CmdGetTypeId("ToyTypeNeverSeen"), -1);
  int32_t id = CmdRegisterType("ToyTypeA");
  ASSERT_GE(id, 0);
  EXPECT_EQ(CmdRegisterType("TOYTYPEA"), id);
  EXPECT_EQ(CmdGetTypeId("toytypea"), id);
  EXPECT_NE(CmdRegisterType("ToyTypeB"), id);
  EXPECT_EQ(CmdRegisterType(""), -1);
  EXPECT_EQ(CmdGetTypeId(nullptr), -1);
}

// An item whose host and object the tracker base hands on.
class Item : public CQkCmdItem {
 public:
  // The pointer is only compared, never followed, so a cast of this object will do.
  CQkGraphObject* GetGraphObject() override { return reinterpret_cast<CQkGraphObject*>(this); }
};

class Tracker : public CQkCmdTracker {
 public:
  Tracker(int16_t state, CQkCmdItem* item) : CQkCmdTracker(state), item_(item) {}
  CQkCmdItem* GetItem() override { return item_; }

 private:
  // Holds no reference, so the item has to outlive the tracker; the test declares the item first,
  // which destroys it last.
  CQkCmdItem* item_;
};

TEST(TrackerBase, StartsInItsStateAndAnswersForItsItem) {
  UtlRef<Item> item(new Item);
  UtlRef<Tracker> tracker(new Tracker(1, item.get()));
  EXPECT_EQ(tracker->QueryTrackerState(), 1);
  EXPECT_EQ(tracker->SetTrackerState(0), 1);
  EXPECT_EQ(tracker->QueryTrackerState(), 0);
  EXPECT_EQ(tracker->GetGraphObject(), item->GetGraphObject());
  EXPECT_EQ(tracker->GetHost(), nullptr);
  UtlRef<Tracker> alone(new Tracker(1, nullptr));
  EXPECT_EQ(alone->GetGraphObject(), nullptr);
  EXPECT_EQ(alone->BeginTrack(1), 0);  // the command object's default
}

TEST(AttrValue, HoldsGraphPoints) {
  CQkAttrValue point(1395, QkPointValue{1.5f, -2.0f});
  EXPECT_EQ(point.GetKind(), CQkAttrValue::kPoint);
  EXPECT_EQ(static_cast<QkPointValue*>(point.GetValue())->x, 1.5f);
  EXPECT_EQ(point.Point().y, -2.0f);
}

}  // namespace
