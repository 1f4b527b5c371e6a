// The editor's main window: menu items follow the update pass, library
// menu tables, and the look of the empty window.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include "../support/screenshot.h"
#include "../support/widget_app.h"
#include "qkframe.h"
#include "redraw_state.h"
#include "qkged.h"
#include "win/shell.h"
#include "win/window_procs.h"

namespace {

// Drives the editor's main window through its menus, update pass, messages and modal dialogs,
// mostly without showing it. The fixture makes an application object and a window; ShowSheetMenus
// registers a menu table and makes a graph-sheet frame current, which puts the table's items on
// the bar. An update pass then sets the items' state from the view's command map, and triggering
// an item reaches its handler through the same map. Boxes and dialogs are answered by a driver
// function in place of a user, for whom the run would otherwise wait.
int g_ran = 0;
int OnGrid(CQkCmdTarget*, void*) { return ++g_ran; }

// Three cases for the update pass: 41400 has only an update handler, 41401 only a command handler,
// and 41402 of the menu below is not in this map. The zero entry ends the table.
const QKCMDMAP_ENTRY kViewEntries[] = {{41400, kCmdUpdateEntry, RedrawState}, {41401, 0, OnGrid}, {0, 0, nullptr}};
const QKCMDMAP kViewMap = {&CQkCmdTarget::commandMap, kViewEntries};
class TestView : public CQkView {
 public:
  const QKCMDMAP* GetCommandMap() const override { return &kViewMap; }
};

// The entry with id 0 and no text counts as an item too, so the menu below gives 4.
const WinMenuItem kViewItems[] = {
    {41400, "&Redraw", "Draw the sheet again"}, {0, nullptr, nullptr}, {41401, "&Grid", "Show the grid"},
    {41402, "&Zoom", "Zoom in"}};
const WinMenu kSheetMenus[] = {{"&View", kViewItems, 4}};

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ran = 0;
    CmdSetApp(app_.get());
    window_ = QkCreateEditorWindow();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    QkDestroyEditorWindow(window_);
    // The table's registration outlasts the window, so it is taken out lest the next test find its
    // menus.
    WinRegisterMenuTable(2100, nullptr, 0);
    CmdSetApp(nullptr);
  }
  // A graph-sheet frame becomes active: the bar shows its template's menus.
  void ShowSheetMenus() {
    // The table must be registered before the frame becomes current, since that is when the bar
    // takes its menus. The ASSERT at the end leaves only this helper, so a test goes on after it
    // fails.
    WinRegisterMenuTable(2100, kSheetMenus, 1);
    frame_->SetActiveView(view_.get());
    CmdMakeCurrent(frame_.get());
    ASSERT_NE(WinFindAction(window_, 41400), nullptr);
  }
  static CQkFrameWnd* NewFrame(const char* className) {
    return static_cast<CQkFrameWnd*>(WinFindClass(className)->m_pfnCreateObject());
  }

  UtlRef<CQkWinApp> app_{new CQkWinApp};
  UtlRef<CQkFrameWnd> frame_{NewFrame("CQkGedFrame")};
  UtlRef<TestView> view_{new TestView};
  QMainWindow* window_ = nullptr;
};

TEST_F(MainWindow, ActionsShowTheStateTheUpdateHandlersGive) {
  ShowSheetMenus();
  CmdRunUpdatePass();
  QAction* redraw = WinFindAction(window_, 41400);
  ASSERT_NE(redraw, nullptr);
  // The pass replaces the table's "&Redraw" with this text; the key after the tab agrees with the
  // action's shortcut.
  EXPECT_EQ(redraw->text().toStdString(), "&Redraw Now\tF9");
  EXPECT_EQ(redraw->shortcut(), QKeySequence(Qt::Key_F9));
  EXPECT_TRUE(redraw->isEnabled());
  EXPECT_FALSE(redraw->isChecked());
  // A QAction is either checked or not, so the third state is held in a property of its own.
  EXPECT_TRUE(redraw->property("mixed").toBool());
  // A command handler alone enables; no handler at all disables.
  EXPECT_TRUE(WinFindAction(window_, 41401)->isEnabled());
  EXPECT_FALSE(WinFindAction(window_, 41402)->isEnabled());
  // The host's own items are the window's.
  EXPECT_TRUE(WinFindAction(window_, kWinIdAppExit)->isEnabled());
  WinFindAction(window_, 41401)->trigger();
  EXPECT_EQ(g_ran, 1);
}

// The pixels darker than mid-grey in the check column of an item's row.
int DarkPixelsInCheckColumn(QMenu* menu, QAction* action) {
  QImage image = menu->grab().toImage();
  QRect row = menu->actionGeometry(action);
  int dark = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x < row.left() + 24; ++x)
      if (qGray(image.pixel(x, y)) < 128) ++dark;
  return dark;
}

TEST_F(MainWindow, AMixedItemShowsADashedFrameWhereTheCheckWouldBe) {
  ShowSheetMenus();
  CmdRunUpdatePass();
  QAction* redraw = WinFindAction(window_, 41400);
  QMenu* menu = nullptr;
  for (QObject* owner : redraw->associatedObjects())
    if (auto* found = qobject_cast<QMenu*>(owner)) menu = found;
  ASSERT_NE(menu, nullptr);
  // The menu is not shown, so it is laid out here before item positions are asked for.
  menu->adjustSize();
  int mixed = DarkPixelsInCheckColumn(menu, redraw);
  // A frame of side 12 in dashes: a good part of its 44 pixels, not all.
  EXPECT_GT(mixed, 12);
  // The outline of a square of side 12 has 4 x 12 - 4 = 44 pixels, each corner being counted once.
  EXPECT_LT(mixed, 44);
  EXPECT_EQ(DarkPixelsInCheckColumn(menu, WinFindAction(window_, 41401)), 0);
  // Once the item is plainly unchecked the frame goes.
  WinApplyActionState(redraw, true, 0, nullptr);
  EXPECT_EQ(DarkPixelsInCheckColumn(menu, redraw), 0);
}

TEST_F(MainWindow, TheBarHoldsTheHostMenusAroundALibraryTable) {
  auto titles = [this] {
    std::vector<std::string> names;
    for (QAction* top : window_->menuBar()->actions()) names.push_back(top->text().toStdString());
    return names;
  };
  // The host's View holds the palettes; a library's View takes them at its end.
  EXPECT_EQ(titles(), (std::vector<std::string>{"&File", "&View", "&Window"}));
  ASSERT_NE(WinFindAction(window_, 41314), nullptr);
  EXPECT_EQ(WinFindAction(window_, 41314)->text().toStdString(), "&Symbol Palette");
  ShowSheetMenus();
  // The titles stay the same because the library's View takes the place of the host's, while the
  // items under it change.
  EXPECT_EQ(titles(), (std::vector<std::string>{"&File", "&View", "&Window"}));
  EXPECT_NE(WinFindAction(window_, 41007), nullptr);
  EXPECT_EQ(WinFindAction(window_, 41401)->statusTip().toStdString(), "Show the grid");
  // An id with no table answers 0; id 0 goes back to the host's menus alone.
  EXPECT_EQ(QkShowEditorMenus(window_, 2999), 0);
  EXPECT_EQ(QkShowEditorMenus(window_, 0), 1);
  EXPECT_EQ(WinFindAction(window_, 41400), nullptr);
}

TEST_F(MainWindow, OnlyAGraphSheetFrameBringsItsTemplatesMenus) {
  ShowSheetMenus();
  UtlRef<CQkFrameWnd> inPlace(NewFrame("CQkGedInPlaceFrame"));
  CmdMakeCurrent(inPlace.get());
  EXPECT_EQ(WinFindAction(window_, 41400), nullptr);
  CmdMakeCurrent(frame_.get());
  EXPECT_NE(WinFindAction(window_, 41400), nullptr);
  CmdMakeCurrent(nullptr);
  EXPECT_EQ(WinFindAction(window_, 41400), nullptr);
}

TEST_F(MainWindow, TheIdleUpdateMessageRunsAPass) {
  ShowSheetMenus();
  QAction* redraw = WinFindAction(window_, 41400);
  // Nothing is mixed before the message, so the change after it comes from the pass it ran;
  // SendMessage returns only when the handling is done.
  ASSERT_FALSE(redraw->property("mixed").toBool());
  SendMessage(QkGetEditorMainHwnd(), WM_IDLEUPDATECMDUI, 0, 0);
  EXPECT_TRUE(redraw->property("mixed").toBool());
  EXPECT_EQ(SendMessage(QkGetEditorMainHwnd(), WM_COMMAND, 41401, 0), 1);
  EXPECT_EQ(g_ran, 1);
}

std::vector<std::string> g_boxes;
int AnswerBox(QkModalRun* run) {
  g_boxes.push_back(std::string(run->kind) + " " + run->text);
  return 1;
}
std::vector<std::string> g_sunk;
void Sink(const UtlMessage& message, void*) { g_sunk.push_back(std::to_string(message.number)); }

TEST_F(MainWindow, ErrorsAndNoticesOpenBoxesAndWarningsGoToTheStatusBar) {
  // Set before attaching, because messages are still passed on to the sink that was in place.
  // After detaching, 10246 reaches this sink but opens no box, which makes 4 messages sunk and 2
  // boxes.
  UtlSinkBinding previous = UtlSetMessageSink(Sink, nullptr);
  QkModalDriver driver = QkSetModalDriver(AnswerBox);
  QkAttachEditorMessages(window_);
  UtlReportMessage(10246, "a notice for the user", kUtlNoPosition, kUtlNoPosition);
  UtlReportMessage(75, "no current project", kUtlNoPosition, kUtlNoPosition);
  // With no text of its own, the warning shows the standard text for its number.
  UtlReportMessage(10185, "", kUtlNoPosition, kUtlNoPosition);
  EXPECT_EQ(window_->statusBar()->currentMessage().toStdString(),
            "Number of column names differs from the number of columns");
  UtlSetProgressCaption(nullptr, "Computing", 1);
  EXPECT_EQ(window_->statusBar()->currentMessage().toStdString(), "Computing");
  QkDetachEditorMessages();
  UtlReportMessage(10246, "after", kUtlNoPosition, kUtlNoPosition);
  QkSetModalDriver(driver);
  UtlSetMessageSink(previous.sink, previous.data);
  UtlResetRunStop();
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], "message a notice for the user");
  EXPECT_NE(g_boxes[1].find("no current project"), std::string::npos);
  // Every message still reaches the sink it went to before.
  EXPECT_EQ(g_sunk, (std::vector<std::string>{"10246", "75", "10185", "10246"}));
}

// What the driver was asked: kind, caption and dialog (the run's texts last
// only as long as the run).
std::string g_dialogAsked;
void* g_dialogGiven = nullptr;
int AnswerDialog(QkModalRun* run) {
  g_dialogAsked = std::string(run->kind) + " " + run->caption;
  g_dialogGiven = run->dialog;
  return QDialog::Accepted;
}

TEST(Dialogs, RunThroughTheDriverOrTheirOwnModalLoop) {
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Export Graph"));
  QkModalDriver previous = QkSetModalDriver(AnswerDialog);
  EXPECT_EQ(QkRunDialog(&dialog), QDialog::Accepted);
  QkSetModalDriver(previous);
  EXPECT_EQ(g_dialogAsked, "dialog Export Graph");
  EXPECT_EQ(g_dialogGiven, &dialog);
  EXPECT_FALSE(dialog.isVisible());  // the driver answered; nothing showed
  // Without a driver the dialog's own loop runs until it is done.
  QTimer::singleShot(0, &dialog, [&dialog] { dialog.done(7); });
  EXPECT_EQ(QkRunDialog(&dialog), 7);
  EXPECT_EQ(QkRunDialog(nullptr), -1);
}

TEST_F(MainWindow, ScreenshotOfTheEmptyWindow) {
  WinShowMainWindow(window_, 800, 600);
  QCoreApplication::processEvents();  // the layout settles
  ASSERT_NE(WinGetMdiArea(window_), nullptr);
  EXPECT_TRUE(WinGetMdiArea(window_)->subWindowList().isEmpty());
  EXPECT_TRUE(MatchesReference(window_->grab().toImage(), "main_empty"));
}

}  // namespace
