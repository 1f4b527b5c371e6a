/*
 * Checks a queue that a consumer walks while a producer may still be appending, and the draw
 * records such a queue carries. Everything runs in one thread: while WaitHead or WaitNext waits,
 * it calls the pending-input hook, and Polls::Hook plays the producer by appending an item or
 * stopping the queue at a chosen poll. The record tests replay records onto a CallLog and compare
 * the calls as text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "call_log.h"
#include "qkrecords.h"
#include "support/message_capture.h"

namespace {

// Adds one to the caller's counter when it is destroyed, so the counter must outlive the item.
class Item : public CQkObject {
 public:
  explicit Item(int* deleted = nullptr) : deleted_(deleted) {}
  ~Item() override {
    if (deleted_) ++*deleted_;
  }

 private:
  int* deleted_;
};

// The queue under test and what its poll hook does at the n-th poll.
struct Polls {
  // The hook is a plain function without a data argument, so its settings are static and SetUp has
  // to reset them for each test.
  static inline int count = 0;
  static inline int at = 0;  // the poll that acts; 0 never
  static inline CQkRenderQueue* queue = nullptr;
  static inline bool stop = false;
  static inline int16_t result = 0;
  static int16_t Hook() {
    ++count;
    // Acts once, at exactly this poll. With at left at 0 a wait ends only through an exception,
    // since count is already 1 at the first poll.
    if (count == at) {
      if (stop) {
        queue->Stop();
      } else {
        UtlRef<Item> item(new Item);
        queue->Put(item.get());
      }
    }
    return result;
  }
};

class RenderQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    Polls::count = Polls::at = 0;
    Polls::stop = false;
    Polls::result = 0;
    Polls::queue = queue.get();
    // The hook is global, so the former one is kept and put back after the test.
    previous_ = UtlSetPendingInputHook(&Polls::Hook);
  }
  void TearDown() override { UtlSetPendingInputHook(previous_); }
  void Add(int n) {
    for (int i = 0; i < n; ++i) {
      UtlRef<Item> item(new Item);
      queue->Put(item.get());
    }
  }
  UtlRef<CQkRenderQueue> queue{new CQkRenderQueue};

 private:
  UtlPendingInputHook previous_ = nullptr;
};

TEST_F(RenderQueue, ANullItemIsIgnored) {
  Add(1);
  queue->Put(nullptr);
  EXPECT_EQ(queue->GetCount(), 1);
}

TEST_F(RenderQueue, AStoppedQueueIsWalkedWithoutPolling) {
  queue->Stop();
  EXPECT_EQ(queue->WaitHead(), nullptr);
  // A stopped queue still accepts items; stopping only means that nobody waits for more.
  Add(2);
  QueuePosition at = queue->WaitHead();
  ASSERT_NE(at, nullptr);
  EXPECT_NE(queue->WaitNext(&at), nullptr);
  ASSERT_NE(at, nullptr);
  EXPECT_NE(queue->WaitNext(&at), nullptr);  // the last item
  EXPECT_EQ(at, nullptr);
  EXPECT_EQ(Polls::count, 0);
}

TEST_F(RenderQueue, AtTheTailOfARunningQueueItWaitsForTheProducer) {
  UtlRef<Item> first(new Item);
  queue->Put(first.get());
  QueuePosition at = queue->WaitHead();
  Polls::at = 3;  // the producer appends at the third poll
  // WaitNext returns the item at the position and moves the position on. At the tail it cannot
  // know the next position yet, so it polls: twice for nothing, then the third poll appends.
  EXPECT_EQ(queue->WaitNext(&at), first.get());
  EXPECT_EQ(Polls::count, 3);
  // The position is the new item's.
  QueuePosition second = queue->WaitHead();
  queue->WaitNext(&second);
  EXPECT_NE(at, nullptr);
  EXPECT_EQ(at, second);
}

TEST_F(RenderQueue, StopEndsTheWaitWithANullPosition) {
  Add(1);
  QueuePosition at = queue->WaitHead();
  Polls::at = 3;
  Polls::stop = true;
  // The last item is still delivered; only the position after it is null.
  EXPECT_NE(queue->WaitNext(&at), nullptr);
  EXPECT_EQ(at, nullptr);
  EXPECT_EQ(Polls::count, 3);
}

TEST_F(RenderQueue, WaitHeadWaitsForAnItem) {
  Polls::at = 2;
  EXPECT_NE(queue->WaitHead(), nullptr);
  EXPECT_EQ(Polls::count, 2);
}

TEST_F(RenderQueue, EveryPollResultGoesToTheErrorRoutine) {
  MessageCapture capture;
  Polls::result = 20046;
  Polls::at = 3;
  Polls::stop = true;
  EXPECT_EQ(queue->WaitHead(), nullptr);
  // Three polls each return 20046 and give three messages; the third also stops the queue and so
  // ends the wait.
  EXPECT_EQ(capture.Count(), 3u);
  EXPECT_EQ(capture.Last().number, 20046);
  // A user break leaves the wait as the break exception.
  queue->Reset();
  Polls::result = 20273;
  // Nothing stops the queue this time, so only the exception can end the wait.
  Polls::at = 0;
  EXPECT_THROW(queue->WaitHead(), CQkUserBreak);
}

TEST_F(RenderQueue, ResetGivesAnEmptyRunningQueueAndReleasesTheItems) {
  int deleted = 0;
  {
    UtlRef<Item> item(new Item(&deleted));
    queue->Put(item.get());
  }
  // The local reference is gone, so the queue holds the last one and Reset must delete the item.
  queue->Stop();
  queue->Reset();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(queue->GetCount(), 0);
  EXPECT_EQ(queue->IsStopped(), 0);
  Polls::at = 1;
  EXPECT_NE(queue->WaitHead(), nullptr);  // running: it waited
}

TEST(Records, KeepTheirOwnCopiesAndReplayTheSameCallsEachTime) {
  std::string text = "before";
  POINT pts[2] = {{7, 8}, {9, 10}};
  std::vector<UtlRef<CQkDrawRecord>> records;
  records.emplace_back(new CQkLineToRecord({1, 2}, {3, 4}));
  records.emplace_back(new CQkDrawTextRecord(text, nullptr, 1));
  records.emplace_back(new CQkDrawPolygonRecord(pts, 2));
  records.emplace_back(new CQkDrawPolygonRecord(nullptr, 0));
  records.emplace_back(new CQkSelectFontRecord(nullptr));
  int16_t width = 5;
  records.emplace_back(new CQkSetLineWidthRecord(width));
  // The sources change after the records are made, so the old values expected below prove that
  // text, points and width were copied.
  text = "after";
  pts[0].x = 0;
  width = 6;
  std::vector<std::string> expected = {"MoveTo 1 2", "LineTo 3 4", "DrawText before null 1", "DrawPolygon 2 7",
                                       "DrawPolygon 0 -1", "SelectFont 0", "SetLineWidth 5"};
  // The second pass shows that a replay uses nothing up.
  for (int pass = 0; pass < 2; ++pass) {
    UtlRef<CallLog> log(new CallLog);
    for (auto& r : records) log->DrawRecord(r.get());
    EXPECT_EQ(log->calls, expected) << pass;
  }
}

TEST(Records, APolygonWhoseArrayFailedReplaysNothing) {
  POINT pts[2] = {{7, 8}, {9, 10}};
  UtlFailAllocationAt(2);  // the record is made, its array is not
  UtlRef<CQkDrawRecord> record(new CQkDrawPolylineRecord(pts, 2));
  UtlFailAllocationAt(0);
  RECT b{1, 1, 1, 1};
  EXPECT_EQ(record->GetBounds(&b), 0);
  EXPECT_EQ(b.left, 1);
  UtlRef<CallLog> log(new CallLog);
  log->DrawRecord(record.get());
  EXPECT_TRUE(log->calls.empty());
}

TEST(Records, HeldObjectsLiveAsLongAsTheRecord) {
  int deleted = 0;
  auto* data = new Item(&deleted);
  {
    UtlRef<CQkDrawRecord> record(new CQkCallOnScreenRecord(nullptr, data));
    // The record's reference is the only one, so destroying the record deletes the item.
    EXPECT_EQ(data->ReferenceCount(), 1);
  }
  EXPECT_EQ(deleted, 1);
}

}  // namespace
