/*
 * Runs a background drawer through Render and Paint and checks what reaches a logging surface.
 * Render leaves the drawer incomplete; Paint then waits, and during that wait the pending-input
 * hook runs the deferred call in which DrawContents fills the drawer's queue. The queued records
 * are replayed in order on the surface given to Paint. The poll counters are globals shared by the
 * tests, so SetUp clears them and installs the hook before a drawer is made.
 */
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "qkdisplay.h"
#include "qkdrawers.h"
#include "sheet_fixture.h"

namespace {

using sheet_test::Host;
using sheet_test::Object;

// Logs the rectangles drawn on it.
class RectLog : public CQkDrawingSurface {
 public:
  // The left edge alone identifies a rectangle, since the lefts within one pass differ, and the
  // order of the vector is the order of drawing.
  void DrawRectangle(const QkRect* rect) override { rects.push_back(rect->x0); }
  std::vector<int> rects;  // each rectangle's left edge
};

// What DrawContents does in a pass: records through a recording surface on
// the drawer's queue, puts records straight into it, or fails.
enum class Contents { Record, PutOnly, Throw, OutOfMemory, RecordThenBreak };

class Drawer : public CQkBackgroundDrawer {
 public:
  Drawer(Object* object, CQkSheetController* host, Contents contents)
      : CQkBackgroundDrawer(object, host), contents_(contents) {}
  void DrawContents() override {
    ++contentsRuns;
    // contentsRuns has already been raised, so it counts these runs too, while passes does not.
    // The test for a null queue also protects the GetQueue()->Put in PutRectangle.
    if (!GetQueue() || UtlGetTaskData()->pCurrentSurface) return;  // a Render's, not a pass
    ++passes;
    if (contents_ == Contents::Throw) throw std::runtime_error("contents failed");
    if (contents_ == Contents::PutOnly) {
      // These records arrive finished, so no recording surface is ever opened on the drawer's own
      // queue and none can stop it.
      for (int16_t left : {1, 2}) PutRectangle(left);
      return;
    }
    {
      // The inner block lets the recorder go before the failure or break below, so the three
      // rectangles are already recorded when that comes.
      UtlRef<CQkRecordingSurface> recorder(new CQkRecordingSurface(nullptr, GetQueue()));
      for (int16_t left : {10, 20, 30}) {
        // left + 5 is an int, and braces refuse to narrow it without the cast; left 10 gives a
        // rectangle from 10 to 15.
        QkRect rect{left, 0, static_cast<int16_t>(left + 5), 5};
        recorder->DrawRectangle(&rect);
      }
    }
    if (contents_ == Contents::OutOfMemory) throw std::bad_alloc();
    // The request is only left standing here; the pass itself still ends normally, and the break
    // is met later, in the replay.
    if (contents_ == Contents::RecordThenBreak) UtlRequestUserBreak();
  }
  int contentsRuns = 0;
  int passes = 0;

 private:
  // A record of a rectangle, made on a scratch queue, put on the drawer's.
  void PutRectangle(int16_t left) {
    UtlRef<CQkRenderQueue> scratch(new CQkRenderQueue);
    {
      UtlRef<CQkRecordingSurface> recorder(new CQkRecordingSurface(nullptr, scratch.get()));
      QkRect rect{left, 0, static_cast<int16_t>(left + 5), 5};
      recorder->DrawRectangle(&rect);
    }
    // The recorder is gone by now. WaitHead gives a position in the scratch queue, and WaitNext
    // takes the record from there to be put on the drawer's queue.
    QueuePosition at = scratch->WaitHead();
    GetQueue()->Put(scratch->WaitNext(&at));
  }
  Contents contents_;
};

// The poll runs the deferred calls that are due; past 10,000 polls it
// fails with a user break, so a paint that would wait forever ends.
int g_polls = 0;
// The calls waiting at the first poll, read before any of them has run, which shows how many
// passes were posted.
size_t g_firstPending = 0;
int16_t Poll() {
  if (g_polls++ == 0) g_firstPending = UtlPendingDeferredCalls();
  if (g_polls > 10000) return 20273;
  // The number is fixed before the loop, so a call posted by a running call waits for the next
  // poll instead of keeping this loop alive.
  size_t due = UtlPendingDeferredCalls();
  for (size_t i = 0; i < due && UtlRunOneDeferredCall(); ++i) {
  }
  return 0;
}

// Runs no deferred call, so a pass that was posted stays queued when the paint is broken off.
int16_t BreakAtOnce() { return 20273; }

class BackgroundDrawer : public ::testing::Test {
 protected:
  void SetUp() override {
    g_polls = 0;
    g_firstPending = 0;
    previous_ = UtlSetPendingInputHook(Poll);
    host_.surface = sheet_.get();  // a Render's contents see it as current
  }
  void TearDown() override {
    // The earlier hook goes back first, so no test's hook is installed while the remaining break
    // and calls are cleared for the next test.
    UtlSetPendingInputHook(previous_);
    UtlPollUserBreak();
    while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
  }
  UtlRef<Drawer> Make(Contents contents) {
    return UtlRef<Drawer>(new Drawer(object_.get(), &host_, contents));
  }
  // The fixture's members outlive the drawer, which is a local of each test and is given plain
  // pointers to the object and the host.
  UtlRef<Object> object_{new Object("P")};
  Host host_;
  UtlRef<RectLog> target_{new RectLog};
  UtlRef<CQkDrawingSurface> sheet_{new CQkDrawingSurface};
  UtlPendingInputHook previous_ = nullptr;
};

// Without a Render the drawer already counts as complete, so Paint has nothing to wait for and
// never polls.
TEST_F(BackgroundDrawer, AFreshDrawerPaintsWithoutWaitingAndReplaysNothing) {
  auto drawer = Make(Contents::Record);
  EXPECT_EQ(drawer->IsComplete(), 1);
  drawer->Paint(target_.get());
  EXPECT_EQ(g_polls, 0);
  EXPECT_TRUE(target_->rects.empty());
  EXPECT_EQ(drawer->passes, 0);
}

TEST_F(BackgroundDrawer, APassAfterARenderIsReplayedInOrder) {
  auto drawer = Make(Contents::Record);
  drawer->Render();
  EXPECT_EQ(drawer->IsComplete(), 0);
  drawer->Paint(target_.get());
  EXPECT_EQ(target_->rects, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(drawer->IsComplete(), 1);
  // Staying under the limit shows that the wait ended by itself and not through the break Poll
  // returns.
  EXPECT_LT(g_polls, 10000);
}

// The pass stops the queue even when nothing else would: the paint ends.
TEST_F(BackgroundDrawer, APassThatLeavesItsQueueRunningStillEndsThePaint) {
  auto drawer = Make(Contents::PutOnly);
  drawer->Render();
  drawer->Paint(target_.get());
  EXPECT_EQ(target_->rects, (std::vector<int>{1, 2}));
  EXPECT_LT(g_polls, 10000);
  ASSERT_NE(drawer->GetQueue(), nullptr);
  EXPECT_EQ(drawer->GetQueue()->IsStopped(), 1);
}

TEST_F(BackgroundDrawer, TwoRendersThenAPaintPostOnePass) {
  auto drawer = Make(Contents::Record);
  drawer->Render();
  drawer->Render();
  drawer->Paint(target_.get());
  EXPECT_EQ(g_firstPending, 1u);
  EXPECT_EQ(drawer->passes, 1);
  // Two renders are covered by one pass: the started count catches up with the render count, and
  // three rectangles arrive, not six.
  EXPECT_EQ(drawer->GetStartedCount(), drawer->GetRenderCount());
  EXPECT_EQ(target_->rects.size(), 3u);
}

TEST_F(BackgroundDrawer, AUserBreakDuringTheReplayDropsTheQueue) {
  auto drawer = Make(Contents::RecordThenBreak);
  drawer->Render();
  drawer->Paint(target_.get());
  EXPECT_TRUE(target_->rects.empty());
  EXPECT_EQ(drawer->GetQueue(), nullptr);
  drawer->Paint(target_.get());  // complete, and no queue: nothing
  EXPECT_TRUE(target_->rects.empty());
  // Still one pass, so the second Paint did not start another to replace the dropped queue.
  EXPECT_EQ(drawer->passes, 1);
}

TEST_F(BackgroundDrawer, AFailingPassDropsTheQueueAndReachesThePainter) {
  auto drawer = Make(Contents::Throw);
  drawer->Render();
  // The exception is thrown inside a deferred call, yet it has to come out of Paint. Compare
  // running out of memory, which is not passed on.
  EXPECT_THROW(drawer->Paint(target_.get()), std::runtime_error);
  EXPECT_EQ(drawer->GetQueue(), nullptr);
  EXPECT_EQ(drawer->GetPassWord(), 0);
}

TEST_F(BackgroundDrawer, APassOutOfMemoryEndsQuietlyWithWhatItMade) {
  auto drawer = Make(Contents::OutOfMemory);
  drawer->Render();
  drawer->Paint(target_.get());
  EXPECT_EQ(target_->rects, (std::vector<int>{10, 20, 30}));
}

TEST_F(BackgroundDrawer, ADrawerFreedWithItsPassQueuedLeavesNoCallBehind) {
  UtlSetPendingInputHook(BreakAtOnce);
  {
    auto drawer = Make(Contents::Record);
    drawer->Render();
    // The break ends the wait at the first poll, with the pass still queued; freeing the drawer at
    // the end of the block must withdraw it.
    EXPECT_THROW(drawer->Paint(target_.get()), CQkUserBreak);
    EXPECT_EQ(UtlPendingDeferredCalls(), 1u);
  }
  EXPECT_EQ(UtlPendingDeferredCalls(), 0u);
}

TEST_F(BackgroundDrawer, TheSchedulerLivesFromTheFirstDrawerToTheLast) {
  // Holds only if no drawer from an earlier test is still alive, since the scheduler is shared by
  // all drawers.
  ASSERT_EQ(CQkBackgroundDrawer::GetScheduler(), nullptr);
  {
    auto first = Make(Contents::Record);
    auto second = Make(Contents::Record);
    EXPECT_NE(CQkBackgroundDrawer::GetScheduler(), nullptr);
    EXPECT_EQ(CQkBackgroundDrawer::GetInstanceCount(), 2);
  }
  EXPECT_EQ(CQkBackgroundDrawer::GetScheduler(), nullptr);
  // The scheduler can be made anew after it has gone, and the count starts again from one.
  auto again = Make(Contents::Record);
  EXPECT_NE(CQkBackgroundDrawer::GetScheduler(), nullptr);
  EXPECT_EQ(CQkBackgroundDrawer::GetInstanceCount(), 1);
}

}  // namespace
