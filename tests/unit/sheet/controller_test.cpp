/*
 * Takes a graph sheet controller through attaching, drawing and detaching, mostly with a fixture
 * that joins a sheet, a view and a window. Attaching makes drawers for the objects and posts the
 * drawing loop as a deferred call; Pump runs it, and a later invalidation posts it again. What was
 * drawn is read from the fixture's log, where "contents" and "paint" are separate entries. The
 * message sink, output target, settings and notice hook are shared by the whole process, so a test
 * that changes one must put it back.
 */
#include <gtest/gtest.h>

#include "qkproj.h"
#include "sheet_fixture.h"
#include "support/message_capture.h"

namespace {

using sheet_test::Drawer;
using sheet_test::Object;
using sheet_test::ViewFixture;

TEST(Controller, TheDropTargetIsRegisteredAndLockedWhileAttached) {
  ViewFixture f;
  f.Attach();
  CQkOleDropTarget* target = f.Controller()->GetDropTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(WinGetDropTarget(f.window), target);
  EXPECT_EQ(WinGetExternalLocks(target), 1);
  EXPECT_EQ(target->ReferenceCount(), 3u);  // the controller's, the registration's, the lock's
  f.Detach();
  EXPECT_EQ(WinGetDropTarget(f.window), nullptr);
  EXPECT_EQ(WinGetExternalLocks(target), 0);
  // Only the controller's own reference is left, which is also why target may still be used after
  // Detach.
  EXPECT_EQ(target->ReferenceCount(), 1u);
}

TEST(Controller, TheDropTargetGoesWithTheController) {
  // Counts are compared with this starting value, so targets alive elsewhere do not matter.
  int live = CQkOleDropTarget::LiveCount();
  {
    ViewFixture f;
    f.Attach();
    EXPECT_EQ(CQkOleDropTarget::LiveCount(), live + 1);
    f.Detach();
    EXPECT_EQ(CQkOleDropTarget::LiveCount(), live + 1);
  }
  EXPECT_EQ(CQkOleDropTarget::LiveCount(), live);
  // Freed while still attached: the destructor detaches.
  HWND window = CreateClientWindow(8, 8);
  // Held by a plain pointer so that the test can delete it while it is attached. The window is not
  // the view's to destroy, so the test does that at the end.
  auto* view = new sheet_test::CountingView(window);
  view->GetController()->SetView(view);
  EXPECT_NE(WinGetDropTarget(window), nullptr);
  delete view;
  EXPECT_EQ(WinGetDropTarget(window), nullptr);
  EXPECT_EQ(CQkOleDropTarget::LiveCount(), live);
  DestroyWindow(window);
}

TEST(Controller, AnExceptionFromAPaintIsShownOnceAndTheNextPumpDrawsAgain) {
  MessageCapture messages;
  ViewFixture f;
  Object* object = f.Add("A");
  bool fail = true;
  // fail is captured by reference, so clearing it below cures the same handler without replacing
  // it.
  object->onPaint = [&] {
    if (fail) throw CQkException(75, "paint failed");
  };
  f.Attach();
  f.Pump();  // returns: the host goes on
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 75);
  EXPECT_EQ(messages.Last().argument, "paint failed");
  // The exception left the pass halfway, so everything the pass had set must be undone: its
  // surface, the loop flag, the invalid area and the task's current surface.
  EXPECT_EQ(f.Controller()->GetPassSurface(), nullptr);
  EXPECT_EQ(f.Controller()->IsInLoop(), 0);
  EXPECT_EQ(f.Controller()->IsInvalid(), 0);
  EXPECT_EQ(UtlGetTaskData()->pCurrentSurface, nullptr);

  fail = false;
  f.log.clear();
  QkRect all{0, 0, 455, 455};
  EXPECT_EQ(QkInvalidateSheetRect(f.Controller(), 0, &all), 1);
  f.Pump();
  // Only a paint: the contents were already drawn in the first pump, and an invalidated rectangle
  // does not ask for them again.
  EXPECT_EQ(f.log, std::vector<std::string>{"paint A"});
  EXPECT_EQ(messages.Count(), 1u);
}

TEST(Controller, ObjectsWithoutDrawersGetNoEntryAndAttachingTwiceAddsNothing) {
  ViewFixture f;
  Object* plain = f.Add("P");
  plain->makesDrawer = false;
  Object* drawn = f.Add("A");
  f.Attach();  // the sheet's visit and the view's visit
  EXPECT_EQ(f.Controller()->GetDrawer(plain), nullptr);
  EXPECT_NE(f.Controller()->GetDrawer(drawn), nullptr);
  EXPECT_EQ(drawn->drawersMade, 1);
  // An object without an entry is asked again at each visit, hence 2 here against 1 for the object
  // that got its drawer at the first.
  EXPECT_EQ(plain->drawersMade, 2);
  EXPECT_EQ(f.Controller()->AttachObject(drawn), 1);
  EXPECT_EQ(drawn->drawersMade, 1);
  EXPECT_EQ(f.Controller()->DetachObject(plain), 1);  // nothing to drop
  f.Pump();
  EXPECT_EQ(f.log, (std::vector<std::string>{"contents A", "paint A"}));
}

TEST(Controller, TheSheetSurfaceIsMadeOnceAndMappedEachTimeItIsHandedOut) {
  ViewFixture f;
  EXPECT_EQ(f.Controller()->GetSheetSurface(), nullptr);
  f.Attach();
  CQkDrawingSurface* first = f.Controller()->GetSheetSurface();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(f.Controller()->GetSheetSurface(), first);
  // Two calls after attaching, two mappings, though the surface is the same one. The call before
  // Attach had nothing to map.
  EXPECT_EQ(f.view->mappings, 2);
  f.Detach();
  EXPECT_EQ(f.Controller()->GetSheetSurface(), nullptr);
  // A new attachment draws again: it gets a surface with a DC of its own.
  f.Add("A");
  f.Attach();
  f.Pump();
  EXPECT_EQ(f.log, (std::vector<std::string>{"contents A", "paint A"}));
}

TEST(Controller, AnObjectRemovedWhileQueuedIsFreedAndNeverReached) {
  // Declared before the fixture, so it is still there if the object is destroyed only with the
  // fixture.
  int destroyed = 0;
  ViewFixture f;
  Object* object = f.Add("A");
  object->destroyed = &destroyed;
  f.Attach();
  f.Pump();
  f.Controller()->QueueObjectRedraw(object);
  ASSERT_EQ(f.Controller()->GetRedrawQueue().size(), 1u);
  // Removing drops the last reference, so object dangles from here on and must not be used; a
  // queue that kept it would hold a dead pointer.
  f.sheet->RemoveObject(object);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(f.Controller()->GetRedrawQueue().empty());
  f.log.clear();
  f.Pump();
  EXPECT_EQ(f.log, std::vector<std::string>{});
}

TEST(Controller, DetachingCancelsTheScheduledLoop) {
  ViewFixture f;
  f.Add("A");
  f.Attach();
  EXPECT_EQ(UtlPendingDeferredCalls(), 1u);
  f.Detach();
  EXPECT_EQ(UtlPendingDeferredCalls(), 0u);
}

TEST(Controller, AControllerFreedWithItsLoopQueuedLeavesNoCallBehind) {
  UtlRef<CQkGraphSheet> sheet(new CQkGraphSheet);
  UtlRef<Object> object(new Object("A"));
  sheet->AddObject(object.get());
  {
    // There is no view here: the sheet alone is enough to get the loop posted. The inner block
    // frees the controller before the pending calls are counted.
    UtlRef<CQkGraphSheetController> controller(new CQkGraphSheetController);
    controller->SetSheet(sheet.get());
    sheet->AttachController(controller.get());  // queues the object: the loop is posted
    EXPECT_EQ(UtlPendingDeferredCalls(), 1u);
    sheet->DetachController(controller.get());
  }
  EXPECT_EQ(UtlPendingDeferredCalls(), 0u);
}

// A notice that invalidates once more after the loop looked for the last time.
CQkGraphSheetController* g_wakeController = nullptr;
int g_wakes = 0;

void InvalidateAtEnd(int notice, CQkObject*, intptr_t) {
  // The limit of one wake is needed because the repaint it causes ends with a notice too; without
  // it every loop would post the next.
  if (notice != kUtlNoticeEndOfDrawing || !g_wakeController || g_wakes >= 1) return;
  // Inside the loop the request would simply be picked up by the loop that is running, and the
  // case under test would not arise.
  if (g_wakeController->IsInLoop()) return;  // the pass's own notice
  ++g_wakes;
  QkRect rect{0, 0, 10, 10};
  QkInvalidateSheetRect(g_wakeController, 0, &rect);
}

TEST(Controller, ARequestWhileTheLoopEndsPostsItAgain) {
  ViewFixture f;
  f.Add("A");
  f.Attach();
  g_wakeController = f.Controller();
  g_wakes = 0;
  UtlNoticeHook previous = UtlSetNoticeHook(InvalidateAtEnd);
  f.Pump();
  UtlSetNoticeHook(previous);
  g_wakeController = nullptr;
  EXPECT_EQ(g_wakes, 1);
  // The second paint comes from the loop posted again, within the same Pump; the contents are not
  // drawn twice.
  EXPECT_EQ(f.log, (std::vector<std::string>{"contents A", "paint A", "paint A"}));
}

// The loop posted by attaching the sheet goes before the view makes the
// sink; each one posted later takes the sink along.
void DrawAgainWriting(ViewFixture& f, Object* object) {
  f.Pump();
  // Set only after the first pump, so the earlier loop writes nothing and exactly one "drawn" is
  // expected.
  object->onPaint = [] { UtlWriteOutputText("drawn\n"); };
  QkRect rect{0, 0, 10, 10};
  QkInvalidateSheetRect(f.Controller(), 0, &rect);
  f.Pump();
}

TEST(Controller, TheLoopsOutputGoesToTheMessagesSink) {
  // No current output: a "Messages" pane, kept when the view goes.
  {
    ViewFixture f;
    Object* object = f.Add("A");
    // Has to come before Attach, because the kind of sink is chosen there from the output that is
    // current at that moment.
    UtlSetOutputTarget(nullptr);
    f.Attach();
    EXPECT_EQ(CQkGraphSheetController::GetSinkState(), kQkSinkPane);
    auto* pane = dynamic_cast<CQkMessagesPane*>(CQkGraphSheetController::GetMessagesSink());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->Title(), "Messages");
    // The pane outlives the view and may already hold lines, so only the growth by one is checked.
    size_t before = pane->Lines().size();
    DrawAgainWriting(f, object);
    ASSERT_EQ(pane->Lines().size(), before + 1);
    EXPECT_EQ(pane->Lines().back(), "drawn");
    f.Detach();
    EXPECT_EQ(CQkGraphSheetController::GetSinkState(), kQkSinkPane);
  }
  // A current output: an output object over it, for as long as the view stays.
  {
    UtlRef<CQkCaptureSink> capture(new CQkCaptureSink);
    UtlSetOutputTarget(capture.get());
    ViewFixture f;
    Object* object = f.Add("A");
    f.Attach();
    EXPECT_EQ(CQkGraphSheetController::GetSinkState(), kQkSinkOutput);
    // With the current output cleared after attaching, the text can reach the capture only through
    // the sink made at Attach.
    UtlSetOutputTarget(nullptr);
    DrawAgainWriting(f, object);
    EXPECT_EQ(capture->Text(), "drawn\n");
    EXPECT_EQ(UtlGetOutputTarget(), nullptr);  // restored after the call
    f.Detach();
    EXPECT_EQ(CQkGraphSheetController::GetSinkState(), kQkSinkNone);
  }
}

TEST(Controller, TheOutputKindFollowsSetting4160) {
  struct Case {
    const char* value;
    int kind;
  };
  // Only "1" gives kind 1 here; an absent setting and a value that is not a number both give 2.
  // The setting is in place before each controller is made.
  for (Case c : {Case{nullptr, 2}, Case{"1", 1}, Case{"2", 2}, Case{"one", 2}}) {
    ProjSetSetting(kQkOutputKindSetting, c.value);
    UtlRef<CQkGraphSheetController> controller(new CQkGraphSheetController);
    EXPECT_EQ(controller->GetOutputKind(), c.kind) << (c.value ? c.value : "absent");
  }
  ProjSetSetting(kQkOutputKindSetting, nullptr);
}

TEST(Controller, ShowFullScreenEndsWithAUserBreak) {
  // No sheet ever comes.
  UtlRef<CQkGraphSheetController> lone(new CQkGraphSheetController);
  // Requested beforehand, because the call does not return until its wait ends, and nothing else
  // here would end it.
  UtlRequestUserBreak();
  EXPECT_EQ(lone->ShowFullScreen(), 0);

  ViewFixture f;
  f.Attach();
  f.Pump();
  EXPECT_EQ(f.Controller()->ShowFullScreen(), 0);  // ready already: no wait
  f.sheet->SetPendingWork(1);
  UtlRequestUserBreak();
  EXPECT_EQ(f.Controller()->ShowFullScreen(), 0);  // busy for good: the break ends it
  f.sheet->SetPendingWork(0);
  QkRect rect{0, 0, 10, 10};
  QkInvalidateSheetRect(f.Controller(), 0, &rect);
  // The 1 stands for a wait that ended because the sheet became ready. The 0 above covers both no
  // wait at all and a wait that was broken off.
  EXPECT_EQ(f.Controller()->ShowFullScreen(), 1);  // the loop runs while it waits
  EXPECT_EQ(f.Controller()->IsInvalid(), 0);
}

TEST(Controller, QueueingMovesAnObjectToTheEnd) {
  ViewFixture f;
  Object* a = f.Add("A");
  Object* b = f.Add("B");
  f.Attach();
  f.Controller()->QueueObjectRedraw(a);
  // Attaching queued a, then b. Queueing a again moves it behind b instead of listing it twice.
  EXPECT_EQ(f.Controller()->GetRedrawQueue(), (std::vector<CQkGraphObject*>{b, a}));
}

TEST(Controller, ContainerItemsNeedADocument) {
  ViewFixture f;
  f.Attach();
  EXPECT_EQ(f.Controller()->CreateContainerItem(), nullptr);
  UtlRef<CQkDocument> document(new CQkDocument);
  f.sheet->SetDocument(document.get());
  // The item comes back as the general CQkObject, hence the cast; the reference releases it at the
  // end of the test.
  UtlRef<CQkObject> item(f.Controller()->CreateContainerItem());
  auto* container = dynamic_cast<CQkCntrGraphItem*>(item.get());
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetDocument(), document.get());
}

}  // namespace
