/*
 * Exercises the reference-counted list, the default pending-input poll and reporting by error
 * code. An Item adds one to its creator's counter when destroyed, which shows when the last
 * reference went. The poll test shares g_calls and g_poster with Repost, a call that posts its own
 * successor, so both must be set up before the first poll.
 */
#include <gtest/gtest.h>

#include <vector>

#include "qkutl.h"
#include "support/message_capture.h"

namespace {

class Item : public CQkObject {
 public:
  explicit Item(int* deleted) : deleted_(deleted) {}
  ~Item() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST(List, KeepsAReferencePerItemAndReleasesThemAll) {
  int deleted = 0;
  auto* list = new CQkList(3);
  Item* item = new Item(&deleted);
  list->AddTail(item);
  // Adding the same pointer twice makes two entries with a reference each, so three entries later
  // stand for two destructions.
  list->AddTail(item);
  EXPECT_EQ(item->ReferenceCount(), 2);
  list->AddTail(new Item(&deleted));
  EXPECT_EQ(list->GetCount(), 3);
  list->RemoveAll();
  EXPECT_TRUE(list->IsEmpty());
  EXPECT_EQ(deleted, 2);
  list->AddTail(new Item(&deleted));
  // The destructor releases what is still listed, taking the counter from 2 to 3.
  delete list;
  EXPECT_EQ(deleted, 3);
}

TEST(List, PositionsStayValidWhileAppendingAcrossBlocks) {
  int deleted = 0;
  CQkList list(2);
  std::vector<Item*> items;
  for (int i = 0; i < 3; ++i) items.push_back(new Item(&deleted));
  QkPosition last = list.AddTail(items[0]);
  for (size_t i = 1; i < items.size(); ++i) {
    QkPosition walk = last;
    EXPECT_EQ(list.GetNext(walk), items[i - 1]);
    EXPECT_EQ(walk, nullptr);  // the tail
    last = list.AddTail(items[i]);
  }
  QkPosition walk = list.GetHeadPosition();
  for (Item* item : items) EXPECT_EQ(list.GetNext(walk), item);
  EXPECT_EQ(walk, nullptr);
  // A null position yields null and is not followed.
  EXPECT_EQ(list.GetNext(walk), nullptr);
}

TEST(List, AFailedAppendLeavesTheListAndTheItemAlone) {
  int deleted = 0;
  CQkList list(1);
  UtlRef<Item> item(new Item(&deleted));
  UtlFailNextAllocations(1);
  // The one reference belongs to the UtlRef; a count of 2 afterwards would mean the failed append
  // kept one.
  EXPECT_THROW(list.AddTail(item.get()), std::bad_alloc);
  UtlFailNextAllocations(0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(item->ReferenceCount(), 1);
}

std::vector<int> g_calls;
CQkDeferredCall* g_poster = nullptr;

int Repost(void*, intptr_t value) {
  g_calls.push_back(static_cast<int>(value));
  // Started with 1, the chain posts 2, 3, 4 and 5, then stops.
  if (value < 5) g_poster->Post(Repost, nullptr, value + 1);
  return 0;
}

TEST(PendingInput, TheDefaultPollRunsOnlyTheCallsDueWhenItStarts) {
  g_calls.clear();
  UtlRef<CQkDeferredCall> call(UtlNewDeferredCall(1, 1));
  g_poster = call.get();
  call->Post(Repost, nullptr, 1);
  EXPECT_EQ(UtlPollPendingInput(), 0);
  EXPECT_EQ(g_calls, std::vector<int>{1});
  EXPECT_EQ(UtlPollPendingInput(), 0);
  EXPECT_EQ(g_calls, (std::vector<int>{1, 2}));
  EXPECT_EQ(UtlPendingDeferredCalls(), 1u);
  // Runs the remaining 3, 4 and 5, so none stays queued for a later test.
  UtlPumpDeferredCalls();
}

TEST(PendingInput, AUserBreakIsReportedByTheDefaultPoll) {
  UtlSetPendingInputHook(nullptr);
  UtlPumpDeferredCalls();
  UtlRequestUserBreak();
  EXPECT_EQ(UtlPollPendingInput(), 20273);
  EXPECT_FALSE(UtlUserBreakPending());
}

TEST(ErrorByCode, ReportsTheNumberAndRaisesAUserBreak) {
  MessageCapture capture;
  UtlErrorByCode(0, -1, -1);
  EXPECT_EQ(capture.Count(), 0u);
  UtlErrorByCode(20046, -1, -1);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Last().number, 20046);
  try {
    // This number throws and sends no message, so the count stays at 1.
    UtlErrorByCode(20273, 3, 4);
    FAIL() << "no exception";
  } catch (const CQkUserBreak& e) {
    EXPECT_EQ(e.Number(), 20273);
    EXPECT_EQ(e.Line(), 3);
  }
  EXPECT_EQ(capture.Count(), 1u);
}

}  // namespace
