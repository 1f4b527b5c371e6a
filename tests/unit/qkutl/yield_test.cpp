/*
 * Tests what may happen while deferred calls run, such as yielding, cancelling and switching the
 * output target, along with lock tokens, sheet waits, notices, internal checks and list removal.
 * Callbacks reach the objects under test through globals such as g_self, g_running and g_other,
 * which a test sets before it pumps. The queue and g_log outlive a single test, so tests that
 * depend on the queue begin with Drain.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "qkutl.h"
#include "support/message_capture.h"

namespace {

std::vector<std::string> g_log;

int Log(void* text, intptr_t) {
  g_log.emplace_back(static_cast<const char*>(text));
  return 0;
}

// Runs leftovers one at a time until none remain, including calls they post themselves. The log is
// cleared last because those calls may write to it.
void Drain() {
  while (UtlRunOneDeferredCall()) {
  }
  g_log.clear();
}

TEST(DeferredOutput, TheOutputObjectIsCurrentWhileTheCallRuns) {
  Drain();
  UtlRef<CQkCaptureSink> before(new CQkCaptureSink), during(new CQkCaptureSink);
  UtlSetOutputTarget(before.get());
  UtlRef<CQkDeferredCall> call(UtlNewDeferredCall(1, 1));
  auto write = [](void*, intptr_t) {
    UtlWriteOutputText("inside");
    return 0;
  };
  // The last argument becomes the output target for the duration of the call, and the queue holds
  // a reference to it until then.
  call->Post(write, nullptr, 0, during.get());
  EXPECT_EQ(during->ReferenceCount(), 2);  // the queue holds it
  UtlPumpDeferredCalls();
  EXPECT_EQ(during->Text(), "inside");
  EXPECT_EQ(UtlGetOutputTarget(), before.get());
  EXPECT_EQ(during->ReferenceCount(), 1);

  auto fail = [](void*, intptr_t) -> int { throw std::runtime_error("failed"); };
  call->Post(fail, nullptr, 0, during.get());
  // Unlike a failed internal check, this exception leaves the pump. The previous target must still
  // be restored and the queue's reference dropped on the way out.
  EXPECT_THROW(UtlPumpDeferredCalls(), std::runtime_error);
  EXPECT_EQ(UtlGetOutputTarget(), before.get());
  EXPECT_EQ(during->ReferenceCount(), 1);
  UtlSetOutputTarget(nullptr);
}

CQkDeferredCall* g_self = nullptr;
std::vector<int> g_seen;

// Records 1, 1, 0, 1: the running call still counts as pending, it is running, the first yield
// sees no cancel, and the second reports the cancel made just before it. A long call can thus poll
// UtlYield to learn that it should end.
int Observe(void*, intptr_t) {
  g_seen.push_back(g_self->IsPending() ? 1 : 0);
  g_seen.push_back(g_self->IsRunning() ? 1 : 0);
  g_seen.push_back(UtlYield());
  g_self->Cancel();
  g_seen.push_back(UtlYield());
  return 0;
}

TEST(DeferredCancel, ACancelledRunningCallIsToldByTheYield) {
  Drain();
  UtlRef<CQkDeferredCall> call(UtlNewDeferredCall(1, 1));
  g_self = call.get();
  g_seen.clear();
  EXPECT_FALSE(call->IsPending());
  call->Post(Observe, nullptr);
  EXPECT_TRUE(call->IsPending());
  EXPECT_FALSE(call->IsRunning());
  UtlPumpDeferredCalls();
  EXPECT_EQ(g_seen, (std::vector<int>{1, 1, 0, 1}));
  EXPECT_FALSE(call->IsPending());
  EXPECT_EQ(UtlYield(), 0);  // outside every call
  g_self = nullptr;
}

TEST(DeferredCancel, CancelDropsTheQueuedPostsOfThatObjectOnly) {
  Drain();
  UtlRef<CQkDeferredCall> first(UtlNewDeferredCall(1, 1)), second(UtlNewDeferredCall(1, 1));
  // The calls read these texts when they run, not when they are posted. They are arrays because a
  // string literal does not convert to the void* that Post takes.
  static char a[] = "a", b[] = "b", c[] = "c";
  first->Post(Log, a);
  second->Post(Log, b);
  first->Post(Log, c);
  // One reference is the UtlRef's and one belongs to each of the two queued posts. Cancelling
  // drops both posts, so 1 remains.
  EXPECT_EQ(first->ReferenceCount(), 3);
  EXPECT_TRUE(first->Cancel());
  // Nothing is left to cancel, so the second request reports false.
  EXPECT_FALSE(first->Cancel());
  EXPECT_EQ(first->ReferenceCount(), 1);
  UtlPumpDeferredCalls();
  EXPECT_EQ(g_log, std::vector<std::string>{"b"});
}

// The yield runs what is due now, leaves the running object's posts for
// later and does not run what the calls post meanwhile.
CQkDeferredCall* g_running = nullptr;
CQkDeferredCall* g_other = nullptr;

int Reposts(void*, intptr_t) {
  static char later[] = "later";
  g_log.emplace_back("other");
  g_other->Post(Log, later);
  return 0;
}

// Posts to its own object and to the other one before yielding, so the yield has one call it must
// skip and one it must run.
int Yields(void*, intptr_t) {
  static char own[] = "own";
  g_running->Post(Log, own);
  g_other->Post(Reposts, nullptr);
  UtlYield();
  g_log.emplace_back("after yield");
  return 0;
}

TEST(Yield, RunsTheCallsDueNowButNoneOfTheRunningObject) {
  Drain();
  UtlRef<CQkDeferredCall> running(UtlNewDeferredCall(1, 1)), other(UtlNewDeferredCall(1, 1));
  g_running = running.get();
  g_other = other.get();
  running->Post(Yields, nullptr);
  UtlPumpDeferredCalls();
  // The yield skips "own", as its object is running, and runs Reposts, which logs "other" and
  // posts "later". "after yield" follows once the yield returns, then the pump runs "own" and
  // "later" in the order they were posted.
  EXPECT_EQ(g_log, (std::vector<std::string>{"other", "after yield", "own", "later"}));
  g_running = g_other = nullptr;
}

TEST(LockTokens, ATokenIsTakenOnceUntilCleared) {
  UtlLockToken token = 0;
  EXPECT_EQ(UtlTryLock(&token), 1);
  EXPECT_EQ(UtlTryLock(&token), 0);
  EXPECT_EQ(UtlWaitLock(&token), 1);  // still held: nobody below lets go
  UtlClearLock(&token);
  // Waiting only reports that the token is free; it does not take it, so the UtlTryLock that
  // follows still succeeds.
  EXPECT_EQ(UtlWaitLock(&token), 0);
  EXPECT_EQ(UtlTryLock(&token), 1);
  // A null token gives the same answer as one already held.
  EXPECT_EQ(UtlTryLock(nullptr), 0);
}

int g_busy = 0;

TEST(SheetWait, PumpsUntilIdleAndEndsOnABreakOrTheTimeout) {
  Drain();
  // A non-zero answer keeps the wait going.
  auto busy = [](void*) { return g_busy; };
  g_busy = 0;
  EXPECT_EQ(UtlWaitSheet(busy, nullptr, 0, -1), 1);

  g_busy = 1;
  UtlRef<CQkDeferredCall> call(UtlNewDeferredCall(1, 1));
  // The assignment clears the flag and also returns 0 from the call. Nothing else clears g_busy,
  // so the wait can end with 1 only by running this call itself.
  call->Post([](void*, intptr_t) { return g_busy = 0; }, nullptr);
  EXPECT_EQ(UtlWaitSheet(busy, nullptr, 0, -1), 1);

  g_busy = 1;
  // The sheet stays busy and no queued call will change that, so the break is what ends the first
  // wait.
  UtlRequestUserBreak();
  EXPECT_EQ(UtlWaitSheet(busy, nullptr, 0, -1), 0);
  EXPECT_EQ(UtlWaitSheet(busy, nullptr, 0, 0), 0);
  g_busy = 0;
}

std::vector<int> g_notices;

TEST(Notices, GoToTheHookWhenThereIsOne) {
  UtlGiveNotice(kUtlNoticeIdle, nullptr);  // none installed
  UtlNoticeHook previous = UtlSetNoticeHook([](int notice, CQkObject*, intptr_t value) {
    g_notices.push_back(notice);
    g_notices.push_back(static_cast<int>(value));
  });
  UtlGiveNotice(kUtlNoticeEndOfDrawing, nullptr);
  UtlGiveNotice(kUtlNoticeSelectionChanged, nullptr, 1);
  UtlSetNoticeHook(previous);
  // The hook stores a notice and its value as a pair. The value is 0 when left out, and the idle
  // notice given before the hook was installed is absent.
  EXPECT_EQ(g_notices, (std::vector<int>{kUtlNoticeEndOfDrawing, 0, kUtlNoticeSelectionChanged, 1}));
}

TEST(InternalCheck, AFalseConditionReports75WithTheText) {
  MessageCapture messages;
  EXPECT_TRUE(UtlInternalCheck(true, "fine"));
  EXPECT_TRUE(UtlInternalReport(true, "fine"));
  EXPECT_EQ(messages.Count(), 0u);
  // UtlInternalReport returns false after reporting and lets the caller go on, where
  // UtlInternalCheck throws.
  EXPECT_FALSE(UtlInternalReport(false, "no object"));
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 75);
  EXPECT_EQ(messages.Last().argument, "no object");
}

// The check itself does not go on past a failure: it reports, then raises
// what the edges catch.
TEST(InternalCheck, AFailedCheckReportsAndRaises) {
  MessageCapture messages;
  try {
    UtlInternalCheck(false, "no current project");
    ADD_FAILURE() << "the check went on";
  } catch (const QkInternalError& error) {
    EXPECT_STREQ(error.what(), "no current project");
  }
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 75);
  EXPECT_EQ(messages.Last().argument, "no current project");
}

class Item : public CQkObject {
 public:
  explicit Item(int* deleted) : deleted_(deleted) {}
  ~Item() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST(ListRemoval, FindAndRemoveAtKeepTheListWhole) {
  // Remove the head, a middle item and the tail; the rest stays in order and
  // appending still works.
  for (int gone : {0, 1, 2}) {
    int deleted = 0;
    CQkList list(2);
    Item* items[3];
    // The assignment inside the call keeps the raw address for later comparison, while the list
    // takes the one reference.
    for (Item*& item : items) list.AddTail(item = new Item(&deleted));
    list.RemoveAt(list.Find(items[gone]));
    // The list held the sole reference, so items[gone] now points to a deleted object and is left
    // out of everything below.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(list.GetCount(), 2);
    UtlRef<Item> extra(new Item(&deleted));
    list.AddTail(extra.get());
    std::vector<CQkObject*> left;
    // GetNext returns the item at the position and moves the position on; it becomes null after
    // the tail, which ends the loop.
    for (QkPosition at = list.GetHeadPosition(); at;) left.push_back(list.GetNext(at));
    std::vector<CQkObject*> want;
    for (int i = 0; i < 3; ++i)
      if (i != gone) want.push_back(items[i]);
    want.push_back(extra.get());
    EXPECT_EQ(left, want) << gone;
  }
}

TEST(ListRemoval, HeadOperationsOnEmptyAndFilledLists) {
  int deleted = 0;
  CQkList list;
  EXPECT_EQ(list.GetHead(), nullptr);
  // On an empty list this does nothing, and neither does removing at a null position.
  list.RemoveHead();
  list.RemoveAt(nullptr);
  Item* item = new Item(&deleted);
  list.AddTail(item);
  list.AddTail(item);
  QkPosition first = list.Find(item), after = first;
  // Moves to the second entry. Find includes the position it starts from, so the search below
  // finds that entry and not the first.
  list.GetNext(after);
  QkPosition second = list.Find(item, after);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(list.GetHead(), item);
  list.RemoveHead();
  // The second entry still holds a reference, so the item lives until the next removal.
  EXPECT_EQ(deleted, 0);
  list.RemoveHead();
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Find(item), nullptr);
}

}  // namespace
