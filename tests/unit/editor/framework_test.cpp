// The application framework: routing of commands and update handlers along
// view, document, frame, main window and application, the active document,
// the command edge and modal runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/message_capture.h"
#include "qkframe.h"
#include "redraw_state.h"

namespace {

// The handlers' log, in the order they ran. SetUp clears it, so a test sees only its own entries.
std::vector<std::string> g_ran;

// A map entry holds a plain function pointer without room for data, so the number to log is built
// into the function as a template argument.
template <int Id>
int Note(CQkCmdTarget*, void*) {
  g_ran.push_back(std::to_string(Id));
  return 1;
}
int ViewOn100(CQkCmdTarget*, void*) {
  g_ran.push_back("view 100");
  return 1;
}
int FrameOn100(CQkCmdTarget*, void*) {
  g_ran.push_back("frame 100");
  return 1;
}
int FrameOn101(CQkCmdTarget*, void*) {
  g_ran.push_back("frame 101");
  return 1;
}
// For an update entry the second argument is the CQkCmdUI being updated, hence the cast; the
// handler must not be entered as a command.
int DisableState(CQkCmdTarget*, void* value) {
  static_cast<CQkCmdUI*>(value)->Enable(false);
  return 1;
}
// The line logged after the check must never appear: its absence from g_ran shows that a failed
// check does not return to the handler.
int FailingCheck(CQkCmdTarget*, void*) {
  UtlInternalCheck(false, "no current project");
  g_ran.push_back("after the check");
  return 1;
}
int Raising(CQkCmdTarget*, void*) { throw CQkException(10246, "a notice from a command"); }
int DocumentOn104(CQkCmdTarget*, void*) {
  g_ran.push_back("document 104");
  return 1;
}

// The second field tells a command (0) from an update handler (kCmdUpdateEntry), so one number may
// have a row of each kind. The row of zeros ends the table.
const QKCMDMAP_ENTRY kViewEntries[] = {{100, 0, ViewOn100},
                                       {103, kCmdUpdateEntry, RedrawState},
                                       {105, 0, FailingCheck},
                                       {106, 0, Raising},
                                       {0, 0, nullptr}};
const QKCMDMAP_ENTRY kDocumentEntries[] = {{104, 0, DocumentOn104}, {0, 0, nullptr}};
// 100 is also in the view's table, to test which one wins, and 107 has both kinds of row, to test
// that its update handler decides the state.
const QKCMDMAP_ENTRY kFrameEntries[] = {
    {100, 0, FrameOn100}, {101, 0, FrameOn101}, {107, 0, Note<107>}, {107, kCmdUpdateEntry, DisableState},
    {0, 0, nullptr}};
// Each map names its base map first, here that of CQkCmdTarget, and then its own entries.
const QKCMDMAP kViewMap = {&CQkCmdTarget::commandMap, kViewEntries};
const QKCMDMAP kDocumentMap = {&CQkCmdTarget::commandMap, kDocumentEntries};
const QKCMDMAP kFrameMap = {&CQkCmdTarget::commandMap, kFrameEntries};

class TestView : public CQkView {
 public:
  const QKCMDMAP* GetCommandMap() const override { return &kViewMap; }
};
class TestDocument : public CQkDocument {
 public:
  const QKCMDMAP* GetCommandMap() const override { return &kDocumentMap; }
};
class TestFrame : public CQkMDIChildWnd {
 public:
  const QKCMDMAP* GetCommandMap() const override { return &kFrameMap; }
};

class Framework : public ::testing::Test {
 protected:
  // Links view, document and frame into one chain and makes the frame current; routing starts from
  // there, so without the last call the view's commands would not be reached.
  void SetUp() override {
    g_ran.clear();
    CmdSetApp(app_.get());
    app_->SetMainWnd(new CQkMDIFrameWnd);
    view_->SetDocument(document_.get());
    view_->SetParentFrame(frame_.get());
    frame_->SetActiveView(view_.get());
    CmdMakeCurrent(frame_.get());
  }
  // Runs before the members are destroyed, so the application is no longer the current one when
  // its reference goes.
  void TearDown() override { CmdSetApp(nullptr); }

  UtlRef<CQkWinApp> app_{new CQkWinApp};
  UtlRef<TestFrame> frame_{new TestFrame};
  UtlRef<TestView> view_{new TestView};
  UtlRef<TestDocument> document_{new TestDocument};
};

TEST_F(Framework, CommandsRouteFromTheViewToTheFirstTargetWithAHandler) {
  // Both view and frame handle 100, but the view comes first on the route and the command ends
  // there, so "frame 100" is never logged.
  EXPECT_EQ(CmdRouteCommand(100), 1);
  EXPECT_EQ(CmdRouteCommand(101), 1);
  EXPECT_EQ(CmdRouteCommand(104), 1);
  // 102 has no handler anywhere on the route, which gives 0 and logs nothing.
  EXPECT_EQ(CmdRouteCommand(102), 0);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"view 100", "frame 101", "document 104"}));
  std::vector<CQkCmdTarget*> route = CmdGetCommandRoute();
  ASSERT_EQ(route.size(), 5u);
  EXPECT_EQ(route[0], view_.get());
  EXPECT_EQ(route[1], document_.get());
  EXPECT_EQ(route[2], frame_.get());
  EXPECT_EQ(route[4], app_.get());
}

TEST_F(Framework, AnUpdatePassFollowsTheFirstHandlerOfEachItem) {
  struct Case {
    uint16_t id;
    bool enabled;
    int check;
    const char* text;  // null: never set
  };
  const Case cases[] = {
      {100, true, 0, nullptr},                // a command handler alone enables
      {101, true, 0, nullptr},                // also in the frame
      {102, false, 0, nullptr},               // nobody has it
      {103, true, 2, "&Redraw Now\tF9"},      // the view's update handler
      {107, false, 0, nullptr},               // the update handler wins over the frame's own command
  };
  // Registration passes a raw pointer, so each item is allocated on its own: its address stays the
  // same when the vector grows.
  std::vector<std::unique_ptr<CQkCmdUI>> items;
  for (const Case& c : cases) {
    items.push_back(std::make_unique<CQkCmdUI>(c.id));
    // Each item starts in the opposite state, so the check passes only if the update pass really
    // set it.
    items.back()->Enable(!c.enabled);
    CmdAddCommandUI(items.back().get());
  }
  CmdRunUpdatePass();
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(cases[i].id);
    EXPECT_EQ(items[i]->IsEnabled(), cases[i].enabled);
    EXPECT_EQ(items[i]->GetCheck(), cases[i].check);
    EXPECT_EQ(items[i]->HasText(), cases[i].text != nullptr);
    if (cases[i].text) {
      EXPECT_EQ(items[i]->GetText(), cases[i].text);
    }
  }
}

TEST_F(Framework, ScriptsSeeTheActiveDocumentAsTheCurrentOne) {
  UtlRef<CQkDocument> standIn(new CQkDocument);
  CmdSetCurrentDocument(standIn.get());
  EXPECT_EQ(CmdGetCurrentDocument(), document_.get());
  EXPECT_EQ(CmdGetActiveFrame(), frame_.get());
  EXPECT_EQ(CmdGetActiveView(), view_.get());
  CmdMakeCurrent(nullptr);
  EXPECT_EQ(CmdGetActiveFrame(), app_->GetMainWnd());
  EXPECT_EQ(CmdGetCurrentDocument(), standIn.get());
  CmdSetCurrentDocument(nullptr);
}

TEST_F(Framework, AFailedInternalCheckEndsOnlyItsCommand) {
  MessageCapture capture;
  // The result is 1 although the handler was cut short: a command that fails still counts as
  // handled and is not passed further along the route.
  EXPECT_EQ(CmdRouteCommand(105), 1);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Last().number, 75);
  EXPECT_EQ(capture.Last().argument, "no current project");
  EXPECT_EQ(CmdRouteCommand(100), 1);
  // Only the later command is logged, so the failure neither let its handler go on nor blocked the
  // next one.
  EXPECT_EQ(g_ran, (std::vector<std::string>{"view 100"}));
  // A framework exception is shown once and ends its command too.
  capture.Clear();
  EXPECT_EQ(CmdRouteCommand(106), 1);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Last().number, 10246);
}

TEST_F(Framework, UpdateEntriesAreNotCommandsOfTheMap) {
  // The view has 103 only as an update entry, so executing it as a command finds nothing and
  // returns 0.
  QkCommandRecord command{103, nullptr};
  EXPECT_EQ(view_->ExecuteCommand(&command), 0);
  // The last argument chooses the kind of entry: 1 looks for update handlers, 0 for commands.
  EXPECT_EQ(CmdFindRouteHandler(view_.get(), 103, 1), &RedrawState);
  EXPECT_EQ(CmdFindRouteHandler(view_.get(), 103, 0), nullptr);
}

TEST_F(Framework, TheRefreshNoticeRunsAnUpdatePassWhileThereIsAnApplication) {
  CQkCmdUI item(103);
  CmdAddCommandUI(&item);
  UtlRefreshNotice();
  // The view's update handler for 103 sets the check to 2, which proves that the pass ran.
  EXPECT_EQ(item.GetCheck(), 2);
  // Without an application there are no menus to bring up to date.
  item.SetCheck(0);
  CmdSetApp(nullptr);
  UtlRefreshNotice();
  EXPECT_EQ(item.GetCheck(), 0);
}

int g_driven = 0;
// Answers 6 to message runs and 1 to others, and counts its calls.
int AnswerYes(QkModalRun* run) {
  ++g_driven;
  return std::string(run->kind) == "message" ? 6 : 1;
}

TEST(ModalRuns, ADriverAnswersInsteadOfTheShell) {
  QkModalRun box;
  box.kind = "message";
  // The run's own exec gives 2 and the driver gives 6, so the result tells which of them answered.
  box.exec = [](QkModalRun*) { return 2; };
  EXPECT_EQ(QkRunModal(&box), 2);
  QkModalDriver previous = QkSetModalDriver(AnswerYes);
  EXPECT_EQ(QkRunModal(&box), 6);
  EXPECT_EQ(g_driven, 1);
  QkSetModalDriver(previous);
  // With neither a driver nor an exec there is nobody to answer, and the result is -1, as for a
  // null run.
  QkModalRun nothing;
  EXPECT_EQ(QkRunModal(&nothing), -1);
  EXPECT_EQ(QkRunModal(nullptr), -1);
}

TEST(RuntimeClasses, KindTestsFollowTheBaseLinks) {
  EXPECT_TRUE(CQkMDIChildWnd::runtimeClass.IsDerivedFrom(&CQkFrameWnd::runtimeClass));
  // A class counts as derived from itself. The links lead only from a class to its base, so the
  // reverse question below is false.
  EXPECT_TRUE(CQkInPlaceFrame::runtimeClass.IsDerivedFrom(&CQkInPlaceFrame::runtimeClass));
  EXPECT_FALSE(CQkFrameWnd::runtimeClass.IsDerivedFrom(&CQkMDIChildWnd::runtimeClass));
  EXPECT_FALSE(CQkView::runtimeClass.IsDerivedFrom(&CQkFrameWnd::runtimeClass));
}

}  // namespace
